/*
 * Exercises the session keychain and its libsecret backend against a real Secret Service. Sessions
 * are saved and loaded through BWKeychain, while a separate libsecret search looks at the stored
 * items themselves, so that errors in the lookup cannot hide behind the same code. All tests share
 * one backend and one access group drawn at random for the run. Many of them also share service
 * and account, so each has to clear what it saved or later item counts would be wrong. The last
 * test searches the sandbox's files for the tokens in plain text.
 */
#include "Brindlewick/store/BWKeychain.h"
#include "platform/LibsecretStore.h"

#include <libsecret/secret.h>

#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QUuid>

using namespace platform;

using Attributes = QMap<QString, QString>;

namespace {

const QString demoAppURL = QStringLiteral("http://127.0.0.1:8787");

// The closure holds its own copy of the text, so it stays valid after the argument is gone.
std::function<QUrl()> appAt(const QString& url)
{
    return [url] { return QUrl(url); };
}

// The attributes and label of every item in the keyring with `service` and
// `accessGroup`, whatever else it carries, read past the store under test.
QList<std::pair<QString, Attributes>> itemsIn(const QString& service, const QString& accessGroup)
{
    // Created without destroy functions, so the table only borrows its keys and values. The two
    // byte arrays below must outlive the search.
    GHashTable* query = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray serviceText = service.toUtf8();
    const QByteArray groupText = accessGroup.toUtf8();
    g_hash_table_insert(query, const_cast<char*>("service"), const_cast<char*>(serviceText.constData()));
    g_hash_table_insert(query, const_cast<char*>("accessGroup"), const_cast<char*>(groupText.constData()));
    GError* error = nullptr;
    // A null schema matches items of any schema. SECRET_SEARCH_ALL is needed because the search
    // otherwise stops at a single match, which would hide duplicates.
    GList* items = secret_service_search_sync(nullptr, nullptr, query, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(query);
    // After an error the list is null, so the loop is skipped and the result is empty.
    if (error)
        g_error_free(error);
    QList<std::pair<QString, Attributes>> found;
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        Attributes attributes;
        // The caller owns a reference to this table and drops it once the strings are copied.
        GHashTable* table = secret_item_get_attributes(item);
        GHashTableIter iterator;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iterator, table);
        while (g_hash_table_iter_next(&iterator, &key, &value))
            attributes.insert(QString::fromUtf8(static_cast<const char*>(key)),
                              QString::fromUtf8(static_cast<const char*>(value)));
        g_hash_table_unref(table);
        // A newly allocated string, released with g_free() after its text has been copied.
        gchar* label = secret_item_get_label(item);
        found.append({QString::fromUtf8(label), attributes});
        g_free(label);
    }
    // Frees the list nodes and also drops the reference held on each item.
    g_list_free_full(items, g_object_unref);
    return found;
}

} // namespace

// Runs against the Secret Service of the test session (scripts/test starts a
// private D-Bus session with its own unlocked keyring).
class TestKeychainSecretService : public QObject {
    Q_OBJECT

    LibsecretStore m_backend;
    // Filled in by initTestCase(), so it must not be used before that has run.
    QString m_group;

