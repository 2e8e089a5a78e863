// Scripting, request recording and the listening socket of the fake, seen
// from real HTTP clients.

#include "FakeHttp.h"
#include "tools/fake-service/FakeService.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <future>

using bwfake::FakeService;
using bwfake::Fixture;
using bwfake::Script;
using namespace std::chrono_literals;

namespace {

Fixture smallFixture()
{
    return *Fixture::fromJson(R"({
      "users": [{"id": "u1", "full_name": "Ada Example"}],
      "tasks": [{"id": "t1", "status": "pending"}, {"id": "t2", "status": "pending"}, {"id": "t3", "status": "pending"}]
    })");
}

// Takes a new copy of the state through fixture() on each call, so it shows what earlier requests
// changed. The id must name a task in the fixture, because the index found goes straight to at().
bool isDone(const FakeService& fake, const QString& id)
{
    const Fixture now = fake.fixture();
    return now.tasks.at(bwfake::indexOfId(now.tasks, id)).value(QStringLiteral("status")).toString()
        == QLatin1String("completed");
}

// A raw connection, to see exactly what comes back on the wire.
struct RawConnection {
    QTcpSocket socket;

    // Waits up to 5 s and returns false when nothing accepts the connection;
    // listensOnLoopbackOnly() relies on that false result as much as on the true one.
    bool open(quint16 port, const QString& host = QStringLiteral("127.0.0.1"))
    {
        socket.connectToHost(host, port);
        return socket.waitForConnected(5000);
    }

    // Sends a keep-alive request without a body (and so, like many clients,
    // without Content-Length); returns everything received until the reply's
    // body is complete or the server closed the connection.
    QByteArray send(const QByteArray& method, const QByteArray& target, const QString& token)
    {
        // HTTP/1.1 keeps a connection open unless told otherwise, so no Connection header is
        // needed for a second send() on the same socket.
        socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toLatin1()
                     + "\r\n\r\n");
        socket.flush();
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        // Three things end the loop: a complete reply, a closed connection or the 10 s limit.
        // After the limit the caller gets whatever arrived, possibly nothing, so callers check the
        // content.
        while (timer.elapsed() < 10000) {
            const qsizetype headerEnd = received.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                // Header names may come in any case. Lower-casing ASCII keeps every offset, so the
                // position found in the copy is also right in the original bytes.
                const qsizetype lengthAt = received.toLower().indexOf("content-length: ");
                // 16 is the length of "content-length: ". With the header at offset 40 and its
                // line end at 58, the value is the 58 - 40 - 16 = 2 bytes from offset 56. Without
                // the header the length counts as 0 and the reply ends at the blank line.
                const qsizetype length = lengthAt < 0
                    ? 0
                    : received.mid(lengthAt + 16, received.indexOf("\r\n", lengthAt) - lengthAt - 16).toLongLong();
                if (received.size() >= headerEnd + 4 + length)
                    break;
            }
            // A closed socket can still hold unread bytes, so the loop gives up only when both the
            // connection and the buffer are finished. A server that closes without a reply
            // therefore yields an empty array.
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                break;
            // This wait also drives the socket, as no event loop runs here. It returns early when
            // data comes; the 100 ms cap lets the loop look at the state and the time limit again.
            socket.waitForReadyRead(100);
            received += socket.readAll();
        }
        return received;
    }

    QByteArray get(const QByteArray& target, const QString& token) { return send("GET", target, token); }
};

} // namespace

class TestFakeServiceScripting : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeService> fake;
    // Access token of a session for u1, minted anew by init(). The client threads in the tests
    // read it, so it must not change while they run.
    QString token;

