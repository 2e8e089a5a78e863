/*
 * Checks BWKeychain, BWMirroredSessionStore and the choice made by makeSessionStore() without
 * touching a real keychain. ScriptedSecretStore sits below BWKeychain and plays the system's
 * secret service, with one item, scripted failures and a log of calls. FailingStore plays a whole
 * session store on either side of the mirrored one. Tests set up the failure first, run the store
 * operation, then compare the call log or counters and what load() still returns.
 */
#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "Brindlewick/store/BWMirroredSessionStore.h"
#include "Brindlewick/store/SharedSessionStore.h"
#include "platform/InfoDictionary.h"

#include <QTest>
#include <deque>

using namespace platform;

namespace {

// updatedAt is fixed, so two calls with the same token give equal sessions and tests can rebuild
// the expected value instead of keeping it.
BWSession makeSession(const QString& token)
{
    BWSession session;
    session.accessToken = token;
    session.refreshToken = QStringLiteral("r-") + token;
    session.userID = QStringLiteral("u");
    session.updatedAt = Instant::fromSecondsSince1970(1000);
    return session;
}

// A secret store that keeps one item and answers with scripted statuses
// when told to, recording every call.
class ScriptedSecretStore : public SecretStore {
public:
    std::optional<QByteArray> item;
    QString itemLabel;
    // Each call takes one status from the front of its own queue; once the queue is empty the call
    // acts on the item for real. A test that scripts one failure therefore affects one call.
    std::deque<int32_t> updateStatuses, addStatuses, removeStatuses;
    QStringList calls;
    QList<SecretQuery> queries;

    // Reading has no script: the result depends on item alone, and *data is left untouched when
    // there is none.
    int32_t copyData(const SecretQuery& query, QByteArray* data) override
    {
        record(QStringLiteral("copy"), query);
        if (!item)
            return SecretStatus::itemNotFound;
        *data = *item;
        return SecretStatus::success;
    }
    int32_t update(const SecretQuery& query, const QByteArray& data) override
    {
        record(QStringLiteral("update"), query);
        // A scripted status returns before item is touched, so even a scripted success would store
        // nothing.
        if (const auto scripted = next(updateStatuses))
            return *scripted;
        if (!item)
            return SecretStatus::itemNotFound;
        item = data;
        return SecretStatus::success;
    }
    int32_t add(const SecretQuery& query, const QString& label, const QByteArray& data) override
    {
        record(QStringLiteral("add"), query);
        if (const auto scripted = next(addStatuses))
            return *scripted;
        // Refusing a second add is what forces a caller to update or remove first.
        if (item)
            return SecretStatus::duplicateItem;
        item = data;
        itemLabel = label;
        return SecretStatus::success;
    }
    int32_t remove(const SecretQuery& query) override
    {
        record(QStringLiteral("remove"), query);
        if (const auto scripted = next(removeStatuses))
            return *scripted;
        if (!item)
            return SecretStatus::itemNotFound;
        item.reset();
        return SecretStatus::success;
    }

private:
    void record(const QString& call, const SecretQuery& query)
    {
        calls.append(call);
        queries.append(query);
    }
    static std::optional<int32_t> next(std::deque<int32_t>& queue)
    {
        if (queue.empty())
            return std::nullopt;
        const int32_t status = queue.front();
        queue.pop_front();
        return status;
    }
};

// A store whose save always fails and which counts its calls.
class FailingStore : public BWSessionStore {
public:
    std::optional<BWSession> stored;
    int saves = 0;
    int loads = 0;
    int clears = 0;
    bool failSaves = true;
    std::optional<BWSession> load() override
    {
        ++loads;
        return stored;
    }
    void save(const BWSession& session) override
    {
        // The count goes up before the throw, so failed attempts are counted while stored keeps
        // its old value.
        ++saves;
        if (failSaves)
            throw BWKeychainError(-1);
        stored = session;
    }
    void clear() override
    {
        ++clears;
        stored.reset();
    }
};

} // namespace