    // Equal tags give equal sessions within a run, so a test can rebuild the expected value
    // instead of keeping it. Tag "one" yields the access token "access-one-" followed by the
    // group. The times end in .5 and .25, which binary fractions hold exactly, so a round trip can
    // be compared for equality.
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
        // Skipping here skips the whole class, so nothing is written to a keyring that
        // scripts/test did not start.
        if (qEnvironmentVariableIsEmpty("BW_TEST_SANDBOX_HOME"))
            QSKIP("needs the private keyring that scripts/test starts");
        // A group per run keeps runs apart in one keyring.
        m_group = QStringLiteral("test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void saveLoadOverwriteClear()
    {
        BWKeychain keychain(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                            m_backend);
        // Holds because the access group is new in this run.
        QVERIFY(!keychain.load());

        keychain.save(makeSession(QStringLiteral("one")));
        QCOMPARE(keychain.load(), std::optional(makeSession(QStringLiteral("one"))));

        // The second save must replace the item. The load that follows would otherwise still
        // return "one".
        keychain.save(makeSession(QStringLiteral("two")));
        QCOMPARE(keychain.load(), std::optional(makeSession(QStringLiteral("two"))));

        // A second object over the same item sees it, as the widget extension does.
        BWKeychain other(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                         m_backend);
        QCOMPARE(other.load()->accessToken, makeSession(QStringLiteral("two")).accessToken);

        keychain.clear();
        QVERIFY(!keychain.load());
        // The second object keeps no copy of its own: once the item is gone, it finds nothing
        // either.
        QVERIFY(!other.load());
    }

    // An item that holds a token no request could carry reads as no session.
    void anItemWithATokenThatIsNotWellFormedLoadsNothing()
    {
        BWKeychain keychain(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                            m_backend);
        // In a raw string the backslashes reach the JSON as written, and its parser turns them
        // into a real carriage return and line feed inside the token.
        const QByteArray item(R"({"accessToken":"tok\r\nX-Injected: 1","updatedAt":5,"origin":"web"})");
        // Written through the backend, since the point is what load() does with an item that
        // save() did not produce.
        QCOMPARE(m_backend.add({keychain.service, keychain.account, m_group}, QStringLiteral("Brindlewick session"), item),
                 SecretStatus::success);
        QVERIFY(!keychain.load());
        // The item still exists although it reads as no session, and later tests count the items
        // of this service and group.
        keychain.clear();
    }

    // Service and account are the same for both objects, so the group alone must keep them apart.
    void accessGroupsAreSeparate()
    {
        BWKeychain mine(QStringLiteral("svc.groups"), QStringLiteral("session"), m_group, m_backend);
        BWKeychain theirs(QStringLiteral("svc.groups"), QStringLiteral("session"), m_group + QStringLiteral(".other"),
                          m_backend);
        mine.save(makeSession(QStringLiteral("mine")));
        QVERIFY(!theirs.load());
        mine.clear();
    }

    // A session with another web app (the local demo's, on the user's own
    // keyring) and one with the built-in service never answer for each
    // other, and saving or clearing one leaves the other as it was.
    void sessionsWithOtherWebAppsAreKeptApart_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("same");
        const QString builtIn = builtInAppURL().toString();
        QTest::newRow("built-in, read for another app") << builtIn << demoAppURL << false;
        QTest::newRow("another app, read for the built-in") << demoAppURL << builtIn << false;
        // Both run on the same host and differ just in the port, 8787 against 8788, which is
        // enough to make them different apps.
        QTest::newRow("two other apps") << demoAppURL << QStringLiteral("http://127.0.0.1:8788") << false;
        // The path plays no part in telling apps apart, so both addresses lead to the same item.
        QTest::newRow("built-in, another path") << builtIn << builtIn + QStringLiteral("/inbox") << true;
        QTest::newRow("another app, another path") << demoAppURL + QStringLiteral("/")
                                                    << demoAppURL + QStringLiteral("/tasks?view=today") << true;
    }

    void sessionsWithOtherWebAppsAreKeptApart()
    {
        QFETCH(QString, writer);
        QFETCH(QString, reader);
        QFETCH(bool, same);
        const QString service = QStringLiteral("com.brindlewick.desktop.session");
        // The two objects differ only in the app address they are given, so any separation comes
        // from that.
        BWKeychain written(service, QStringLiteral("session"), m_group, m_backend, appAt(writer));
        BWKeychain read(service, QStringLiteral("session"), m_group, m_backend, appAt(reader));
        const BWSession session = makeSession(QStringLiteral("written"));
        written.save(session);
        QCOMPARE(read.load().has_value(), same);
        // Where the apps differ, the reader saves and then clears its own session, and the
        // writer's must survive both steps. Where they are the same, the two share one item and
        // this would overwrite it.
        if (!same) {
            read.save(makeSession(QStringLiteral("read")));
            QCOMPARE(written.load(), std::optional(session));
            read.clear();
            QCOMPARE(written.load(), std::optional(session));
        }
        written.clear();
        QVERIFY(!written.load());
        // The search ignores the app address, so it would also find an item left behind under the
        // other app.
        QVERIFY(itemsIn(service, m_group).isEmpty());
    }

