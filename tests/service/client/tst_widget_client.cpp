// The widget extension's build of the client: it ticks tasks with the stored
// session and never asks the service for new tokens.
#include "ClientTestSupport.h"
#include "tools/fake-service/FakeService.h"

#include <QTest>

using namespace platform;

namespace {
// True when the call compiles for T. The type has to be a template parameter: only then does a
// missing member make the concept false instead of stopping the build.
template <typename T>
concept CanApprove = requires(T api, BWApproval approval)
{
    api.approve(approval);
};
} // namespace
// If this build of the client gains approve, compilation stops here.
static_assert(!CanApprove<BrindlewickAPI>, "the widget extension only ticks tasks");

class TestWidgetClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ticksTasksButNeverRenews()
    {
        bwfake::FakeService fake(smallFixture());
        QVERIFY(fake.start());
        const auto minted = fake.mintSession(QStringLiteral("user-1"));
        auto store = std::make_shared<BWMemorySessionStore>();
        BWSession session;
        session.accessToken = minted.accessToken;
        session.refreshToken = minted.refreshToken;
        store->save(session);
        auto client = std::make_shared<BrindlewickAPI>(fake.apiUrl(), makeURLSession(), store, std::nullopt,
                                                       std::make_shared<FixedClock>(fake.now()));
        client->setAllowsTokenRefresh(false);

        // The scripted success is used up by the first call, so the second one meets the fake's
        // own token check.
        fake.script("PATCH", QStringLiteral("tasks/*/complete"),
                    bwfake::Script{.status = 204, .body = QByteArray(), .times = 1});
        QVERIFY_OK(run(client->setTaskCompleted(QStringLiteral("t1"), true)));

        fake.invalidateAllTokens();
        // The session still holds a refresh token, but with renewal switched off the refused
        // request ends as signed out and nothing is posted to the refresh route.
        QVERIFY(run(client->setTaskCompleted(QStringLiteral("t1"), true)).isError(BWDataError::signedOut()));
        QCOMPARE(fake.requestCount("POST", QStringLiteral("auth/refresh")), 0);
    }
};

QTEST_GUILESS_MAIN(TestWidgetClient)
#include "tst_widget_client.moc"
