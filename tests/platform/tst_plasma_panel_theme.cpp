// Plasma's panel colours, read from the files the desktop keeps in the user's
// folders (a sandbox here, with the system's folders out of the way), and
// followed when the desktop replaces those files.
#include "platform/PlasmaPanelTheme.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

using platform::PlasmaPanelTheme;

namespace {

// A failed QVERIFY in here returns from this helper only: the running test is marked as failed,
// but its caller goes on with the next line.
void write(const QString& path, const QByteArray& text)
{
    // QSaveFile keeps its temporary file beside the target, so the folder must exist before
    // open(). mkpath() also succeeds when the folder is already there.
    QDir().mkpath(QFileInfo(path).path());
    // As the desktop writes: a new file put in place of the old one.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Only commit() puts the text under the final name, so a watching PlasmaPanelTheme never reads
    // a half-written file.
    QVERIFY(file.commit());
}

// Builds a colours file with traps around the two values that count. The groups before and after
// Colors:Window hold the same keys with other numbers, and BackgroundAlternate stands just before
// BackgroundNormal. A reader that ignored the groups could return 1,2,3 or 7,7,7 instead of the
// colours passed in. The arguments go in unchecked, so a caller can also pass a malformed colour.
QByteArray colours(const char* foreground, const char* background)
{
    return QByteArray("[Colors:Button]\nForegroundNormal=1,2,3\nBackgroundNormal=4,5,6\n\n[Colors:Window]\n")
        + "BackgroundAlternate=9,9,9\nBackgroundNormal=" + background + "\nForegroundNormal=" + foreground
        + "\n\n[Colors:View]\nForegroundNormal=7,7,7\n";
}

} // namespace

// The theme folders are written once and stay for the whole run, while plasmarc and kdeglobals
// belong to a single test or data row and are removed after it.
class TestPlasmaPanelTheme : public QObject {
    Q_OBJECT

private:
    // Built together with the test object, so its folders are known before initTestCase() writes
    // the first theme.
    TestSandbox m_sandbox;

    QString config(const QString& name) const { return m_sandbox.configHome() + QLatin1Char('/') + name; }
    // The name becomes a folder: "night" gives plasma/desktoptheme/night/colors under the data
    // home.
    QString theme(const QString& name) const
    {
        return m_sandbox.dataHome() + QStringLiteral("/plasma/desktoptheme/") + name + QStringLiteral("/colors");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Both search paths must be set before the first PlasmaPanelTheme is made. Otherwise
        // themes or settings installed on the machine could decide the result.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_sandbox.path() + QStringLiteral("/system-data")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_sandbox.path() + QStringLiteral("/system-config")));
        write(theme(QStringLiteral("night")), colours("252,252,252", "42,46,50"));
        write(theme(QStringLiteral("paper")), colours("35,38,41", "239,240,241"));
        // The foreground has two numbers instead of three, while the background is well formed.
        write(theme(QStringLiteral("broken")), colours("252,252", "42,46,50"));
        // This theme has a folder but no colors file, unlike "gone" in the table below, which has
        // no folder at all.
        QDir().mkpath(m_sandbox.dataHome() + QStringLiteral("/plasma/desktoptheme/plain"));
        // Written only under the system's data folder, so it is found only by a search that goes
        // on past the user's own.
        write(m_sandbox.path() + QStringLiteral("/system-data/plasma/desktoptheme/system-night/colors"),
              colours("230,231,232", "0,0,0"));
    }

    // Runs after each data row too, so a row with an empty column really starts without that file.
    // Removing a file that was never written does no harm.
    void cleanup()
    {
        QFile::remove(config(QStringLiteral("plasmarc")));
        QFile::remove(config(QStringLiteral("kdeglobals")));
    }

