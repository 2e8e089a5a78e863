#include "support/EventWait.h"
#include "support/GnomeDesktop.h"
#include "support/TestSandbox.h"
#include "widget-host/Placements.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <utility>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// The background of a widget in each scheme.
const QColor light(0xFBF9F4);
const QColor dark(0x1B1E24);
// Most of a 170x170 widget's background.
constexpr int widgetArea = 100 * 100;

bool setScheme(const QString& scheme)
{
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("color-scheme"), scheme});
    return gsettings.waitForFinished(10000) && gsettings.exitCode() == 0;
}

// The host as the desktop starts it at login, with the widgets' plug-in.
void startHost(QProcess& program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the host's own choice, as at login
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                  {QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE)});
}

QString sizeText(QRect rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

} // namespace

// The widget host on GNOME, started fresh as the desktop starts it: its
// widgets take the desktop's dark style, set in GNOME's own settings before
// the start, and follow every switch through the desktop portal; they keep
// to the desktop, out of the shell's lists of windows.
class TestWidgetHostGnome : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    GnomeDesktop m_desktop;

    int shown(QColor colour) { return countPixels(m_desktop.screenshot(), colour, 2); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_desktop.isAvailable(), "not on the GNOME test desktop"); }

    void followsTheDesktopsStyleFromTheStartAndLive()
    {
        QVERIFY(setScheme(QStringLiteral("prefer-dark")));
        QVERIFY(host::Placements().save({{QStringLiteral("com.brindlewick.widget.today"), QPoint(200, 200)}}));

        QProcess program;
        startHost(program);
        QVERIFY(program.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(shown(dark) >= widgetArea, 30000);
        QCOMPARE(shown(light), 0);

        QVERIFY(setScheme(QStringLiteral("default")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(light) >= widgetArea, 15000);
        QVERIFY(setScheme(QStringLiteral("prefer-dark")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(dark) >= widgetArea && shown(light) == 0, 15000);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QVERIFY(waitUntil([&] { return shown(dark) == 0; }, 10000));
    }

    // A widget keeps to the desktop: below a normal window that was there
    // before it, on every workspace, and out of the shell's lists of
    // windows: the overview (with its dash) and the Alt+Tab switcher look
    // as they did before the host started.
    void keepsToTheDesktopOutOfTheShellsLists()
    {
        QVERIFY(setScheme(QStringLiteral("prefer-dark")));
        QVERIFY(host::Placements().save({{QStringLiteral("com.brindlewick.widget.today"), QPoint(200, 200)}}));
        // A normal window over the widget's lower right part.
        QProcess normal;
        normal.start(QStringLiteral("xmessage"),
                     {QStringLiteral("-geometry"), QStringLiteral("400x300+300+300"), QStringLiteral("a window")});
        QVERIFY(normal.waitForStarted());
        const QColor white(0xFF, 0xFF, 0xFF);
        QRect window;
        QVERIFY2(waitUntil(
                     [&] { return (window = boundsOfColour(m_desktop.screenshot(), white, 0)).width() >= 380; }, 20000),
                 qPrintable(sizeText(window)));
        // Its place and size once the screen stands still: the first
        // screenshot that shows it may come before they are settled (one
        // run found it 582 pixels high, from just below the top bar).
        QVERIFY(settles());
        window = boundsOfColour(m_desktop.screenshot(), white, 0);
        const QImage overviewBefore = inOverview();
        const QImage switcherBefore = inSwitcher();
        QVERIFY(!overviewBefore.isNull() && !switcherBefore.isNull());

        QProcess program;
        startHost(program);
        QVERIFY(program.waitForStarted());
        QRect widget;
        QImage desktop;
        QVERIFY2(waitUntil(
                     [&] {
                         widget = boundsOfColour(desktop = m_desktop.screenshot(), dark, 2);
                         return countPixels(desktop, dark, 2) >= 80 * 80;
                     },
                     30000),
                 qPrintable(sizeText(widget)));
        QVERIFY(settles());
        desktop = m_desktop.screenshot();
        widget = boundsOfColour(desktop, dark, 2);
        keep(desktop, QStringLiteral("widget-below-a-window"));
        // Below the window from the first frame: none of the widget where they meet.
        const QRect meeting = widget & window;
        QVERIFY2(!meeting.isEmpty() && widget.left() < window.left() && widget.top() < window.top(),
                 qPrintable(sizeText(widget) + QLatin1String(" / ") + sizeText(window)));
        QCOMPARE(countPixels(desktop, dark, 2, meeting), 0);
        const int visible = countPixels(desktop, dark, 2);

        const QImage overview = inOverview();
        keep(overview, QStringLiteral("widget-overview"));
        QVERIFY2(changedArea(overviewBefore, overview).isEmpty(),
                 qPrintable(QStringLiteral("the overview changed at ") + sizeText(changedArea(overviewBefore, overview))));
        // The switcher shows over the desktop, where the widget now is.
        const QImage switcher = inSwitcher();
        keep(switcher, QStringLiteral("widget-switcher"));
        const QRegion desk(widget.adjusted(-40, -40, 40, 40));
        QVERIFY2(changedArea(switcherBefore, switcher, desk).isEmpty(),
                 qPrintable(QStringLiteral("the switcher changed at ")
                            + sizeText(changedArea(switcherBefore, switcher, desk))));

        // The next workspace (which the window keeps in being) has the widget
        // and not the window.
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Super_L, XKB_KEY_Page_Down}));
        QImage next;
        const bool moved = waitUntil(
            [&] {
                next = m_desktop.screenshot();
                return countPixels(next, white, 0, window) < window.width() * window.height() / 10;
            },
            10000);
        keep(next, QStringLiteral("widget-next-workspace"));
        QVERIFY2(moved, "the workspace did not change");
        QVERIFY2(countPixels(next, dark, 2, widget) >= visible,
                 qPrintable(QStringLiteral("%1 of %2 pixels of the widget on the next workspace")
                                .arg(countPixels(next, dark, 2, widget))
                                .arg(visible)));
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Super_L, XKB_KEY_Page_Up}));
        QVERIFY(waitUntil([&] { return countPixels(m_desktop.screenshot(), white, 0, meeting) > 0; }, 10000));

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        normal.terminate();
        QVERIFY(normal.waitForFinished(10000));
    }

