// The fake's web app over HTTP: the pages of every route, the sign-in
// redirects and code exchange, the second origin, the downloads, the page
// that never answers and taking the service offline.

#include "FakeHttp.h"

#include "tools/fake-service/Fixture.h"

#include <QRegularExpression>
#include <QTest>

#include <thread>

namespace {

// Must be the id of the user whom the fake signs in from workday.json; the configuration and the
// code exchange are both compared with it.
const QString demoUser = QStringLiteral("usr_4b7e1f20");

} // namespace

class TestFakeServiceWebApp : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<bwfake::FakeService> m_fake;

private Q_SLOTS:
    // Runs before every test function and every data row, so each row gets a new service with the
    // full fixture.
    void init()
    {
        // The macro has to be a string literal, as it is joined with the file name at compile
        // time.
        m_fake =
            std::make_unique<bwfake::FakeService>(*bwfake::Fixture::fromFile(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
        QVERIFY(m_fake->start());
    }

    void cleanup() { m_fake.reset(); }

    // Qt Test pairs this with the function of the same name without _data and runs that once for
    // each row. The path itself names the row, so a failure shows which one broke.
    void everyRouteIsTheSinglePageApp_data()
    {
        QTest::addColumn<QByteArray>("target");
        for (const char* target : {"/", "/inbox", "/tasks?filter=today", "/chat", "/settings", "/login", "/controls",
                                   "/settings/integrations/slack?status=success", "/nav/anything"})
            QTest::newRow(target) << QByteArray(target);
    }
    void everyRouteIsTheSinglePageApp()
    {
        QFETCH(QByteArray, target);
        const HttpReply page = FakeHttp(*m_fake).get(target);
        QCOMPARE(page.status, 200);
        QVERIFY(page.header("Content-Type").startsWith("text/html"));
        // This match leaves the tag open, so more attributes may follow src; the next one wants
        // the tag to end right after it.
        QVERIFY(page.body.contains(R"(<script src="/assets/app.js")"));
        QVERIFY(page.body.contains(R"(<script src="/fake/config.js">)"));
    }

    void assetsAreServedByNameOnly_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("script") << QByteArray("/assets/app.js") << 200 << QByteArray("text/javascript");
        QTest::newRow("style") << QByteArray("/assets/app.css") << 200 << QByteArray("text/css");
        QTest::newRow("frame script") << QByteArray("/assets/frame.js") << 200 << QByteArray("text/javascript");
        QTest::newRow("unknown") << QByteArray("/assets/nothing.js") << 404 << QByteArray("text/plain");
        // A path that leaves the assets folder gets the same plain-text 404 as an unknown name,
        // not the app page that other paths receive.
        QTest::newRow("climbing") << QByteArray("/assets/../index.html") << 404 << QByteArray("text/plain");
        QTest::newRow("frame page") << QByteArray("/frame") << 200 << QByteArray("text/html");
    }
    void assetsAreServedByNameOnly()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        const HttpReply reply = FakeHttp(*m_fake).get(target);
        QCOMPARE(reply.status, status);
        // Compares only the start, so a charset after the type is accepted.
        QVERIFY2(reply.header("Content-Type").startsWith(type), reply.header("Content-Type").constData());
    }

    void otherMethodsOnPagesAreRefused()
    {
        // The same path answers 200 to a GET, so the 405 is about the method and not the route.
        QCOMPARE(FakeHttp(*m_fake).send("POST", "/inbox", {}, QByteArray("{}")).status, 405);
    }

    void theConfigurationNamesBothOriginsTheDemoUserAndTheDay()
    {
        // Set after the service has started, so the script must be built from the current settings
        // when it is requested.
        m_fake->setAutoSignIn(true);
        const HttpReply script = FakeHttp(*m_fake).get("/fake/config.js");
        QCOMPARE(script.status, 200);
        // The pattern is anchored at both ends: the script must be this one statement, with the
        // JSON on a single line. Group 1 is the object passed to freeze(), which can then be
        // parsed as plain JSON.
        const QRegularExpressionMatch json =
            QRegularExpression(QStringLiteral(R"(^window\.__fakeConfig = Object\.freeze\((\{.*\})\);\n$)"))
                .match(QString::fromUtf8(script.body));
        QVERIFY2(json.hasMatch(), script.body.constData());
        const QJsonObject config = QJsonDocument::fromJson(json.captured(1).toUtf8()).object();
        QCOMPARE(config.value(QStringLiteral("appOrigin")).toString(), m_fake->baseUrl().toString());
        QCOMPARE(config.value(QStringLiteral("foreignOrigin")).toString(), m_fake->foreignBaseUrl().toString());
        QCOMPARE(config.value(QStringLiteral("demoUserId")).toString(), demoUser);
        QCOMPARE(config.value(QStringLiteral("autoSignIn")).toBool(), true);
        QCOMPARE(config.value(QStringLiteral("controlsPath")).toString(), m_fake->controlsUrl().path());
        // The home's day: the fake's clock, in milliseconds.
        m_fake->setNow(1797411600.5);
        // 1797411600.5 seconds become 1797411600500 milliseconds, so the half second survives.
        // Matching the text rather than a parsed number also requires plain digits, not an
        // exponent.
        const HttpReply pinned = FakeHttp(*m_fake).get("/fake/config.js");
        QVERIFY(pinned.body.contains(R"("now":1797411600500)"));
    }

    void signInEntriesRedirect_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        // Left empty in the rows that expect an error, for which the test checks the status alone.
        QTest::addColumn<QString>("location"); // a pattern

        QTest::newRow("desktop google") << QByteArray(
            "/api/auth/google?platform=macos&redirect_uri=brindlewick%3A%2F%2Fauth%2Fcallback")
                                        << 302
                                        << QStringLiteral(R"(^brindlewick://auth/callback\?code=code_[0-9a-f]{32}$)");
        // The redirect address gives the same result with or without percent-encoding.
        QTest::newRow("desktop apple, unencoded redirect")
            << QByteArray("/api/auth/apple?platform=macos&redirect_uri=brindlewick://auth/callback") << 302
            << QStringLiteral(R"(^brindlewick://auth/callback\?code=code_[0-9a-f]{32}$)");
        // With no redirect_uri the code goes to the provider's callback path on the service
        // itself, and the Location has no host.
        QTest::newRow("browser flow") << QByteArray("/api/auth/google") << 302
                                      << QStringLiteral(R"(^/api/auth/google/callback\?code=code_[0-9a-f]{32}$)");
        // The outcome parameter picks the result of the sign-in: here the app gets a status and no
        // code.
        QTest::newRow("cancelled") << QByteArray(
            "/api/auth/google?redirect_uri=brindlewick://auth/callback&outcome=cancelled")
                                   << 302 << QStringLiteral(R"(^brindlewick://auth/callback\?status=cancelled$)");
        QTest::newRow("failed") << QByteArray("/api/auth/apple?redirect_uri=brindlewick://auth/callback&outcome=error")
                                << 302
                                << QStringLiteral(R"(^brindlewick://auth/callback\?status=error&error=access_denied$)");
        // Integrations such as slack and zoom come back with a status, whereas google and apple
        // hand out a code to exchange.
        QTest::newRow("integration") << QByteArray("/api/auth/slack?redirect_uri=brindlewick%3A%2F%2Fauth%2Fslack")
                                     << 302 << QStringLiteral(R"(^brindlewick://auth/slack\?status=success$)");
        // The address already has a query after decoding, so the result is added with "&": ?x=1
        // becomes ?x=1&status=success.
        QTest::newRow("redirect with a query")
            << QByteArray("/api/auth/zoom?redirect_uri=brindlewick%3A%2F%2Fauth%2Fzoom%3Fx%3D1") << 302
            << QStringLiteral(R"(^brindlewick://auth/zoom\?x=1&status=success$)");
        // A sign-in callback passes its query unchanged to the root page, while an integration
        // callback leads to that integration's settings page.
        QTest::newRow("sign-in callback path") << QByteArray("/api/auth/google/callback?code=abc&state=s") << 302
                                               << QStringLiteral(R"(^/\?code=abc&state=s$)");
        QTest::newRow("integration callback path")
            << QByteArray("/api/auth/notion/callback?status=success") << 302
            << QStringLiteral(R"(^/settings/integrations/notion\?status=success$)");
        // A web address as redirect target is answered with 400 and not followed; the accepted
        // rows all use the app's own scheme.
        QTest::newRow("foreign redirect refused")
            << QByteArray("/api/auth/google?redirect_uri=https%3A%2F%2Fevil.example%2F") << 400 << QString();
        QTest::newRow("unknown outcome") << QByteArray("/api/auth/google?outcome=maybe") << 400 << QString();
        QTest::newRow("unknown provider") << QByteArray("/api/auth/myspace") << 404 << QString();
        QTest::newRow("unknown provider's callback") << QByteArray("/api/auth/myspace/callback") << 404 << QString();
    }
    void signInEntriesRedirect()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QString, location);
        // The client must hand back the 302 itself, because the Location header is what the rows
        // describe.
        const HttpReply reply = FakeHttp(*m_fake).get(target);
        QCOMPARE(reply.status, status);
        if (!location.isEmpty()) {
            const QString actual = QString::fromUtf8(reply.header("Location"));
            QVERIFY2(QRegularExpression(location).match(actual).hasMatch(), qPrintable(actual));
        }
    }

    void aCodeBuysOneSessionOfTheDemoUser()
    {
        FakeHttp http(*m_fake);
        const QByteArray location =
            http.get("/api/auth/google?redirect_uri=brindlewick://auth/callback").header("Location");
        // Skips the 5 characters of "code=" and takes all that follows, which works because the
        // code is the last parameter. The value starts with "code_", so the search cannot stop
        // inside it.
        const QByteArray code = location.mid(location.indexOf("code=") + 5);
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("code"), QString::fromLatin1(code)}}).toJson();

        const HttpReply session = http.send("POST", "/api/auth/exchange", {}, body);
        QCOMPARE(session.status, 200);
        QCOMPARE(session.json().value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 demoUser);
        const QString access = session.json().value(QStringLiteral("access_token")).toString();
        QCOMPARE(http.get("/api/profile", access).status, 200);

        // The identical body is refused the second time, since the first exchange used up the
        // code. A spent code gives 401, while an empty code or a body that is not an object gives
        // 400.
        QCOMPARE(http.send("POST", "/api/auth/exchange", {}, body).status, 401);
        QCOMPARE(http.send("POST", "/api/auth/exchange", {}, QByteArray("{\"code\":\"\"}")).status, 400);
        QCOMPARE(http.send("POST", "/api/auth/exchange", {}, QByteArray("[]")).status, 400);
    }

    void theDemoSignInMintsWorkingTokens()
    {
        FakeHttp http(*m_fake);
        const HttpReply session = http.send("POST", "/api/auth/demo", {}, QByteArray("{}"));
        QCOMPARE(session.status, 200);
        QCOMPARE(http.get("/api/profile", session.json().value(QStringLiteral("access_token")).toString()).status, 200);
        // The refresh token is passed on as the JSON value received, so a reply without one would
        // not renew.
        const QByteArray renewal = QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"),
                                                              session.json().value(QStringLiteral("refresh_token"))}})
                                       .toJson();
        QCOMPARE(http.send("POST", "/api/auth/refresh", {}, renewal).status, 200);
    }

    void withoutUsersNobodySignsIn()
    {
        // Replaces the data of the running service with an empty fixture, so there is no user to
        // sign in. Both ways in must then answer 404, and the redirect must not hand out a code.
        m_fake->setFixture({});
        FakeHttp http(*m_fake);
        QCOMPARE(http.send("POST", "/api/auth/demo", {}, QByteArray("{}")).status, 404);
        QCOMPARE(http.get("/api/auth/google?redirect_uri=brindlewick://auth/callback").status, 404);
    }

    void theSecondOriginServesPagesButNoApi()
    {
        const QUrl foreign = m_fake->foreignBaseUrl();
        QCOMPARE(foreign.scheme(), QStringLiteral("http"));
        QCOMPARE(foreign.host(), QStringLiteral("localhost"));
        // An address without a port reports -1, so this check has to come before the cast to an
        // unsigned port below.
        QVERIFY(foreign.port() > 0);
        // A different port alone makes a different origin for a browser, even on the same machine.
        QVERIFY(foreign.port() != m_fake->port());

        FakeHttp http(static_cast<quint16>(foreign.port()));
        const HttpReply frame = http.get("/frame");
        QCOMPARE(frame.status, 200);
        QVERIFY(frame.body.contains("/assets/frame.js"));
        QCOMPARE(http.get("/inbox").status, 200);
        QCOMPARE(http.get("/api/profile").status, 404);
        // The main port answers this same request with 200, so the 404 belongs to the second
        // origin.
        QCOMPARE(http.send("POST", "/api/auth/demo", {}, QByteArray("{}")).status, 404);
    }

    void theSecondOriginStaysWhileTheServiceIsOffline()
    {
        // Read before stopping, so the checks below compare with the port in use while the service
        // was online.
        const quint16 foreignPort = static_cast<quint16>(m_fake->foreignBaseUrl().port());
        m_fake->stop();
        QCOMPARE(FakeHttp(foreignPort).get("/frame").status, 200);
        QVERIFY(m_fake->start());
        // The service restarted without being given a port, yet the second origin is where it was,
        // because it kept listening throughout.
        QCOMPARE(m_fake->foreignBaseUrl().port(), foreignPort);
    }

    void zipFilesAreDownloads_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("disposition");
        QTest::newRow("report") << QByteArray("/files/report.zip")
                                << QByteArray(R"(attachment; filename="report.zip")");
        // The name in the header differs from the one in the path and climbs two folders. The
        // service sends it as it stands, so a client that saves the file has to deal with it.
        QTest::newRow("climbing name") << QByteArray("/files/escape.zip")
                                       << QByteArray(R"(attachment; filename="../../escape.zip")");
    }
    void zipFilesAreDownloads()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, disposition);
        const HttpReply reply = FakeHttp(*m_fake).get(target);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/zip"));
        QCOMPARE(reply.header("Content-Disposition"), disposition);
        // These four bytes open the first entry of a zip archive, so the body is real zip data and
        // not an error page.
        QVERIFY(reply.body.startsWith("PK\x03\x04"));
    }

    void theNeverPageWaitsUntilTheServiceStops()
    {
        HttpReply reply;
        // The request blocks until the service ends it, so it needs its own thread. The thread
        // writes to reply by reference, which is valid because join() comes before the function
        // returns.
        std::thread client([&] { reply = FakeHttp(m_fake->port(), "127.0.0.1", 60).get("/never"); });
        // Stopping before the request has arrived would test a refused connection instead, so the
        // test first waits until it is counted as held.
        QTRY_COMPARE(m_fake->heldCount(), 1);
        // Other pages still answer meanwhile.
        QCOMPARE(FakeHttp(*m_fake).get("/inbox").status, 200);
        // Has to come before join(): nothing else ends the request, and the join would wait for
        // it.
        m_fake->stop();
        client.join();
        QCOMPARE(m_fake->heldCount(), 0);
    }

    void offlineMeansRefusedUntilStartedAgain()
    {
        // Kept because the same number is needed after the stop, for the refused request as well
        // as for the restart.
        const quint16 port = m_fake->port();
        m_fake->stop();
        const HttpReply refused = FakeHttp(port).get("/");
        // Status 0 means that no HTTP reply came at all; the error tells a failed connection from
        // a reply that was lost or late.
        QCOMPARE(refused.status, 0);
        QCOMPARE(refused.error, httplib::Error::Connection);
        // Asks for the old port by number, so a client that still holds the old address reaches
        // the service again.
        QVERIFY(m_fake->start(port));
        QCOMPARE(FakeHttp(port).get("/").status, 200);
    }
};

QTEST_GUILESS_MAIN(TestFakeServiceWebApp)
#include "tst_fakeservice_webapp.moc"