    // An empty plasmarc or kdeglobals column means that the file is not written at all.
    void coloursOfTheChosenTheme_data()
    {
        QTest::addColumn<QByteArray>("plasmarc");
        QTest::addColumn<QByteArray>("kdeglobals");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("dark");

        // These numbers differ from those of all the themes and of Breeze, so the expected colours
        // show which source was used.
        const QByteArray scheme = colours("200,201,202", "20,21,22");
        const QColor breezeText(35, 38, 41);
        const QColor breezeWindow(239, 240, 241);
        QTest::newRow("nothing chosen: Breeze, light") << QByteArray() << QByteArray() << breezeText << breezeWindow
                                                       << false;
        QTest::newRow("a dark theme") << QByteArray("[Theme]\nname=night\n") << QByteArray() << QColor(252, 252, 252)
                                      << QColor(42, 46, 50) << true;
        QTest::newRow("a light theme over a dark colour scheme")
            << QByteArray("[Theme]\nname=paper\n") << scheme << breezeText << breezeWindow << false;
        QTest::newRow("a system theme") << QByteArray("[Theme]\nname=system-night\n") << QByteArray()
                                        << QColor(230, 231, 232) << QColor(0, 0, 0) << true;
        // The comment line before the group also checks that such a line does not upset the
        // reading of the name.
        QTest::newRow("a theme without colours: the colour scheme's")
            << QByteArray("# written by the desktop\n[Theme]\nname=plain\n") << scheme << QColor(200, 201, 202)
            << QColor(20, 21, 22) << true;
        QTest::newRow("the default theme: the colour scheme's")
            << QByteArray() << scheme << QColor(200, 201, 202) << QColor(20, 21, 22) << true;
        // The background 42,46,50 is readable, yet 20,21,22 is expected: one bad colour sets aside
        // both of the theme's colours, so text and background never come from different sources.
        QTest::newRow("a colour cut short: the colour scheme's")
            << QByteArray("[Theme]\nname=broken\n") << scheme << QColor(200, 201, 202) << QColor(20, 21, 22) << true;
        // The path leads back to the real "night" folder. Were the name simply joined to the path,
        // the result would be 252,252,252, so the Breeze colours show that it was refused.
        QTest::newRow("a theme that is no folder of the themes")
            << QByteArray("[Theme]\nname=../desktoptheme/night\n") << QByteArray() << breezeText << breezeWindow
            << false;
        QTest::newRow("a missing theme") << QByteArray("[Theme]\nname=gone\n") << QByteArray() << breezeText
                                         << breezeWindow << false;
        QTest::newRow("the name in another group") << QByteArray("[Other]\nname=night\n") << QByteArray()
                                                   << breezeText << breezeWindow << false;
    }

    void coloursOfTheChosenTheme()
    {
        QFETCH(QByteArray, plasmarc);
        QFETCH(QByteArray, kdeglobals);
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(bool, dark);
        if (!plasmarc.isEmpty())
            write(config(QStringLiteral("plasmarc")), plasmarc);
        if (!kdeglobals.isEmpty())
            write(config(QStringLiteral("kdeglobals")), kdeglobals);

        // Made after the files are in place, because the colours are compared at once, without
        // running the event loop.
        PlasmaPanelTheme panel;
        QCOMPARE(panel.foreground(), foreground);
        QCOMPARE(panel.background(), background);
        QCOMPARE(panel.isDark(), dark);
    }

    // The desktop switches its theme while the program runs, and back.
    void aSwitchOfThemeIsFollowed()
    {
        write(config(QStringLiteral("plasmarc")), "[Theme]\nname=paper\n");
        PlasmaPanelTheme panel;
        QVERIFY(!panel.isDark());
        // The spy starts after the first reading, so it counts only the changes that follow.
        QSignalSpy changed(&panel, &PlasmaPanelTheme::changed);

        write(config(QStringLiteral("plasmarc")), "[Theme]\nname=night\n");
        // The news of a replaced file comes through the event loop, which QTRY_COMPARE keeps
        // running while it waits.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(panel.foreground(), QColor(252, 252, 252));
        QVERIFY(panel.isDark());

        // A second replacement shows that the watch outlives the first one, which put a new file
        // where the watched one had been.
        write(config(QStringLiteral("plasmarc")), "[Theme]\nname=paper\n");
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(panel.foreground(), QColor(35, 38, 41));

        // The colour scheme matters only while the theme has no colours.
        write(config(QStringLiteral("kdeglobals")), colours("200,201,202", "20,21,22"));
        // The scheme was written first, so it is already there when the theme without colours is
        // chosen. One signal is expected for the two writes, taking the count from 2 to 3.
        write(config(QStringLiteral("plasmarc")), "[Theme]\nname=plain\n");
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(panel.foreground(), QColor(200, 201, 202));
        // Only kdeglobals changes here, so the fourth signal shows that the scheme is followed as
        // well as the theme.
        write(config(QStringLiteral("kdeglobals")), colours("210,211,212", "20,21,22"));
        QTRY_COMPARE(changed.count(), 4);
        QCOMPARE(panel.foreground(), QColor(210, 211, 212));
    }

    // The variable holds a list separated by colons. "ubuntu:KDE" has KDE as an entry of its own,
    // while "KDEish" merely begins with the same letters.
    void theSessionIsPlasmasWhenTheDesktopNamesKde_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<bool>("plasma");
        QTest::newRow("KDE") << QByteArray("KDE") << true;
        QTest::newRow("among others") << QByteArray("ubuntu:KDE") << true;
        QTest::newRow("GNOME") << QByteArray("GNOME") << false;
        QTest::newRow("a name that only contains it") << QByteArray("KDEish") << false;
        QTest::newRow("none") << QByteArray() << false;
    }

    void theSessionIsPlasmasWhenTheDesktopNamesKde()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(bool, plasma);
        const QByteArray saved = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        QCOMPARE(PlasmaPanelTheme::isPlasmaSession(), plasma);
        qputenv("XDG_CURRENT_DESKTOP", saved);
    }
};

// QColor and the file notifications need no window system, so a core application with its event
// loop is enough.
QTEST_GUILESS_MAIN(TestPlasmaPanelTheme)
#include "tst_plasma_panel_theme.moc"