private:
    // Two screenshots in a row agree: what was asked of the desktop shows.
    bool settles()
    {
        QImage previous = m_desktop.screenshot();
        return waitUntil(
            [&] {
                const QImage now = m_desktop.screenshot();
                return changedArea(std::exchange(previous, now), now).isEmpty();
            },
            20000);
    }

    // The screen while the overview shows (Super), then Esc leaves it.
    QImage inOverview()
    {
        QImage shown;
        if (!m_desktop.pressKeys({XKB_KEY_Super_L})
            || !waitUntil([&] { return m_desktop.overviewActive(); }, 10000) || !settles())
            return {};
        shown = m_desktop.screenshot();
        m_desktop.pressKeys({XKB_KEY_Escape});
        waitUntil([&] { return !m_desktop.overviewActive(); }, 10000);
        return shown;
    }

    // The screen while Alt is held after Tab (the switcher lists the
    // applications with windows), then Alt goes up.
    QImage inSwitcher()
    {
        const QImage before = m_desktop.screenshot();
        QImage shown;
        if (m_desktop.key(XKB_KEY_Alt_L, true) && m_desktop.pressKeys({XKB_KEY_Tab})) {
            waitUntil([&] { return !changedArea(before, m_desktop.screenshot()).isEmpty(); }, 5000);
            if (settles())
                shown = m_desktop.screenshot();
        }
        m_desktop.key(XKB_KEY_Alt_L, false);
        settles();
        return shown;
    }

    // Kept for whoever looks at the run (BW_GNOME_SHOTS names a folder).
    static void keep(const QImage& image, const QString& name)
    {
        const QString folder = qEnvironmentVariable("BW_GNOME_SHOTS");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

QTEST_MAIN(TestWidgetHostGnome)
#include "tst_widget_host_gnome.moc"
