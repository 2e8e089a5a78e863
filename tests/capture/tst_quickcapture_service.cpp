/*
 * Drives captures through the real sending path, from model to sender to API client, against a
 * fake HTTP service running inside the test process. init() builds a fresh chain for each test and
 * data row, and cleanup() takes it down. Tests set text, submit, then let the event loop run until
 * the phase changes, and check both what the service received and what the user would read. The
 * session store is shared by the client, the model's sign-in check and the tests, so a renewed
 * token shows up in it.
 */
#include "CaptureFakes.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/send/APICaptureUploader.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "tools/fake-service/FakeService.h"

#include <QJsonArray>
#include <QTest>

using namespace std::chrono_literals;
using Phase = QuickCaptureModel::Phase;

// A capture from the model through the sender and the real client to the
// fake service on 127.0.0.1, and the service's refusals as the user reads them.
class TestQuickCaptureService : public QObject {
    Q_OBJECT

    std::unique_ptr<bwfake::FakeService> m_fake;
    // Outlives cleanup(); the next init() replaces it with a store holding a newly minted session.
    std::shared_ptr<BWMemorySessionStore> m_store;
    std::shared_ptr<BrindlewickAPI> m_api;
    std::shared_ptr<ManualScheduler> m_scheduler;
    std::unique_ptr<QuickCaptureModel> m_model;
    // Qt Test runs all test functions on one object, so init() must zero both counters or counts
    // would carry over between tests.
    int m_delivered = 0;
    int m_closes = 0;

private Q_SLOTS:
    void init()
    {
        bwfake::Fixture fixture;
        fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}});
        m_fake = std::make_unique<bwfake::FakeService>(fixture);
        // The service has to be up before its URL is handed to the client below. A failed QVERIFY
        // here returns from init(), and Qt Test then skips the test function.
        QVERIFY(m_fake->start());
        m_store = std::make_shared<BWMemorySessionStore>();
        const bwfake::MintedSession minted = m_fake->mintSession(QStringLiteral("user-1"));
        BWSession session;
        session.accessToken = minted.accessToken;
        session.refreshToken = minted.refreshToken;
        m_store->save(session);
        // The clock is fixed at the fake service's own time, so client and service start from the
        // same moment whatever the machine's clock says.
        m_api = std::make_shared<BrindlewickAPI>(m_fake->apiUrl(), makeURLSession(), m_store, std::nullopt,
                                                 std::make_shared<platform::FixedClock>(m_fake->now()));
        auto sender = std::make_shared<CaptureSender>(APICaptureUploader::uploaderFor([api = m_api] { return api; }));
        m_delivered = 0;
        m_closes = 0;
        sender->onDelivered = [this] { ++m_delivered; };
        m_scheduler = std::make_shared<ManualScheduler>();
        // Any stored session counts as signed in here, even one whose tokens the service refuses.
        // That lets the "session refused" row get past this check and reach the service.
        m_model = std::make_unique<QuickCaptureModel>(
            sender, std::make_shared<FakeRecorder>(), [store = m_store] { return store->load().has_value(); },
            std::make_shared<platform::FixedClock>(m_fake->now()), m_scheduler);
        m_model->onClose = [this] { ++m_closes; };
    }

    void cleanup()
    {
        // The model goes first because its callbacks capture this test object, then the client,
        // and last the service they talk to.
        m_model.reset();
        m_api.reset();
        m_fake.reset();
    }

    void aCaptureReachesTheService()
    {
        m_model->setText(QStringLiteral(" ask Jonas about the offsite "));
        m_model->addAttachment(CaptureAttachment::upload(QStringLiteral("agenda.pdf"), QByteArray(100000, '%')));
        m_model->submit();
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phase(), Phase::saved, 10000);
        QCOMPARE(m_delivered, 1);

        const auto requests = m_fake->requests(QByteArray("POST"), QStringLiteral("captures"));
        QCOMPARE(requests.size(), 1);
        const QJsonObject body = requests.first().json().object();
        // The text was set with a space at each end, and it must arrive without them.
        QCOMPARE(body.value("content").toString(), QStringLiteral("ask Jonas about the offsite"));
        QCOMPARE(body.value("filename").toString(), QStringLiteral("agenda.pdf"));
        const QJsonObject attachment = body.value("attachments").toArray().first().toObject();
        QCOMPARE(attachment.value("size_bytes").toInt(), 100000);
        // The whole file travels inline as a data URL: 100000 bytes become 33334 groups of 4
        // base64 characters, 133336 in all, after the prefix.
        QCOMPARE(attachment.value("content").toString(),
                 QStringLiteral("data:application/pdf;base64,")
                     + QString::fromLatin1(QByteArray(100000, '%').toBase64()));

        // Moves the model's scheduler on by 700 ms instead of waiting in real time; by then the
        // window must have been asked to close exactly once.
        m_scheduler->advance(700ms);
        QCOMPARE(m_closes, 1);
    }

    // The service refuses the bearer token once: the client renews it and
    // sends the same capture again, which then goes through.
    void aCaptureRefusedWithA401IsRetriedWithARenewedToken()
    {
        bwfake::Script refused;
        refused.status = 401;
        // Only the first POST is refused, so the second one can succeed.
        refused.times = 1;
        m_fake->script(QByteArray("POST"), QStringLiteral("captures"), refused);
        m_model->setText(QStringLiteral("retry me"));
        m_model->submit();
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phase(), Phase::saved, 10000);
        QCOMPARE(m_delivered, 1);
        QCOMPARE(m_model->error(), std::nullopt);

        const auto requests = m_fake->requests(QByteArray("POST"), QStringLiteral("captures"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().json().object().value("content").toString(), QStringLiteral("retry me"));
        // The retry must carry the same body and differ in its token, with a single refresh call
        // between the two.
        QCOMPARE(requests.last().json(), requests.first().json());
        QCOMPARE_NE(requests.last().header("Authorization"), requests.first().header("Authorization"));
        QCOMPARE(m_fake->requests(QByteArray("POST"), QStringLiteral("auth/refresh")).size(), 1);
        // mid(7) drops the seven characters of "Bearer ", leaving the token, which must be the one
        // now saved in the store.
        QCOMPARE(m_store->load()->accessToken.toUtf8(), requests.last().header("Authorization").mid(7));
    }

    void refusalsAreToldAndTheCaptureKept_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("too large") << "413"
                                   << "That's too big to send. Try fewer or smaller files.";
        QTest::newRow("server error") << "503"
                                      << "Brindlewick is having trouble right now. Try again soon.";
        QTest::newRow("session refused") << "signed out"
                                         << "Sign in to Brindlewick to save captures.";
        QTest::newRow("service unreachable") << "offline"
                                             << "Couldn't reach Brindlewick. Check your connection and try again.";
    }
    void refusalsAreToldAndTheCaptureKept()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        if (failure == QLatin1String("offline")) {
            m_fake->stop();
        } else if (failure == QLatin1String("signed out")) {
            m_fake->invalidateAllTokens(); // neither the token nor its renewal is accepted
        } else {
            bwfake::Script script;
            // The remaining rows hold an HTTP status as text, so "413" becomes 413; a new row with
            // other words needs its own branch above.
            script.status = failure.toInt();
            m_fake->script(QByteArray("POST"), QStringLiteral("captures"), script);
        }
        m_model->setText(QStringLiteral("keep me"));
        m_model->submit();
        // The failure must arrive later through the event loop, never inside submit(). This check
        // also gives the wait below its meaning, since a submit that never left editing would
        // satisfy it at once.
        QCOMPARE(m_model->phase(), Phase::saving);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->phase(), Phase::editing, 30000);
        QCOMPARE(m_model->error(), std::optional<QString>(message));
        QCOMPARE(m_model->text(), QStringLiteral("keep me"));
        QCOMPARE(m_delivered, 0);
    }
};

QTEST_GUILESS_MAIN(TestQuickCaptureService)
#include "tst_quickcapture_service.moc"