    // The built-in service's item keeps the attributes and label it has
    // always had, so that sessions stored before are still found; another
    // web app's item adds that app's origin.
    void itemsCarryTheAppURLOnlyForOtherWebApps_data()
    {
        // An empty "carried" means that the item must have no appURL attribute.
        QTest::addColumn<QString>("appURL");
        QTest::addColumn<QString>("carried");
        QTest::newRow("built-in") << builtInAppURL().toString() << QString();
        QTest::newRow("built-in, another path") << builtInAppURL().toString() + QStringLiteral("/tasks") << QString();
        QTest::newRow("local demo") << demoAppURL + QStringLiteral("/inbox?x=1#top") << demoAppURL;
        QTest::newRow("another https app") << QStringLiteral("https://staging.example.com:8443/")
                                           << QStringLiteral("https://staging.example.com:8443");
    }

    void itemsCarryTheAppURLOnlyForOtherWebApps()
    {
        QFETCH(QString, appURL);
        QFETCH(QString, carried);
        const QString service = QStringLiteral("com.brindlewick.desktop.session");
        BWKeychain keychain(service, QStringLiteral("session"), m_group, m_backend, appAt(appURL));
        keychain.save(makeSession(QStringLiteral("attributes")));

        // The full set, including the schema name that libsecret stores as an attribute. The
        // comparison is for equality, so an extra attribute fails as surely as a missing one.
        Attributes expected{{QStringLiteral("service"), service},
                            {QStringLiteral("account"), QStringLiteral("session")},
                            {QStringLiteral("accessGroup"), m_group},
                            {QStringLiteral("xdg:schema"), QStringLiteral("com.brindlewick.desktop.GenericPassword")}};
        if (!carried.isEmpty())
            expected.insert(QStringLiteral("appURL"), carried);
        const auto items = itemsIn(service, m_group);
        // Cleared before the comparisons, since a failed one returns early and would leave the
        // item for the following rows.
        keychain.clear();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().first, QStringLiteral("Brindlewick session"));
        QCOMPARE(items.first().second, expected);
    }

    // Walks one raw item through its life at the backend, where each misuse has a status of its
    // own. Saving a session over an old one depends on add and update being told apart in this
    // way.
    void addRefusesDuplicateAndUpdateNeedsItem()
    {
        const SecretQuery query{QStringLiteral("svc.raw"), QStringLiteral("acct"), m_group};
        QCOMPARE(m_backend.update(query, "x"), SecretStatus::itemNotFound);
        QCOMPARE(m_backend.add(query, QStringLiteral("label"), "one"), SecretStatus::success);
        QCOMPARE(m_backend.add(query, QStringLiteral("label"), "two"), SecretStatus::duplicateItem);
        QByteArray data;
        QCOMPARE(m_backend.copyData(query, &data), SecretStatus::success);
        // The refused second add must leave the first value untouched.
        QCOMPARE(data, QByteArray("one"));
        QCOMPARE(m_backend.remove(query), SecretStatus::success);
        QCOMPARE(m_backend.remove(query), SecretStatus::itemNotFound);
    }

    // The tokens contain the run's random group, so a match in a file can only come from this run.
    void noTokenReachesAFileInTheClear()
    {
        BWKeychain keychain(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), m_group,
                            m_backend);
        const BWSession session = makeSession(QStringLiteral("secret"));
        keychain.save(session);
        QCOMPARE(keychain.load()->accessToken, session.accessToken);

        int filesRead = 0;
        // Hidden is needed to enter dot directories, where keyrings and settings usually live.
        QDirIterator files(qEnvironmentVariable("BW_TEST_SANDBOX_HOME"), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // Entries that cannot be opened for reading, such as sockets, are passed over and not
            // counted.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++filesRead;
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains(session.accessToken.toUtf8()), qPrintable(file.fileName()));
            QVERIFY2(!bytes.contains(session.refreshToken->toUtf8()), qPrintable(file.fileName()));
        }
        // Without this, a wrong or empty directory would let the test pass with nothing searched.
        QVERIFY(filesRead > 0); // the keyring's own file at least
        // Cleared only after the search, so the session is still stored while the files are read.
        keychain.clear();
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretService)
#include "tst_keychain_secretservice.moc"
