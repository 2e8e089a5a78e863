// The user's locale as the C library names it, the language tags ICU gets,
// and counts shortened for narrow texts.
#include "platform/LocaleText.h"

#include <QTest>

using namespace platform;

class TestLocaleText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A glibc modifier names the script that Qt drops from the name.
    void posixNamesKeepTheirScript_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("tag");
        QTest::newRow("Serbian, Latin") << "sr_RS@latin" << QByteArray("sr-Latn-RS");
        QTest::newRow("Serbian, Latin, with a code set") << "sr_RS.UTF-8@latin" << QByteArray("sr-Latn-RS");
        // With neither a modifier nor a script in the name, the language's usual script is filled
        // in: Cyrillic for Serbian, Latin for Uzbek below.
        QTest::newRow("Serbian") << "sr_RS.UTF-8" << QByteArray("sr-Cyrl-RS");
        QTest::newRow("Uzbek, Cyrillic") << "uz_UZ@cyrillic" << QByteArray("uz-Cyrl-UZ");
        QTest::newRow("Uzbek") << "uz_UZ" << QByteArray("uz-Latn-UZ");
        // A modifier that names no script, such as the currency here, has no effect on the tag.
        QTest::newRow("another modifier") << "de_DE@euro" << QByteArray("de-Latn-DE");
        QTest::newRow("Qt's own spelling") << "sr_Latn_RS" << QByteArray("sr-Latn-RS");
    }

    void posixNamesKeepTheirScript()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, tag);
        QCOMPARE(LocaleText::languageTag(LocaleText::fromPosixName(name)), tag);
        // Characters 3 to 6 of the tag are the script: "sr-Latn-RS" gives "Latn". This relies on
        // each language in the table having two letters.
        QCOMPARE(QByteArray(LocaleText::icuLocale(LocaleText::fromPosixName(name)).getScript()), tag.mid(3, 4));
    }

    // The user's locale is named by $LC_ALL, else $LC_TIME, else $LANG.
    void userLocaleFollowsTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("tag");
        QTest::newRow("LANG") << QByteArray() << QByteArray() << QByteArray("sr_RS.UTF-8@latin")
                              << QByteArray("sr-Latn-RS");
        QTest::newRow("LC_TIME over LANG") << QByteArray() << QByteArray("sr_RS@latin") << QByteArray("en_US.UTF-8")
                                           << QByteArray("sr-Latn-RS");
        // The three variables name three different locales, so the tag shows which of them was
        // used.
        QTest::newRow("LC_ALL over both") << QByteArray("uz_UZ@cyrillic") << QByteArray("sr_RS@latin")
                                          << QByteArray("en_US.UTF-8") << QByteArray("uz-Cyrl-UZ");
    }

    void userLocaleFollowsTheEnvironment()
    {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, tag);
        const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_TIME"), qgetenv("LANG")};
        const auto setOrUnset = [](const char* name, const QByteArray& value) {
            // An empty value means unset, both for the table's rows and when the saved values are
            // put back.
            value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
        };
        setOrUnset("LC_ALL", all);
        setOrUnset("LC_TIME", time);
        setOrUnset("LANG", lang);
        // The locale is read while the row's environment is in place, and checked only after the
        // old one is back, since a failing check would return before restoring it.
        const QByteArray found = LocaleText::languageTag(LocaleText::user());
        setOrUnset("LC_ALL", saved[0]);
        setOrUnset("LC_TIME", saved[1]);
        setOrUnset("LANG", saved[2]);
        QCOMPARE(found, tag);
    }

    // Short counts stay as they are; long ones are shortened, rounded down,
    // without grouping.
    void countsAreAbbreviated_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << "en_US" << qint64(0) << "0";
        QTest::newRow("five digits") << "en_US" << qint64(99999) << "99999";
        // Shortening starts at six digits: 99999 in the row above is still written out in full.
        QTest::newRow("six digits") << "en_US" << qint64(100000) << "100K";
        // Rounding to the nearest would give 2M; a shortened count must not claim more than there
        // is.
        QTest::newRow("rounded down") << "en_US" << qint64(1999999) << "1.9M";
        QTest::newRow("a billion") << "en_US" << qint64(1000000000) << "1B";
        // This is 2^53 - 1. Trillions are the largest unit, so the number before the T grows to
        // four digits, without a separator.
        QTest::newRow("largest exact double") << "en_US" << qint64(9007199254740991) << "9007T";
        // Above 2^53 a double no longer holds each integer exactly, yet the leading digits must
        // still be right: 9223372036854775807 gives 9223372T.
        QTest::newRow("largest count") << "en_US" << std::numeric_limits<qint64>::max() << "9223372T";
        // German has a decimal comma and a no-break space before the unit, which keeps the two on
        // one line.
        QTest::newRow("German") << "de_DE" << qint64(1234567) << "1,2\u00A0Mio.";
        QTest::newRow("German, five digits") << "de_DE" << qint64(12345) << "12345";
    }

    void countsAreAbbreviated()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(LocaleText::abbreviatedCount(count, QLocale(locale)), text);
    }
};

QTEST_GUILESS_MAIN(TestLocaleText)
#include "tst_locale_text.moc"
