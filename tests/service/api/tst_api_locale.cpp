// Number reading and rendering must not depend on the process locale: here
// the C library and Qt both use German, where the decimal separator is ",".

#include "ProbeRecords.h"

#include <QLocale>
#include <QTest>
#include <clocale>
#include <cstdlib>

// Qt Test runs initTestCase() before the data-driven tests, so the decoding and rendering below
// happen with German settings in force.
class TestAPILocale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // setlocale() returns null when the locale is not installed. QSKIP here skips the whole
        // class, so such a machine reports a skip and not a false pass.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("the de_DE.UTF-8 locale is not installed (scripts/setup generates it)");
        // Qt keeps its own default locale, which setlocale() does not change, so both have to be
        // switched.
        QLocale::setDefault(QLocale(QLocale::German));
        // Make sure the locale really is in force, or this test proves nothing.
        QCOMPARE(std::strtod("1,5", nullptr), 1.5);
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    }

    void lossyInt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");

        // Numbers in text lose their fraction toward zero: "1.5" gives 1, "-2.5e1" is -25, and
        // hexadecimal "0x1.8p1" is 1.5 times 2, so 3. A text that does not read as a number shows
        // as "?".
        QTest::newRow("text 1.5") << QByteArray(R"("1.5")") << "1";
        QTest::newRow("text 2.5") << QByteArray(R"("2.5")") << "2";
        QTest::newRow("text -2.5e1") << QByteArray(R"("-2.5e1")") << "-25";
        QTest::newRow("text 0x1.8p1") << QByteArray(R"("0x1.8p1")") << "3";
        QTest::newRow("text 1,5 does not read") << QByteArray(R"("1,5")") << "?";
        // German uses "." to group thousands, so a reader that followed the locale could give 1000
        // here.
        QTest::newRow("text 1.000 is one") << QByteArray(R"("1.000")") << "1";
        QTest::newRow("number 2.5") << QByteArray("2.5") << "2";
    }

    void lossyInt()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const std::optional<IntProbe> probe = decodeProbe<IntProbe>(json);
        QVERIFY(probe);
        QCOMPARE(describe(probe->value), expected);
    }

    void lossyString_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");

        QTest::newRow("1.5") << QByteArray("1.5") << "\"1.5\"";
        QTest::newRow("2.5") << QByteArray("2.5") << "\"2.5\"";
        // German rendering would put a comma before the 25 and might group the digits.
        QTest::newRow("no group separators") << QByteArray("1234567.25") << "\"1234567.25\"";
        QTest::newRow("integer") << QByteArray("1234567") << "\"1234567\"";
        QTest::newRow("exponent form") << QByteArray("1e21") << "\"1e+21\"";
        QTest::newRow("-0.001") << QByteArray("-0.001") << "\"-0.001\"";
    }

    void lossyString()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const std::optional<StringProbe> probe = decodeProbe<StringProbe>(json);
        // Stops the test before an empty optional is dereferenced.
        QVERIFY(probe);
        QCOMPARE(describe(probe->value), expected);
    }
};

QTEST_GUILESS_MAIN(TestAPILocale)
#include "tst_api_locale.moc"
