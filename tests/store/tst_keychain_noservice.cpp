#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/BWMirroredSessionStore.h"
#include "Brindlewick/store/SharedSessionStore.h"
#include "platform/LibsecretStore.h"

#include <QTest>

using namespace platform;

// With no Secret Service to talk to, the secret store fails every operation
// without prompting or falling back to a file, and the application's store
// keeps the session in memory while it reports that the keyring did not.
class TestKeychainNoService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bw-no-bus"); }

    void operationsFailAndMemoryKeepsTheSession()
    {
        LibsecretStore backend;
        auto keychain = std::make_shared<BWKeychain>(QStringLiteral("svc"), QStringLiteral("session"),
                                                     QStringLiteral("group"), backend);
        QVERIFY(!keychain->load());
        try {
            BWSession probe;
            probe.accessToken = QStringLiteral("x");
            keychain->save(probe);
            QFAIL("save must fail without a secret service");
        } catch (const BWKeychainError& error) {
            QCOMPARE(error.status, SecretStatus::notAvailable);
        }

        const auto store = makeSessionStore(QStringLiteral("group"), keychain);
        BWSession session;
        session.accessToken = QStringLiteral("kept-in-memory");
        QVERIFY_THROWS_EXCEPTION(BWMirrorError, store->save(session));
        QCOMPARE(store->load()->accessToken, QStringLiteral("kept-in-memory"));
        store->clear();
        QVERIFY(!store->load());
    }
};

QTEST_GUILESS_MAIN(TestKeychainNoService)
#include "tst_keychain_noservice.moc"
