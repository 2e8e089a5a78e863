/*
 * Runs the client's changing calls against a fake service and checks which requests arrived there.
 * QtTest calls init and cleanup around each test function and each data row, so every run gets its
 * own fake, its own client and a request log that starts empty; the exact request counts depend on
 * that. The data functions pass the calls as function objects, because the client they act on does
 * not exist until init has run. A test scripts the fake's reply where it needs a particular one,
 * waits for the call to finish, then reads the outcome and the fake's log.
 */
#include "ClientTestSupport.h"
#include "tools/fake-service/FakeService.h"

#include <QTest>

using namespace platform;
using bwfake::FakeService;
using bwfake::Script;

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so the function type is
// declared to it here. The macro has to stand outside any namespace; the alias Operation below
// names this same type.
Q_DECLARE_METATYPE(std::function<QCoro::Task<>(BrindlewickAPI&)>)

namespace {
using Operation = std::function<QCoro::Task<>(BrindlewickAPI&)>;

// Only the identifier and the kind matter to these tests: the kind picks the endpoint and the
// identifier becomes one path segment. The title is filler that must not turn up in a request.
BWApproval approval(const QString& id, const QString& kind)
{
    return BWApproval{id, QStringLiteral("Title"), std::nullopt, kind, std::nullopt};
}
} // namespace

// The changes the user makes: each one request with the right method, path and body.
class TestMutations : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeService> m_fake;
    std::shared_ptr<BrindlewickAPI> m_client;

