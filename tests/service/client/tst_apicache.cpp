/*
 * Checks when a cache of service answers reports a hit and when it must miss. Lookups return a hit
 * flag beside an optional value, so a stored "nothing" can be told from nothing stored. The
 * current time and the lifetime are passed in with each lookup, which lets the tests cover expiry
 * without waiting.
 */
#include "Brindlewick/service/client/BWAPICache.h"

#include <QTest>

using platform::Instant;

class TestAPICache : public QObject {
    Q_OBJECT

    static Instant at(double seconds) { return Instant::fromSecondsSince1970(seconds); }

private Q_SLOTS:
    void overnightHitRule_data()
    {
        QTest::addColumn<double>("since");
        QTest::addColumn<double>("now");
        QTest::addColumn<bool>("hit");
        // Stored for the window starting at 1000, fetched at 2000; lifetime 900.
        QTest::newRow("899.9 s old") << 1000.0 << 2899.9 << true;
        // The lifetime is exclusive: 2900 - 2000 is 900, which is no longer less than 900, while
        // 899.9 still hits.
        QTest::newRow("exactly 900 s old") << 1000.0 << 2900.0 << false;
        // Only 1 second old, but asked for the window a day earlier, so the start of the window
        // has to match too.
        QTest::newRow("other window, young") << 1000.0 - 86400 << 2001.0 << false;
        // The age is 1500 - 2000 = -500, which is below the lifetime, so an entry from the future
        // counts as fresh.
        QTest::newRow("clock went back") << 1000.0 << 1500.0 << true;
    }

    void overnightHitRule()
    {
        QFETCH(double, since);
        QFETCH(double, now);
        QFETCH(bool, hit);
        BWAPICache cache;
        cache.storeOvernight(at(1000), at(2000), BWAPICache::Overnight{3, QStringLiteral("Voice")});
        const auto lookup = cache.cachedOvernight(at(since), at(now), 900);
        QCOMPARE(lookup.hit, hit);
        if (hit)
            QCOMPARE(lookup.value, std::optional(BWAPICache::Overnight{3, QStringLiteral("Voice")}));
    }

    void emptyValuesAreHits()
    {
        BWAPICache cache;
        // An empty answer is stored like any other, so that asking again does not look like a
        // miss.
        cache.storeOvernight(at(0), at(0), std::nullopt);
        const auto overnight = cache.cachedOvernight(at(0), at(1), 900);
        QVERIFY(overnight.hit && !overnight.value);
        cache.storePrep(QStringLiteral("e"), std::nullopt);
        const auto prep = cache.cachedPrep(QStringLiteral("e"));
        QVERIFY(prep.hit && !prep.value);
        QVERIFY(!cache.cachedPrep(QStringLiteral("other")).hit);
    }

    void firstNameIsTiedToItsUser_data()
    {
        QTest::addColumn<QVariant>("storedFor");
        QTest::addColumn<QVariant>("askedFor");
        QTest::addColumn<bool>("hit");
        QTest::newRow("same user") << QVariant("u1") << QVariant("u1") << true;
        QTest::newRow("other user") << QVariant("u1") << QVariant("u2") << false;
        // Having no user is an identity of its own: it matches only a name stored for no user and
        // does not act as a wildcard.
        QTest::newRow("stored for a user, asked for none") << QVariant("u1") << QVariant() << false;
        QTest::newRow("stored for none, asked for none") << QVariant() << QVariant() << true;
        QTest::newRow("stored for none, asked for a user") << QVariant() << QVariant("u1") << false;
    }

    void firstNameIsTiedToItsUser()
    {
        QFETCH(QVariant, storedFor);
        QFETCH(QVariant, askedFor);
        QFETCH(bool, hit);
        // An invalid QVariant stands for no user, since a table column cannot leave out a QString
        // and an empty one would be a user id.
        const auto user = [](const QVariant& v) { return v.isValid() ? std::optional(v.toString()) : std::nullopt; };
        BWAPICache cache;
        cache.storeFirstName(user(storedFor), at(0), QStringLiteral("Ada"));
        QCOMPARE(cache.cachedFirstName(user(askedFor), at(10), 21600).hit, hit);
        // The right user still misses once the age equals the lifetime: 21600 - 0 is not below
        // 21600.
        QVERIFY(!cache.cachedFirstName(user(storedFor), at(21600), 21600).hit);
    }

    void prepsStartOverPastFifty()
    {
        BWAPICache cache;
        // Fifty-one entries fit because the size is judged when the next one is stored. That
        // store, for "3", drops the old entries, so "0" is gone and "3" holds its new value.
        for (int i = 0; i < 51; ++i)
            cache.storePrep(QString::number(i), BWAPICache::Prep{std::nullopt, i});
        QVERIFY(cache.cachedPrep(QStringLiteral("0")).hit);
        cache.storePrep(QStringLiteral("3"), BWAPICache::Prep{QStringLiteral("Hi"), 1});
        QVERIFY(!cache.cachedPrep(QStringLiteral("0")).hit);
        QCOMPARE(cache.cachedPrep(QStringLiteral("3")).value, std::optional(BWAPICache::Prep{QStringLiteral("Hi"), 1}));
    }
};

QTEST_GUILESS_MAIN(TestAPICache)
#include "tst_apicache.moc"
