#include "Brindlewick/store/BWKeychain.h"
#include "platform/LibsecretStore.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QUuid>

using namespace platform;

// Runs against the Secret Service of the test session (scripts/test starts a
// private D-Bus session with its own unlocked keyring).
class TestKeychainSecretService : public QObject {
    Q_OBJECT

    LibsecretStore m_backend;
    QString m_group;

    BWSession makeSession(const QString& tag) const
    {
        BWSession session;
        session.accessToken = QStringLiteral("access-") + tag + QStringLiteral("-") + m_group;
        session.refreshToken = QStringLiteral("refresh-") + tag + QStringLiteral("-") + m_group;
        session.expiresAt = Instant::fromSecondsSince1970(1765900000.5);
        session.userID = QStringLiteral("user-7");
        session.updatedAt = Instant::fromSecondsSince1970(1765890000.25);
        session.origin = BWSession::Origin::web;
        return session;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BW_TEST_SANDBOX_HOME"))
            QSKIP("needs the private keyring that scripts/test starts");
        // A group per run keeps runs apart in one keyring.
        m_group = QStringLiteral("test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void saveLoadOverwriteClear()
    {
        BWKeychain keychain(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                            m_backend);
        QVERIFY(!keychain.load());

        keychain.save(makeSession(QStringLiteral("one")));
        QCOMPARE(keychain.load(), std::optional(makeSession(QStringLiteral("one"))));

        keychain.save(makeSession(QStringLiteral("two")));
        QCOMPARE(keychain.load(), std::optional(makeSession(QStringLiteral("two"))));

        // A second object over the same item sees it, as the widget extension does.
        BWKeychain other(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                         m_backend);
        QCOMPARE(other.load()->accessToken, makeSession(QStringLiteral("two")).accessToken);

        keychain.clear();
        QVERIFY(!keychain.load());
        QVERIFY(!other.load());
    }

    // An item that holds a token no request could carry reads as no session.
    void anItemWithATokenThatIsNotWellFormedLoadsNothing()
    {
        BWKeychain keychain(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                            m_backend);
        const QByteArray item(R"({"accessToken":"tok\r\nX-Injected: 1","updatedAt":5,"origin":"web"})");
        QCOMPARE(m_backend.add({keychain.service, keychain.account, m_group}, QStringLiteral("Brindlewick session"), item),
                 SecretStatus::success);
        QVERIFY(!keychain.load());
        keychain.clear();
    }

    void accessGroupsAreSeparate()
    {
        BWKeychain mine(QStringLiteral("svc.groups"), QStringLiteral("session"), m_group, m_backend);
        BWKeychain theirs(QStringLiteral("svc.groups"), QStringLiteral("session"), m_group + QStringLiteral(".other"),
                          m_backend);
        mine.save(makeSession(QStringLiteral("mine")));
        QVERIFY(!theirs.load());
        mine.clear();
    }

    void addRefusesDuplicateAndUpdateNeedsItem()
    {
        const SecretQuery query{QStringLiteral("svc.raw"), QStringLiteral("acct"), m_group};
        QCOMPARE(m_backend.update(query, "x"), SecretStatus::itemNotFound);
        QCOMPARE(m_backend.add(query, QStringLiteral("label"), "one"), SecretStatus::success);
        QCOMPARE(m_backend.add(query, QStringLiteral("label"), "two"), SecretStatus::duplicateItem);
        QByteArray data;
        QCOMPARE(m_backend.copyData(query, &data), SecretStatus::success);
        QCOMPARE(data, QByteArray("one"));
        QCOMPARE(m_backend.remove(query), SecretStatus::success);
        QCOMPARE(m_backend.remove(query), SecretStatus::itemNotFound);
    }

    void noTokenReachesAFileInTheClear()
    {
        BWKeychain keychain(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                            m_backend);
        const BWSession session = makeSession(QStringLiteral("secret"));
        keychain.save(session);
        QCOMPARE(keychain.load()->accessToken, session.accessToken);

        int filesRead = 0;
        QDirIterator files(qEnvironmentVariable("BW_TEST_SANDBOX_HOME"), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++filesRead;
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains(session.accessToken.toUtf8()), qPrintable(file.fileName()));
            QVERIFY2(!bytes.contains(session.refreshToken->toUtf8()), qPrintable(file.fileName()));
        }
        QVERIFY(filesRead > 0); // the keyring's own file at least
        keychain.clear();
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretService)
#include "tst_keychain_secretservice.moc"