private Q_SLOTS:
    // The fake has to be started before its URL is handed to the client.
    void init()
    {
        m_fake = std::make_unique<FakeService>(smallFixture());
        QVERIFY(m_fake->start());
        auto store = std::make_shared<BWMemorySessionStore>();
        // The fake mints the tokens itself, so it accepts them when the client sends them back.
        const auto minted = m_fake->mintSession(QStringLiteral("user-1"));
        // No expiry is set. The tests that expect exactly one request rely on the client not
        // renewing such a session first.
        BWSession session;
        session.accessToken = minted.accessToken;
        session.refreshToken = minted.refreshToken;
        store->save(session);
        // The client gets the fake's own time as a fixed clock, so both sides agree on what "now"
        // is.
        m_client = std::make_shared<BrindlewickAPI>(m_fake->apiUrl(), makeURLSession(), store, std::nullopt,
                                                    std::make_shared<FixedClock>(m_fake->now()));
    }

    void cleanup()
    {
        // The client goes first, so it never outlives the service it talks to.
        m_client.reset();
        m_fake.reset();
    }

    // Each row holds a call and the request it must produce. Identifiers with reserved characters
    // show the escaping: "a/b" must arrive as a%2Fb, because a bare slash would make two segments,
    // and "r#1" as r%231, because a bare # would begin a fragment.
    void requests_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body"); // empty: no body, no content type

        QTest::newRow("complete") << Operation([](BrindlewickAPI& api) { return api.setTaskCompleted("a/b", true); })
                                  << QByteArray("PATCH") << QByteArray("/api/tasks/a%2Fb/complete") << QByteArray();
        QTest::newRow("reopen") << Operation([](BrindlewickAPI& api) { return api.setTaskCompleted("t1", false); })
                                << QByteArray("PATCH") << QByteArray("/api/tasks/t1/reopen") << QByteArray();
        QTest::newRow("approve review") << Operation([](BrindlewickAPI& api) {
            return api.approve(approval("r#1", "agent-review"));
        }) << QByteArray("POST") << QByteArray("/api/review/items/r%231/accept")
                                        << QByteArray(R"({"edits":null})");
        // The kind is compared with case: "Chat" is not "chat", so the approval takes the review
        // endpoint.
        QTest::newRow("approve kind differing only in case")
            << Operation([](BrindlewickAPI& api) { return api.approve(approval("r1", "Chat")); }) << QByteArray("POST")
            << QByteArray("/api/review/items/r1/accept") << QByteArray(R"({"edits":null})");
        // The chat endpoint takes an empty object, while accepting a review item sends an explicit
        // null for edits.
        QTest::newRow("approve chat") << Operation([](BrindlewickAPI& api) {
            return api.approve(approval("c1", "chat"));
        }) << QByteArray("POST") << QByteArray("/api/chat/v2/approvals/c1/approve")
                                      << QByteArray("{}");
        QTest::newRow("reject review") << Operation([](BrindlewickAPI& api) {
            return api.reject(approval("r1", "agent-review"));
        }) << QByteArray("POST") << QByteArray("/api/review/items/r1/reject")
                                       << QByteArray("{}");
        QTest::newRow("reject chat") << Operation([](BrindlewickAPI& api) {
            return api.reject(approval("c1", "chat"));
        }) << QByteArray("POST") << QByteArray("/api/chat/v2/approvals/c1/reject")
                                     << QByteArray("{}");
        // White space, line breaks included, is cut from both ends only; the space inside "buy
        // milk" stays.
        QTest::newRow("capture trimmed") << Operation([](BrindlewickAPI& api) {
            return api.captureText(" \n buy milk \t\n");
        }) << QByteArray("POST") << QByteArray("/api/captures")
                                         << QByteArray(R"({"content":"buy milk","status":"pending","type":"text"})");
    }

    void requests()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // The service's answer does not matter here; a 204 is success.
        m_fake->script("*", QStringLiteral("*"), Script{.status = 204, .body = QByteArray()});
        // The four patterns match the path lengths in the table, counted after /api/: captures has
        // one segment, tasks/…/complete three, review/items/…/accept four and
        // chat/v2/approvals/…/approve five. A new row with another length needs its own pattern.
        m_fake->script("*", QStringLiteral("*/*/*"), Script{.status = 204, .body = QByteArray()});
        m_fake->script("*", QStringLiteral("*/*/*/*"), Script{.status = 204, .body = QByteArray()});
        m_fake->script("*", QStringLiteral("*/*/*/*/*"), Script{.status = 204, .body = QByteArray()});
        QVERIFY_OK(run(operation(*m_client)));
        // Exactly one: neither a renewal nor a repeated send may slip in.
        QCOMPARE(m_fake->requestCount(), 1);
        const auto request = m_fake->requests().constFirst();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        if (body.isEmpty()) {
            QVERIFY(request.body.isEmpty());
            QVERIFY(!request.hasHeader("Content-Type"));
        } else {
            // Parsed documents are compared, so key order and spacing in the body are free to
            // change.
            QCOMPARE(request.json(), QJsonDocument::fromJson(body));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        }
    }

    void completedTaskShowsInTheService()
    {
        // No reply is scripted, so the fake handles the request itself and changes its fixture.
        // The slash in the identifier shows that the escaped segment is read back as one
        // identifier.
        QVERIFY_OK(run(m_client->setTaskCompleted(QStringLiteral("t/9"), true)));
        const QJsonObject task = m_fake->fixture().tasks.at(bwfake::indexOfId(m_fake->fixture().tasks, "t/9"));
        QCOMPARE(task.value("status").toString(), QStringLiteral("completed"));
    }

    void blankCaptureFailsUnsent()
    {
        // The text trims to nothing, and the caller gets the same error as for a 400 from the
        // service although nothing was sent.
        const Outcome outcome = run(m_client->captureText(QStringLiteral(" \n\t ")));
        QVERIFY(outcome.isError(BWDataError::server(400)));
        QCOMPARE(m_fake->requestCount(), 0);
    }

    // "." and ".." would be merged away as dot segments and reach another
    // endpoint: such identifiers are refused before anything is sent.
    void dotIdentifiersAreRefusedUnsent_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("complete ..") << Operation([](BrindlewickAPI& api) { return api.setTaskCompleted("..", true); });
        QTest::newRow("reopen .") << Operation([](BrindlewickAPI& api) { return api.setTaskCompleted(".", false); });
        QTest::newRow("approve review ..")
            << Operation([](BrindlewickAPI& api) { return api.approve(approval("..", "agent-review")); });
        QTest::newRow("reject review .") << Operation(
            [](BrindlewickAPI& api) { return api.reject(approval(".", "agent-review")); });
        QTest::newRow("approve chat ..") << Operation(
            [](BrindlewickAPI& api) { return api.approve(approval("..", "chat")); });
    }

    void dotIdentifiersAreRefusedUnsent()
    {
        QFETCH(Operation, operation);
        const Outcome outcome = run(operation(*m_client));
        QVERIFY(!outcome.ok);
        // The refusal is read from the outcome's other text, whereas the blank capture above is
        // matched against a BWDataError.
        QVERIFY2(!outcome.other.isEmpty(), qPrintable(outcome.describe()));
        QCOMPARE(m_fake->requestCount(), 0);
    }

    void identifiersWithDotsInsideStayOneSegment()
    {
        // Three dots are an ordinary name in a URL path; only "." and ".." are dot segments. The
        // identifier must therefore be accepted and arrive unchanged.
        m_fake->script("POST", QStringLiteral("chat/v2/approvals/*/approve"), Script{.status = 204});
        QVERIFY_OK(run(m_client->approve(approval("...", "chat"))));
        QCOMPARE(m_fake->requests().constFirst().target, QByteArray("/api/chat/v2/approvals/.../approve"));
    }

    // The network layer resends a request whose reused connection closed
    // without a reply; a change must reach the service once at most, and the
    // caller must learn that it may not have arrived.
    void aDroppedChangeIsSentOnceAndOffline_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("route");
        QTest::newRow("POST capture") << Operation([](BrindlewickAPI& api) { return api.captureText("buy milk"); })
                                      << QByteArray("POST") << QStringLiteral("captures");
        QTest::newRow("PATCH complete") << Operation([](BrindlewickAPI& api) {
            return api.setTaskCompleted("t1", true);
        }) << QByteArray("PATCH") << QStringLiteral("tasks/*/complete");
        QTest::newRow("POST approve") << Operation([](BrindlewickAPI& api) {
            return api.approve(approval("r1", "agent-review"));
        }) << QByteArray("POST") << QStringLiteral("review/items/*/accept");
    }

    void aDroppedChangeIsSentOnceAndOffline()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, route);
        // A first request leaves a kept-alive connection that could be reused.
        QVERIFY_OK(run(m_client->performRequest(QStringLiteral("GET"), QStringLiteral("profile"))));
        // Two drops are scripted although one send is expected. A silent resend would be dropped
        // as well and end offline too, so it is the count below that tells one send from two.
        m_fake->script(method, route, Script{.drop = true, .times = 2});
        const Outcome outcome = run(operation(*m_client));
        QVERIFY2(outcome.isError(BWDataError::offline()), qPrintable(outcome.describe()));
        QCOMPARE(m_fake->requestCount(method, route), 1);
        // The next change is sent normally.
        m_fake->clearScripts();
        // One of the two drops is still unused, hence the cleared scripts. Clearing them leaves
        // the request log alone, so the total becomes 2: the dropped request and this one.
        QVERIFY_OK(run(operation(*m_client)));
        QCOMPARE(m_fake->requestCount(method, route), 2);
    }

    void failuresPassThroughUnchanged()
    {
        // The 409 must reach the caller with its status intact, not folded into a general failure.
        m_fake->script("PATCH", QStringLiteral("tasks/*/complete"), Script{.status = 409});
        QVERIFY(run(m_client->setTaskCompleted(QStringLiteral("t1"), true)).isError(BWDataError::server(409)));
    }
};

QTEST_GUILESS_MAIN(TestMutations)
#include "tst_mutations.moc"
