// The whole sync in the real web engine on the fake web app: a sign-in in
// the page reaches the store, a renewed session reaches the page's storage,
// and a sign-out in the page empties the store.

#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/shell/session/WebSessionSync.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "platform/UserDefaults.h"
#include "support/Outcome.h"
#include "support/TestSandbox.h"
#include "tools/fake-service/FakeService.h"
#include "tools/fake-service/Fixture.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

// Each test runs against a fresh fake service, browser profile and page made in init(). Storage is
// read through JavaScript in the page itself, so the assertions see what the web app would see and
// not a copy kept by the sync.
class TestWebSessionSyncEngine : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::unique_ptr<bwfake::FakeService> m_fake;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;

    // The value is wrapped in an object and returned as JSON text, so strings, numbers, booleans
    // and null all come back through one path. The argument must be a JavaScript expression, not a
    // statement. runJavaScript answers later through its callback, so the event loop is spun for
    // up to ten seconds; a timeout yields Undefined.
    QJsonValue eval(const QString& expression)
    {
        std::optional<QVariant> result;
        m_page->runJavaScript(QStringLiteral("JSON.stringify({v: (%1)})").arg(expression),
                              [&](const QVariant& v) { result = v; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return QJsonValue::Undefined;
        return QJsonDocument::fromJson(result->toString().toUtf8()).object().value(QStringLiteral("v"));
    }

    // An absent key reads as null, which becomes empty text and then an empty object. Callers can
    // therefore test isEmpty() for "nobody signed in".
    QJsonObject stored()
    {
        return QJsonDocument::fromJson(
                   eval(QStringLiteral("localStorage.getItem('bw.auth.state.v1')")).toString().toUtf8())
            .object();
    }

private Q_SLOTS:
    void init()
    {
        m_fake =
            std::make_unique<bwfake::FakeService>(*bwfake::Fixture::fromFile(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
        QVERIFY(m_fake->start());
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), m_fake->baseUrl().toString());
        m_profile = std::make_unique<QWebEngineProfile>();
        m_page = std::make_unique<QWebEnginePage>(m_profile.get());
        // The spy is attached before load() so that a quick finish is not missed.
        QSignalSpy finished(m_page.get(), &QWebEnginePage::loadFinished);
        m_page->load(m_fake->controlsUrl());
        QVERIFY(finished.wait(30000));
        // The end of loading does not prove that the page's script has installed its controls, so
        // this polls for them. The double negation turns the object into a plain boolean, since
        // toBool() on an object would be false.
        QTRY_VERIFY(eval(QStringLiteral("!!window.__fake")).toBool());
    }

    void cleanup()
    {
        // A page has to be destroyed before the profile it uses. The service goes last, so it is
        // still up while the page shuts down.
        m_page.reset();
        m_profile.reset();
        m_fake.reset();
    }

    void signInRenewalAndSignOutTravel()
    {
        auto store = std::make_shared<BWMemorySessionStore>();
        auto* page = new WebEngineSessionPage(m_page.get());
        WebSessionSync::Options options;
        // The subscription hook does nothing here, so the test asks for each pull itself with
        // syncNow().
        options.subscribeToMessages = [](auto) {};
        WebSessionSync sync(page, store, options);
        QList<std::optional<BWSession>> changes;
        sync.onSessionChange = [&](std::optional<BWSession> s) { changes.append(std::move(s)); };
        sync.start();

        // Sign-in in the web app.
        eval(QStringLiteral("(window.__fake.run('storage-signed-in'), 0)"));
        // The comma expression above discards whatever the control returned; the sign-in has taken
        // effect once storage is no longer empty.
        QTRY_VERIFY(!stored().isEmpty());
        const QString pageToken = stored().value("session").toObject().value("access_token").toString();
        auto outcome = sync.syncNow();
        QTRY_VERIFY(outcome->isFinished());
        QVERIFY(store->load());
        QCOMPARE(store->load()->accessToken, pageToken);
        QCOMPARE(store->load()->userID, std::optional<QString>(QStringLiteral("usr_4b7e1f20")));
        QVERIFY(store->load()->expiresAt);
        // One sign-in gives exactly one notification.
        QCOMPARE(changes.size(), 1);

        // A session the client renewed reaches the page and is confirmed.
        BWSession renewed = *store->load();
        renewed.accessToken = QStringLiteral("renewed-access");
        renewed.refreshToken = QStringLiteral("renewed-refresh");
        // The native origin marks a session the web app has not confirmed yet. The wait below ends
        // when the sync has set it back to web, and only then is the page's storage compared.
        renewed.origin = BWSession::Origin::native;
        store->save(renewed);
        sync.pushToWeb(renewed);
        QTRY_COMPARE(store->load()->origin, BWSession::Origin::web);
        QCOMPARE(stored().value("session").toObject().value("access_token").toString(),
                 QStringLiteral("renewed-access"));
        QCOMPARE(stored().value("session").toObject().value("refresh_token").toString(),
                 QStringLiteral("renewed-refresh"));

        // Sign-out in the web app.
        eval(QStringLiteral("(window.__fake.run('storage-signed-out'), 0)"));
        outcome = sync.syncNow();
        QTRY_VERIFY(outcome->isFinished());
        QVERIFY(!store->load());
        // The count goes from 1 to 2: the sign-out added one, and the pushed renewal added none.
        QCOMPARE(changes.size(), 2);
        QVERIFY(!changes.last());
    }

    // A session the page stored with a line break in its token (a broken
    // web app or a script in its origin): the sync keeps it out of the store,
    // and no request to the service carries a header line of its making.
    void aTokenWithALineBreakNeverReachesTheService()
    {
        auto store = std::make_shared<BWMemorySessionStore>();
        auto* page = new WebEngineSessionPage(m_page.get());
        WebSessionSync::Options options;
        options.subscribeToMessages = [](auto) {};
        WebSessionSync sync(page, store, options);
        sync.start();
        // The doubled backslashes leave \r\n for JavaScript to read, so the token holds a real
        // carriage return and line feed. The check that follows proves they survived storage,
        // without which the rest of the test would show nothing.
        eval(QStringLiteral("(localStorage.setItem('bw.auth.state.v1', JSON.stringify({"
                            "session: {access_token: 'tok\\r\\nX-Injected: 1', refresh_token: 'rt_1'},"
                            "user: {id: 'usr_4b7e1f20'}, updated_at: Date.now()})), 0)"));
        QCOMPARE(stored().value("session").toObject().value("access_token").toString(),
                 QStringLiteral("tok\r\nX-Injected: 1"));
        const auto synced = sync.syncNow();
        QTRY_VERIFY(synced->isFinished());

        // Page traffic so far is dropped, so the loop below sees requests recorded from here on.
        m_fake->clearRequests();
        auto client = std::make_shared<BrindlewickAPI>(m_fake->apiUrl(), makeURLSession(), store, std::nullopt);
        const Outcome outcome = run(client->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        for (const auto& request : m_fake->requests())
            QVERIFY2(!request.hasHeader("X-Injected"), request.target.constData());
        QVERIFY(!store->load());
        // With no session in the store, the call ends as signed out.
        QVERIFY2(outcome.isError(BWDataError::signedOut()), qPrintable(outcome.describe()));
    }
};

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has to be set before the
    // application object exists. That is why main is written out here.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebSessionSyncEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_session_sync_engine.moc"