private Q_SLOTS:
    // Qt Test calls this before each test function, so scripts, recorded requests and changed
    // tasks never carry over from one test to the next.
    void init()
    {
        fake = std::make_unique<FakeService>(smallFixture());
        QVERIFY(fake->start());
        token = fake->mintSession(QStringLiteral("u1")).accessToken;
    }

    void cleanup() { fake.reset(); }

    void statusAndBodyOverridesForNCalls()
    {
        FakeHttp http(*fake);
        // Scripts for the same route are used up in the order they were added: this one answers
        // calls one and two, the next one call three, and call four reaches the route.
        fake->script("GET", QStringLiteral("profile"), Script{.status = 503, .times = 2});
        fake->script("GET", QStringLiteral("profile"),
                     Script{.body = QByteArray(R"({"full_name":"Scripted"})"), .times = 1});
        // Without a times value the script has no call limit and lasts until clearScripts(). The
        // "*" method lets it catch the PATCH calls below.
        fake->script("*", QStringLiteral("tasks/*/complete"), Script{.status = 401});

        QCOMPARE(http.get("/api/profile", token).status, 503);
        const HttpReply second = http.get("/api/profile", token);
        QCOMPARE(second.status, 503);
        // A script that sets only a status sends no body; the next one sets only a body and gets
        // status 200.
        QVERIFY(second.body.isEmpty());
        const HttpReply third = http.get("/api/profile", token);
        QCOMPARE(third.status, 200);
        QCOMPARE(third.body, QByteArray(R"({"full_name":"Scripted"})"));
        // Spent: the route answers for itself again.
        QCOMPARE(http.get("/api/profile", token).json().value(QStringLiteral("full_name")).toString(),
                 QStringLiteral("Ada Example"));

        // A scripted reply stands in for the route: the task is not touched,
        // and the script applies on every call, with or without a token.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(http.send("PATCH", "/api/tasks/t1/complete", token).status, 401);
        QCOMPARE(http.send("PATCH", "/api/tasks/t1/complete").status, 401);
        QVERIFY(!isDone(*fake, QStringLiteral("t1")));

        // The same PATCH now reaches the route and completes t1, which shows that the script alone
        // caused the 401 replies above.
        fake->clearScripts();
        QCOMPARE(http.send("PATCH", "/api/tasks/t1/complete", token).status, 200);
        QVERIFY(isDone(*fake, QStringLiteral("t1")));
    }

    void delays()
    {
        FakeHttp http(*fake);
        fake->script("GET", QStringLiteral("profile"), Script{.delay = 300ms, .times = 1});
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(http.get("/api/profile", token).status, 200);
        // Only a lower bound is checked, since a busy machine may add any amount of time to the
        // reply.
        QVERIFY2(timer.elapsed() >= 300, qPrintable(QString::number(timer.elapsed())));

        // Applies to requests that no script matches, such as the preferences call below.
        fake->setDefaultDelay(200ms);
        timer.restart();
        QCOMPARE(http.get("/api/preferences", token).status, 200);
        QVERIFY2(timer.elapsed() >= 200, qPrintable(QString::number(timer.elapsed())));

        // A script's own delay replaces the default one.
        fake->script("GET", QStringLiteral("preferences"), Script{.status = 500, .delay = 0ms, .times = 1});
        QCOMPARE(http.get("/api/preferences", token).status, 500);
    }

    void holdUntilReleased()
    {
        fake->script("PATCH", QStringLiteral("tasks/*/complete"), Script{.hold = true});
        std::vector<std::future<int>> calls;
        for (const char* id : {"t1", "t2", "t3"}) {
            // The async policy gives each blocking client call its own thread. A deferred call
            // would not start until get(), and heldCount() would never rise.
            calls.push_back(std::async(std::launch::async, [this, id] {
                return FakeHttp(*fake).send("PATCH", QByteArray("/api/tasks/") + id + "/complete", token).status;
            }));
            // One at a time, so the arrival order is known.
            QTRY_COMPARE(fake->heldCount(), int(calls.size()));
        }

        // Held replies do not hold up other requests.
        QCOMPARE(FakeHttp(*fake).get("/api/profile", token).status, 200);

        // Releases the request held longest. That is t1, because the loop let each call arrive
        // before starting the next.
        QVERIFY(fake->releaseOne());
        QCOMPARE(calls.at(0).wait_for(10s), std::future_status::ready);
        QCOMPARE(calls[0].get(), 200);
        QCOMPARE(fake->heldCount(), 2);
        QVERIFY(isDone(*fake, QStringLiteral("t1")));
        // t2 is still pending although its request has arrived, so a held request does not change
        // the task until it is released.
        QVERIFY(!isDone(*fake, QStringLiteral("t2")));
        QCOMPARE(calls.at(1).wait_for(100ms), std::future_status::timeout);

        fake->releaseAll();
        QCOMPARE(calls[1].get(), 200);
        QCOMPARE(calls[2].get(), 200);
        QVERIFY(isDone(*fake, QStringLiteral("t3")));
        QCOMPARE(fake->heldCount(), 0);
        // With nothing left to release, the call reports false.
        QVERIFY(!fake->releaseOne());
    }

    void stoppingReleasesHeldRequests()
    {
        fake->script("GET", QStringLiteral("profile"), Script{.hold = true});
        // The delay is far longer than the 10 s waits below, so a result within them cannot come
        // from the delay running out.
        fake->script("GET", QStringLiteral("preferences"), Script{.delay = 60s});
        auto held =
            std::async(std::launch::async, [this] { return FakeHttp(*fake).get("/api/profile", token).status; });
        auto delayed =
            std::async(std::launch::async, [this] { return FakeHttp(*fake).get("/api/preferences", token).status; });
        QTRY_COMPARE(fake->heldCount(), 1);
        // Both requests must be inside the fake before it stops. The delayed one is not counted as
        // held, so it shows only in the request log, which records it before its reply is sent.
        QTRY_COMPARE(fake->requestCount(), 2);

        fake->stop();
        QVERIFY(!fake->isRunning());
        // Only the end of the calls matters here; their status is not compared.
        QCOMPARE(held.wait_for(10s), std::future_status::ready);
        QCOMPARE(delayed.wait_for(10s), std::future_status::ready);
    }

    // The script ends exactly the connection that carried the request; a
    // connection kept alive beside it is untouched.
    void dropClosesTheConnectionWithoutReply()
    {
        RawConnection dropped, bystander;
        QVERIFY(dropped.open(fake->port()));
        QVERIFY(bystander.open(fake->port()));
        // One ordinary exchange on each connection first shows that both are served and kept alive
        // before the script is added.
        QVERIFY(dropped.get("/api/profile", token).startsWith("HTTP/1.1 200"));
        QVERIFY(bystander.get("/api/profile", token).startsWith("HTTP/1.1 200"));

        fake->script("GET", QStringLiteral("preferences"), Script{.drop = true, .times = 1});
        QCOMPARE(dropped.get("/api/preferences", token), QByteArray());
        // waitForDisconnected() returns false on a socket that is already unconnected, so the
        // state is checked first.
        QVERIFY(dropped.socket.state() == QAbstractSocket::UnconnectedState
                || dropped.socket.waitForDisconnected(5000));

        QVERIFY(bystander.get("/api/preferences", token).startsWith("HTTP/1.1 200"));
        QCOMPARE(FakeHttp(*fake).get("/api/preferences", token).status, 200);
        // The dropped request is recorded too: one from each raw connection and one from FakeHttp
        // make three.
        QCOMPARE(fake->requestCount("GET", QStringLiteral("preferences")), 3);
    }

    // A PATCH without a body usually comes without Content-Length too; it
    // is answered without waiting for a body, and the connection stays usable.
    void bodilessRequestsNeedNoContentLength()
    {
        RawConnection connection;
        QVERIFY(connection.open(fake->port()));
        const QByteArray reply = connection.send("PATCH", "/api/tasks/t2/complete", token);
        QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.constData());
        QVERIFY(isDone(*fake, QStringLiteral("t2")));
        // Goes out on the same socket, so it succeeds only if the first reply left the connection
        // in order. It also turns t2 back, which the next check sees.
        QVERIFY(connection.send("PATCH", "/api/tasks/t2/reopen", token).startsWith("HTTP/1.1 200"));
        QVERIFY(!isDone(*fake, QStringLiteral("t2")));
    }

    void recordsRawRequests()
    {
        FakeHttp http(*fake);
        http.get("/api/inbox?status=active&limit=100&cursor=a%2Bb", token);
        // No such item is in the fixture and the reply is ignored; the request is recorded
        // whatever the answer.
        http.send("POST", "/api/review/items/r%2F1/accept", token, QByteArray(R"({"edits":null})"));
        http.send("PATCH", "/api/tasks/t2/complete", token, std::nullopt, {{"X-Trace", "abc"}});
        http.get("/elsewhere");

        const QList<bwfake::RecordedRequest> all = fake->requests();
        QCOMPARE(all.size(), 4);
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(all.at(i).sequence, i);

        const bwfake::RecordedRequest& inbox = all.at(0);
        QCOMPARE(inbox.method, QByteArray("GET"));
        QCOMPARE(inbox.target, QByteArray("/api/inbox?status=active&limit=100&cursor=a%2Bb"));
        QCOMPARE(inbox.rawQuery(), QByteArray("status=active&limit=100&cursor=a%2Bb"));
        // The raw forms keep %2B as sent, while queryItem() decodes it to a plus sign. The items
        // also keep their order, so limit is at index 1.
        QCOMPARE(inbox.queryItem(QStringLiteral("cursor")), QStringLiteral("a+b"));
        QCOMPARE(inbox.query.at(1).first, QStringLiteral("limit"));
        QCOMPARE(inbox.header("authorization"), "Bearer " + token.toLatin1());
        QVERIFY(!inbox.hasHeader("Content-Type"));

        const bwfake::RecordedRequest& accept = all.at(1);
        QCOMPARE(accept.target, QByteArray("/api/review/items/r%2F1/accept"));
        // The path is split before it is decoded, so r%2F1 stays one segment and becomes "r/1".
        // The leading "api" is left out.
        QCOMPARE(accept.segments,
                 (QStringList{QStringLiteral("review"), QStringLiteral("items"), QStringLiteral("r/1"),
                              QStringLiteral("accept")}));
        QCOMPARE(accept.body, QByteArray(R"({"edits":null})"));
        QCOMPARE(accept.header("Content-Type"), QByteArray("application/json"));
        // A missing key would give an undefined value, for which isNull() is false, so this also
        // proves that the key arrived.
        QVERIFY(accept.json().object().value(QStringLiteral("edits")).isNull());

        QCOMPARE(all.at(2).header("X-Trace"), QByteArray("abc"));
        QVERIFY(all.at(2).body.isEmpty());
        QVERIFY(!all.at(3).underApi);

        // A "*" in a pattern stands for one whole segment, here the decoded "r/1". Spelling it out
        // as r/1 in the next pattern makes two segments and matches nothing.
        QCOMPARE(fake->requestCount("POST", QStringLiteral("review/items/*/accept")), 1);
        QCOMPARE(fake->requestCount("*", QStringLiteral("review/items/r/1/accept")), 0); // four segments
        QCOMPARE(fake->requestCount("GET", QStringLiteral("inbox")), 1);
        QCOMPARE(fake->requestCount("POST", QStringLiteral("inbox")), 0);
        // A filtered list keeps each request's number from the whole log: 2 for the third request,
        // though it comes first here.
        QCOMPARE(fake->requests("PATCH", QStringLiteral("tasks/*/complete")).first().sequence, 2);

        fake->clearRequests();
        QCOMPARE(fake->requestCount(), 0);
        // The pause gives waitForRequests() time to start waiting before the requests come.
        auto later = std::async(std::launch::async, [this] {
            std::this_thread::sleep_for(100ms);
            FakeHttp(*fake).get("/api/profile", token);
            FakeHttp(*fake).get("/api/profile", token);
        });
        QVERIFY(fake->waitForRequests(2, 10000));
        // Clearing the log also starts the numbering again at 0.
        QCOMPARE(fake->requests().first().sequence, 0);
        later.wait();
        // Only two requests were made, so waiting for a third runs out after 50 ms and returns
        // false.
        QVERIFY(!fake->waitForRequests(3, 50));
    }

    void listensOnLoopbackOnly()
    {
        const quint16 port = fake->port();
        RawConnection loopback;
        QVERIFY(loopback.open(port));

        // Any other address of the machine, even another loopback one,
        // finds nothing listening.
        RawConnection other;
        QVERIFY(!other.open(port, QStringLiteral("127.0.0.2")));

        // The port stays its own: a second fake cannot take it, but a
        // restart of the same one can, with its tokens and log intact.
        FakeService second;
        QVERIFY(!second.start(port));
        fake->stop();
        QVERIFY(fake->start(port));
        QCOMPARE(fake->port(), port);
        QCOMPARE(FakeHttp(*fake).get("/api/profile", token).status, 200);
        // The one entry is the profile call just made. The bare connection opened at the start
        // sent no request and left no entry.
        QCOMPARE(fake->requestCount(), 1);
    }
};

// Provides a main() with a QCoreApplication, enough for sockets without a display. The moc file
// has to follow the class, because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFakeServiceScripting)
#include "tst_fakeservice_scripting.moc"