class TestSessionStores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // save() tries update first; with no item that gives itemNotFound, and only then does it add.
    // The label is set on this path alone, since update takes none.
    void keychainSaveWithoutItemAddsWithLabel()
    {
        ScriptedSecretStore backend;
        BWKeychain keychain(QStringLiteral("svc"), QStringLiteral("acct"), QStringLiteral("group"), backend);
        keychain.save(makeSession(QStringLiteral("one")));
        QCOMPARE(backend.calls, (QStringList{"update", "add"}));
        QCOMPARE(backend.itemLabel, QStringLiteral("Brindlewick session"));
        for (const SecretQuery& query : backend.queries) {
            QCOMPARE(query.service, QStringLiteral("svc"));
            QCOMPARE(query.account, QStringLiteral("acct"));
            QCOMPARE(query.accessGroup, std::optional<QString>(QStringLiteral("group")));
        }
        QCOMPARE(keychain.load(), std::optional(makeSession(QStringLiteral("one"))));
    }

    void keychainSaveOverExistingItemUpdates()
    {
        ScriptedSecretStore backend;
        BWKeychain keychain(QStringLiteral("svc"), QStringLiteral("acct"), std::nullopt, backend);
        keychain.save(makeSession(QStringLiteral("one")));
        // Drops the first save's update and add, so the list below shows the second save alone.
        backend.calls.clear();
        keychain.save(makeSession(QStringLiteral("two")));
        QCOMPARE(backend.calls, (QStringList{"update"}));
        QCOMPARE(keychain.load()->accessToken, QStringLiteral("two"));
    }

    // The scripted failure uses up the one update status, then remove and add act for real. The
    // remove in between is needed: item "one" is still there, and a plain add would return
    // duplicateItem.
    void keychainFailedUpdateDeletesThenAdds()
    {
        ScriptedSecretStore backend;
        BWKeychain keychain(QStringLiteral("svc"), QStringLiteral("acct"), std::nullopt, backend);
        keychain.save(makeSession(QStringLiteral("one")));
        backend.calls.clear();
        backend.updateStatuses = {SecretStatus::failure};
        keychain.save(makeSession(QStringLiteral("two")));
        QCOMPARE(backend.calls, (QStringList{"update", "remove", "add"}));
        QCOMPARE(keychain.load()->accessToken, QStringLiteral("two"));
    }

    void keychainFailedAddRaisesTheAddStatus()
    {
        ScriptedSecretStore backend;
        BWKeychain keychain(QStringLiteral("svc"), QStringLiteral("acct"), std::nullopt, backend);
        keychain.save(makeSession(QStringLiteral("one")));
        backend.updateStatuses = {SecretStatus::failure};
        backend.addStatuses = {SecretStatus::interactionNotAllowed};
        try {
            keychain.save(makeSession(QStringLiteral("two")));
            QFAIL("save must fail");
        } catch (const BWKeychainError& error) {
            // The status comes from the last step, the add, not from the update that failed before
            // it.
            QCOMPARE(error.status, SecretStatus::interactionNotAllowed);
        }
        // The delete that preceded the failed add worked: nothing is stored.
        QVERIFY(!keychain.load());
    }

    // Bytes that do not parse count as no session, not as an error. The item still exists, though,
    // so save() ends at a successful update and needs no add.
    void keychainUnreadableDataLoadsNothingAndIsReplacedByUpdate()
    {
        ScriptedSecretStore backend;
        backend.item = QByteArray("{not a session");
        BWKeychain keychain(QStringLiteral("svc"), QStringLiteral("acct"), std::nullopt, backend);
        QVERIFY(!keychain.load());
        keychain.save(makeSession(QStringLiteral("fresh")));
        QCOMPARE(backend.calls.last(), QStringLiteral("update"));
        QCOMPARE(keychain.load()->accessToken, QStringLiteral("fresh"));
    }

    void keychainClearThenLoadGivesNothing()
    {
        ScriptedSecretStore backend;
        BWKeychain keychain(QStringLiteral("svc"), QStringLiteral("acct"), std::nullopt, backend);
        keychain.save(makeSession(QStringLiteral("one")));
        keychain.clear();
        QVERIFY(!keychain.load());
    }

    // One status is queued for each of the three calls save() may make, so no step can succeed.
    // Without the one for add, the empty store would accept the session.
    void keychainWithoutServiceFailsAndLoadsNothing()
    {
        ScriptedSecretStore backend;
        backend.updateStatuses = {SecretStatus::notAvailable};
        backend.removeStatuses = {SecretStatus::notAvailable};
        backend.addStatuses = {SecretStatus::notAvailable};
        BWKeychain keychain(QStringLiteral("svc"), QStringLiteral("acct"), std::nullopt, backend);
        QVERIFY_THROWS_EXCEPTION(BWKeychainError, keychain.save(makeSession(QStringLiteral("x"))));
    }

    // Memory starts empty, so the first load falls through to the mirror and copies what it finds
    // into memory. The second is answered from memory, which is why the mirror counts one load
    // after two calls.
    void mirroredLoadFillsPrimaryOnce()
    {
        auto memory = std::make_shared<BWMemorySessionStore>();
        auto mirror = std::make_shared<FailingStore>();
        mirror->stored = makeSession(QStringLiteral("from-mirror"));
        BWMirroredSessionStore store(memory, mirror);

        QCOMPARE(store.load()->accessToken, QStringLiteral("from-mirror"));
        QCOMPARE(memory->load()->accessToken, QStringLiteral("from-mirror"));
        QCOMPARE(store.load()->accessToken, QStringLiteral("from-mirror"));
        QCOMPARE(mirror->loads, 1);
    }

    // A mirror failure is thrown as BWMirrorError with the text of the original error, after the
    // primary has already saved. A caller that catches it must not take the session for lost.
    void mirroredSaveReportsAFailingMirrorAndKeepsTheSession()
    {
        auto memory = std::make_shared<BWMemorySessionStore>();
        auto mirror = std::make_shared<FailingStore>();
        BWMirroredSessionStore store(memory, mirror);
        try {
            store.save(makeSession(QStringLiteral("kept")));
            QFAIL("the mirror's failure must be reported");
        } catch (const BWMirrorError& error) {
            QCOMPARE(QByteArray(error.what()), QByteArray(BWKeychainError(-1).what()));
        }
        QCOMPARE(mirror->saves, 1);
        // mirror->stored is still empty, so this value can only come from memory.
        QCOMPARE(store.load()->accessToken, QStringLiteral("kept"));
    }

    // The primary is written first, and its own error passes through unchanged rather than as a
    // BWMirrorError. The mirror is then not tried, so it still holds the old session.
    void mirroredSaveWithFailingPrimaryLeavesMirror()
    {
        auto primary = std::make_shared<FailingStore>();
        auto mirror = std::make_shared<FailingStore>();
        mirror->failSaves = false;
        mirror->stored = makeSession(QStringLiteral("old"));
        BWMirroredSessionStore store(primary, mirror);
        QVERIFY_THROWS_EXCEPTION(BWKeychainError, store.save(makeSession(QStringLiteral("new"))));
        QCOMPARE(mirror->saves, 0);
        QCOMPARE(mirror->stored->accessToken, QStringLiteral("old"));
    }

    void mirroredClearClearsBoth()
    {
        auto memory = std::make_shared<BWMemorySessionStore>();
        auto mirror = std::make_shared<FailingStore>();
        mirror->failSaves = false;
        BWMirroredSessionStore store(memory, mirror);
        store.save(makeSession(QStringLiteral("x")));
        store.clear();
        // With memory empty, load() asks the mirror; had the mirror kept its copy, the session
        // would come back here.
        QVERIFY(!store.load());
        QCOMPARE(mirror->clears, 1);
    }

    void sharedStoreRule_data()
    {
        QTest::addColumn<QVariant>("group");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("group") << QVariant(QStringLiteral("Q7ZP2WLM4N.com.brindlewick.desktop.shared")) << true;
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        // QVariant would turn 42 into the text "42", so the rule has to look at the stored type.
        QTest::newRow("not text") << QVariant(42) << false;
    }

    void sharedStoreRule()
    {
        QFETCH(QVariant, group);
        QFETCH(bool, mirrored);
        QVariantMap info;
        // An invalid QVariant stands for a key that is missing altogether.
        if (group.isValid())
            info.insert(platform::InfoKey::keychainAccessGroup, group);
        InfoDictionary::setMainForTesting(info);
        auto keychain = std::make_shared<FailingStore>();
        keychain->failSaves = false;
        const auto store = makeSessionStore(keychainAccessGroup(), keychain);
        // The group has been read by now. The reset comes before the checks because a failing
        // QCOMPARE returns at once and would leave this row's dictionary to the next row.
        InfoDictionary::resetForTesting();

        store->save(makeSession(QStringLiteral("s")));
        QCOMPARE(keychain->saves, mirrored ? 1 : 0);
        QCOMPARE(dynamic_cast<BWMirroredSessionStore*>(store.get()) != nullptr, mirrored);
    }
};

QTEST_GUILESS_MAIN(TestSessionStores)
#include "tst_sessionstores.moc"
