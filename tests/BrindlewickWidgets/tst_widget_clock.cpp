/*
 * Checks how instants and tasks are written out for a given zone and locale, and what colours and
 * fonts the widgets get. The clock tests build a WidgetClock, either from the running system or
 * from a table row, and compare its texts with the C library's local time or with fixed strings.
 * The palette tests compare colours for the light and dark schemes and ask for a font when no
 * usable font file is there. One test changes LC_ALL for the whole process and has to put it back.
 */
#include "BrindlewickWidgets/WidgetClock.h"
#include "BrindlewickWidgets/WidgetPalette.h"
#include "WidgetTestSupport.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace widgets;

class TestWidgetClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The system's own wall clock, also when TZ holds a bare rule that names
    // no zone (this test runs again under TZ=CET-1CEST).
    void currentClockShowsTheSystemsLocalTime()
    {
        // Takes just the zone from the system. The fixed British locale gives two-digit 24-hour
        // times, which the %02d:%02d below can reproduce on a machine with any locale.
        const WidgetClock clock(WidgetClock::current().timeZone(), QLocale(QStringLiteral("en_GB")));
        const std::time_t seconds = std::time_t(testNow.secondsSince1970());
        std::tm local{};
        QVERIFY(::localtime_r(&seconds, &local));
        const QString expected = QString::asprintf("%02d:%02d", local.tm_hour, local.tm_min);
        QCOMPARE(clock.timeParts(testNow).time, expected);
        QCOMPARE(clock.compactTime(testNow), expected);
        QCOMPARE(clock.hour(testNow), local.tm_hour);
        // In std::tm years count from 1900 and months from 0, so December 2026 is held as 126 and
        // 11.
        QCOMPARE(clock.day(testNow), QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
        // The qualifier is needed because this class has a slot of the same name, which would be
        // found first.
        QCOMPARE(widgets::taskMetaLine(task(QStringLiteral("t"), testNow), clock), expected);
    }

    // A user whose locale the C library spells with a script modifier
    // (sr_RS@latin) reads the widgets in that script, as sr_Latn_RS does.
    void currentClockWritesTheUsersScript_data()
    {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("weekday");
        // The explicit QByteArray matters: Qt Test stores a bare literal as a QString, which
        // wouldn't match the column's type.
        QTest::newRow("glibc's Latin Serbian") << QByteArray("sr_RS.UTF-8@latin") << "sreda";
        QTest::newRow("Serbian") << QByteArray("sr_RS.UTF-8") << "\u0441\u0440\u0435\u0434\u0430";
    }

    void currentClockWritesTheUsersScript()
    {
        QFETCH(QByteArray, lang);
        QFETCH(QString, weekday);
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", lang);
        const WidgetClock clock = WidgetClock::current();
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed locale to later tests. The format call then runs under the old
        // environment, so the clock has to keep the locale it was built with.
        saved.isEmpty() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", saved);
        QCOMPARE(clock.format(at(0), QStringLiteral("EEEE")), weekday); // Wednesday 16 December 2026
    }

    // The compact form drops the minutes at a full hour, but just on a 12-hour clock: noon is 12
    // PM in the US and 12:00 in Germany.
    void clockPerLocaleAndZone_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<double>("offset"); // from 09:00 UTC
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("compact");
        QTest::newRow("US at 9:05") << "en_US"
                                    << "UTC" << 300.0 << true << "9:05"
                                    << "AM"
                                    << "9:05 AM";
        QTest::newRow("US at noon") << "en_US"
                                    << "UTC" << 3 * 3600.0 << true << "12:00"
                                    << "PM"
                                    << "12 PM";
        QTest::newRow("GB at 9:05") << "en_GB"
                                    << "UTC" << 300.0 << false << "09:05" << QString() << "09:05";
        QTest::newRow("German at 14:30") << "de_DE"
                                         << "UTC" << 5.5 * 3600 << false << "14:30" << QString() << "14:30";
        QTest::newRow("German at noon keeps minutes")
            << "de_DE"
            << "UTC" << 3 * 3600.0 << false << "12:00" << QString() << "12:00";
        // New York is five hours behind UTC in December, so 09:00 UTC reads 4:00.
        QTest::newRow("the clock's zone decides the hour") << "en_US"
                                                           << "America/New_York" << 0.0 << true << "4:00"
                                                           << "AM"
                                                           << "4 AM";
        QTest::newRow("lower-case period upper-cased") << "es_US"
                                                       << "UTC" << 0.0 << true << "9:00"
                                                       << "A.\u00A0M."
                                                       << "9 A.\u00A0M.";
    }

    void clockPerLocaleAndZone()
    {
        QFETCH(QString, locale);
        QFETCH(QString, zone);
        QFETCH(double, offset);
        QFETCH(bool, twelveHour);
        QFETCH(QString, time);
        QFETCH(QString, period);
        QFETCH(QString, compact);
        const WidgetClock clock(QTimeZone(zone.toUtf8()), QLocale(locale));
        QCOMPARE(clock.uses12Hour(), twelveHour);
        const TimeParts parts = clock.timeParts(at(offset));
        QCOMPARE(parts.time, time);
        // An empty period in the table stands for no period at all, as on a 24-hour clock.
        QCOMPARE(parts.period.value_or(QString()), period);
        QCOMPARE(clock.compactTime(at(offset)), compact);
    }

    // The line has two parts, each with its own fallbacks. The first is the project, else the
    // source; the second is the due time, else the due word, else the estimate. TODAY stands in
    // when both come out empty.
    void taskMetaLine_data()
    {
        QTest::addColumn<BWTask>("task");
        QTest::addColumn<QString>("expected");
        BWTask launch = task("a", at(5.5 * 3600));
        launch.projectName = QStringLiteral("Launch");
        launch.dueLabel = QStringLiteral("friday");
        QTest::newRow("project and time, label ignored") << launch << "LAUNCH \u00B7 14:30";
        BWTask email = task("b");
        email.sourceLabel = QStringLiteral("Email");
        email.dueLabel = QStringLiteral("Friday");
        email.estimateMinutes = 25;
        QTest::newRow("source and due word") << email << "EMAIL \u00B7 FRIDAY";
        BWTask hidden = email;
        hidden.projectName = QString();
        hidden.dueLabel = QString();
        // A project that is present but empty still keeps the source from being used, while an
        // empty due word does let the estimate through.
        QTest::newRow("empty project hides source; empty word falls to estimate") << hidden << "25 MIN";
        BWTask nothing = task("c");
        nothing.estimateMinutes = 0;
        QTest::newRow("nothing") << nothing << "TODAY";
    }

    void taskMetaLine()
    {
        QFETCH(BWTask, task);
        QFETCH(QString, expected);
        QCOMPARE(widgets::taskMetaLine(task, utcClock("de_DE")), expected);
    }

    void paletteColours()
    {
        QCOMPARE(WidgetPalette(false).primaryText(), QColor::fromRgbF(21 / 255.f, 23 / 255.f, 28 / 255.f, 1));
        QCOMPARE(WidgetPalette(true).primaryText(), QColor::fromRgbF(243 / 255.f, 238 / 255.f, 229 / 255.f, 1));
        // Unlike the whole-colour comparisons above, rgb() reports full opacity, so from here on
        // the alpha isn't compared.
        QCOMPARE(WidgetPalette(true).inkBackground().rgb(), QColor(0x2A, 0x2E, 0x36).rgb());
        QCOMPARE(WidgetPalette(false).accent().rgb(), QColor(0xC2, 0x18, 0x5B).rgb());
        QCOMPARE(WidgetPalette(false), WidgetPalette(false));
        QCOMPARE_NE(WidgetPalette(false), WidgetPalette(true));
    }

    void fontsFallBackWhenFacesAreMissing()
    {
        QTemporaryDir empty;
        QVERIFY(WidgetPalette::registerFonts(empty.path()).isEmpty());
        QFile broken(empty.filePath(QStringLiteral("Broken.ttf")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a font");
        broken.close();
        QVERIFY(WidgetPalette::registerFonts(empty.path()).isEmpty());
        const QFont font = WidgetPalette::font(WidgetFace::newsreaderMediumItalic, 20);
        QCOMPARE(font.pixelSize(), 20);
        QVERIFY(font.italic());
        // QFontInfo describes the font really in use, so this passes with the wanted face
        // installed and with a substitute.
        QVERIFY(QFontInfo(font).exactMatch() || !QFontInfo(font).family().isEmpty());
    }
};

// QFont needs a GUI application object, so the guiless main won't do here.
QTEST_MAIN(TestWidgetClock)
#include "tst_widget_clock.moc"
