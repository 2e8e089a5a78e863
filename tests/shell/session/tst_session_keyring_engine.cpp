// The web session from end to end, as the application wires it: the fake web
// app in the real web engine, the sync the refresher attaches to that view,
// the shared session store mirrored into the Secret Service of the test
// session, and the REST client against the fake service. A sign-in in the page
// reaches the keyring and brings the user's day; a session the client renews
// reaches both the keyring and the page; a sign-out in the page empties the
// keyring and clears the day.

#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/shell/session/WebSessionBridge.h"
#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/BWSettingsKeys.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "platform/InfoDictionary.h"
#include "platform/LibsecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/WidgetCenter.h"
#include "support/TestSandbox.h"
#include "tools/fake-service/FakeService.h"
#include "tools/fake-service/Fixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace platform;

class TestSessionKeyringEngine : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    QString m_group;
    LibsecretStore m_secrets;

    // The session item as another process (the widget extension) reads it.
    std::optional<BWSession> inKeyring()
    {
        return BWKeychain(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                          m_secrets)
            .load();
    }

    static QJsonValue eval(QWebEnginePage& page, const QString& expression)
    {
        std::optional<QVariant> result;
        page.runJavaScript(QStringLiteral("JSON.stringify({v: (%1)})").arg(expression),
                           [&](const QVariant& v) { result = v; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return QJsonValue::Undefined;
        return QJsonDocument::fromJson(result->toString().toUtf8()).object().value(QStringLiteral("v"));
    }

    // The access token the web app keeps in its storage; empty when signed out.
    static QString pageToken(QWebEnginePage& page)
    {
        const QString text = eval(page, QStringLiteral("localStorage.getItem('bw.auth.state.v1')")).toString();
        return QJsonDocument::fromJson(text.toUtf8())
            .object()
            .value(QStringLiteral("session"))
            .toObject()
            .value(QStringLiteral("access_token"))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BW_TEST_SANDBOX_HOME"))
            QSKIP("needs the private keyring that scripts/test starts");
        // A group of its own keeps this run's item apart in the shared keyring.
        m_group = QStringLiteral("test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVariantMap info = InfoDictionary::builtIn();
        info.insert(InfoKey::keychainAccessGroup, m_group);
        InfoDictionary::setMainForTesting(info);
    }

    void signInRenewalAndSignOutReachTheKeyring()
    {
        bwfake::FakeService fake(*bwfake::Fixture::fromFile(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
        QVERIFY(fake.start());
        UserDefaults::standard().setValue(BWSettingsKey::appURL, fake.baseUrl().toString());
        publishSnapshot(placeholderSnapshot());
        QVERIFY(!inKeyring());

        QWebEngineView view;
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        view.load(fake.controlsUrl());
        QVERIFY(loaded.wait(30000));
        QTRY_VERIFY(eval(*view.page(), QStringLiteral("!!window.__fake")).toBool());

        SnapshotRefresher::Timing timing;
        timing.interval = std::chrono::hours(1);
        SnapshotRefresher refresher(Clock::system(),
                                    std::make_shared<WidgetCenter>(QDBusConnection(QStringLiteral("no-bus"))), timing);
        refresher.attach(webSessionBridgeFor(&view));
        QVERIFY(refresher.session());
        QVERIFY(!refresher.isRunning()); // nothing stored: no launch run

        // Sign-in in the web app: the session lands in the keyring, and the
        // new session's run brings the user's day.
        eval(*view.page(), QStringLiteral("(window.__fake.run('storage-signed-in'), 0)"));
        QTRY_VERIFY(!pageToken(*view.page()).isEmpty());
        const QString signedInToken = pageToken(*view.page());
        refresher.session()->syncNow();
        QTRY_VERIFY(inKeyring());
        QCOMPARE(inKeyring()->accessToken, signedInToken);
        QCOMPARE(inKeyring()->userID, std::optional(QStringLiteral("usr_4b7e1f20")));
        QTRY_COMPARE_WITH_TIMEOUT(currentSnapshot().userFirstName, std::optional(QStringLiteral("Jonas")), 20000);

        // The service's clock passes the access token's end: the client is
        // refused, renews with the refresh token and hands the new session on.
        fake.setNow(Clock::system()->now().addingSeconds(2 * 3600));
        refresher.refreshNow(RefreshReason::request);
        QTRY_VERIFY_WITH_TIMEOUT(!refresher.isRunning(), 20000);
        QTRY_VERIFY(inKeyring() && inKeyring()->accessToken != signedInToken);
        const QString renewedToken = inKeyring()->accessToken;
        QTRY_COMPARE(pageToken(*view.page()), renewedToken);
        QTRY_COMPARE(inKeyring()->origin, BWSession::Origin::web);
        QCOMPARE(inKeyring()->accessToken, renewedToken);
        QCOMPARE(currentSnapshot().userFirstName, std::optional(QStringLiteral("Jonas")));

        // Sign-out in the web app: the keyring item goes, and the day with it.
        eval(*view.page(), QStringLiteral("(window.__fake.run('storage-signed-out'), 0)"));
        QTRY_VERIFY(pageToken(*view.page()).isEmpty());
        refresher.session()->syncNow();
        QTRY_VERIFY(!inKeyring());
        QTRY_COMPARE(currentSnapshot(), placeholderSnapshot());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSessionKeyringEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_session_keyring_engine.moc"
