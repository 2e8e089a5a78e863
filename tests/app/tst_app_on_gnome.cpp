// The application on GNOME on Wayland, driven as its user does there and
// judged by the shell's screenshots. One desktop and one run of the
// application serve every case, in order.
// The capture shortcut: Ctrl+, opens the settings, Tab moves into the
// shortcut field and Ctrl+Alt+Space is recorded there, which adds the key to
// the desktop's own keyboard shortcuts (and only then); the key pressed over
// a Wayland window then brings up the capture panel, which mutter keeps
// out of the shell's lists while it is up and not at all once put away.
// The status item: its icon stands out from the black top bar.
// A second launch while another window has the focus: the window comes
// forward or the desktop asks for attention.
// The desktop's own launcher (the overview's search, by keys) and a click on
// the application's notification bring the window forward from behind
// another; the notification shows the application's own icon. The
// application's desktop entry is installed for the desktop's user before it
// starts, as a package would.
// The glance: the item's menu opens it under the item, inside the work area,
// every time; Esc, a click on a Wayland window or on the item closes it.

#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"
#include "support/PlainWindow.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <memory>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

const QString ours = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/brindlewick-quick-capture/");

QString gsettings(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString listed()
{
    return gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
                      QStringLiteral("custom-keybindings")});
}

QString entry(const QString& key)
{
    return gsettings({QStringLiteral("get"),
                      QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + ours, key});
}

// Kept for whoever looks at the run (BW_GNOME_SHOTS names a folder).
void keep(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("BW_GNOME_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The shell's banners and the selected search result are this grey; a
// banner under the pointer is lighter.
const QColor shellGrey(63, 63, 63);
const QColor hoveredGrey(71, 71, 71);

// What an X tool prints about the desktop's X server (XWayland, where the
// application's windows are).
QString xTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The X windows the window manager (mutter) keeps, as it lists them.
QStringList keptWindows()
{
    const QString line = xTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
    QStringList windows;
    for (const QString& id : line.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        windows.append(QString::number(id.trimmed().toULong(nullptr, 16)));
    return windows;
}

QString sizeText(QRect rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// The rows of the top bar: black from the screen's top edge down.
int topBarHeight(const QImage& screen)
{
    int y = 0;
    while (y < screen.height() && qGray(screen.pixel(8, y)) < 16)
        ++y;
    return y;
}

} // namespace

class TestAppOnGnome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_desktop.isAvailable(), "not on the GNOME test desktop");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        // The harness installed the app's desktop entry before the shell started.
        QVERIFY2(QFile::exists(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                      QStringLiteral("applications/brindlewick.desktop"))),
                 "the app's desktop entry is not installed for the session");
        m_empty = m_desktop.screenshot();
        QVERIFY2(!m_empty.isNull(), qPrintable(m_desktop.errorString()));
        QVERIFY2(m_app.start(), qPrintable(m_app.errorString()));
        // The main window is up once a large part of the screen changed, and
        // in place once two screenshots agree on where.
        m_mainWindow = settledNewWindow(m_desktop, m_empty, 90000);
        QVERIFY2(m_mainWindow.isValid(), qPrintable(m_app.output()));
        keep(m_desktop.screenshot(), QStringLiteral("main-window"));
    }

    // A window of the test that a case closed is gone from the screen
    // before the next case looks at it.
    void cleanup()
    {
        // A case that failed in the overview leaves it.
        for (int tries = 0; tries < 3 && m_desktop.overviewActive(); ++tries) {
            QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
            waitUntil([&] { return !m_desktop.overviewActive(); }, 2000);
        }
        QVERIFY(waitUntil([&] { return countPixels(m_desktop.screenshot(), plainColour) == 0; }, 10000));
    }

    // The status item's icon (the leftmost 16 columns of what the item
    // shows: its countdown follows) stands out from the black top bar.
    void theStatusItemIsLegibleOnTheTopBar()
    {
        QRect item;
        QImage shown;
        QVERIFY2(waitUntil([&] { return (item = newInTopBar(m_empty, shown = m_desktop.screenshot())).width() >= 12; },
                           20000),
                 "no status item in the top bar");
        keep(shown, QStringLiteral("status-item"));
        m_item = item;
        const QRect icon(item.left(), 0, 16, 28);
        // The icon's most distinct pixel against the bar where it stands.
        double contrast = 1;
        for (int y = icon.top(); y <= icon.bottom(); ++y) {
            for (int x = icon.left(); x <= icon.right(); ++x)
                contrast = std::max(contrast, contrastRatio(shown.pixel(x, y), m_empty.pixel(x, y)));
        }
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("contrast %1:1 of the icon at %2")
                                                 .arg(contrast, 0, 'f', 2)
                                                 .arg(sizeText(icon))));
    }

    // The desktop's launcher, by the user's keys: Super opens the overview,
    // the application's name is typed into its search, and Enter brings the
    // running application's window forward (the shell does it), or
    // Ctrl+Enter starts the program anew with the shell's activation token,
    // which the running instance takes to come forward.
    void theShellsLauncherBringsTheWindowForward_data()
    {
        QTest::addColumn<QList<quint32>>("confirm");
        QTest::newRow("Enter") << QList<quint32>{XKB_KEY_Return};
        QTest::newRow("Ctrl+Enter") << QList<quint32>{XKB_KEY_Control_L, XKB_KEY_Return};
    }

    void theShellsLauncherBringsTheWindowForward()
    {
        QFETCH(QList<quint32>, confirm);
        PlainWindow window;
        cover(window);
        if (QTest::currentTestFailed())
            return;

        // The first result, selected, is a grey tile under the search field.
        // Keys typed while the overview still opens may miss its search
        // field: then Esc clears the field (or leaves the overview, which
        // Super opens again) and the name is typed again.
        const QRect results(m_empty.width() / 3, 80, m_empty.width() / 3, 220);
        QImage search;
        bool found = false;
        for (int attempt = 0; attempt < 3 && !found; ++attempt) {
            if (attempt > 0)
                QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
            if (!m_desktop.overviewActive()) {
                QVERIFY(m_desktop.pressKeys({XKB_KEY_Super_L}));
                QVERIFY2(waitUntil([&] { return m_desktop.overviewActive(); }, 10000),
                         qPrintable(m_desktop.errorString()));
            }
            for (const char letter : QByteArrayLiteral("brindlewick"))
                QVERIFY(m_desktop.pressKeys({quint32(letter)}));
            found = waitUntil(
                [&] { return countPixels(search = m_desktop.screenshot(), shellGrey, 2, results) >= 100 * 100; }, 8000);
        }
        keep(search, QStringLiteral("launcher-search-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(found, "no search result");

        QVERIFY(m_desktop.pressKeys(confirm));
        QVERIFY2(waitUntil([&] { return !m_desktop.overviewActive(); }, 10000), "the overview stays");
        QImage after;
        const bool forward = waitUntil([&] { return cameForward(after = m_desktop.screenshot()); }, 20000);
        keep(after, QStringLiteral("launcher-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(forward, qPrintable(QStringLiteral("the window stayed behind; overview shown: %1")
                                         .arg(m_desktop.overviewActive())));
    }

    // A notification of the application's (posted by its web app) shows in
    // the shell's banner with the application's own icon, its dark tile with
    // the light stroke; a click on the banner brings the main window forward
    // from behind the window the user went to.
    void aClickOnTheNotificationBringsTheWindowForward()
    {
        // The main window is in front (as the launcher's cases leave it). A
        // link opens the web app's test page, which posts the notification
        // once the user has gone to another window (2 s later: the shell
        // keeps a banner that comes while the user is idle).
        const QImage before = m_desktop.screenshot();
        QCOMPARE(m_app.launchAgain({QStringLiteral("brindlewick://controls?run=post-notify&on=blur&delay=2000")}), 0);
        QVERIFY2(waitUntil([&] { return !changedArea(before, m_desktop.screenshot()).isEmpty(); }, 30000) && settles(30000),
                 "the test page did not open");

        PlainWindow window;
        cover(window);
        if (QTest::currentTestFailed())
            return;
        const QRect bannerStrip(m_empty.width() / 3, 32, m_empty.width() / 3, 90);
        QImage shown;
        QRect banner;
        int tile = 0;
        int stroke = 0;
        const bool posted = waitUntil(
            [&] {
                banner = boundsOfColour(shown = m_desktop.screenshot(), shellGrey, 2, bannerStrip);
                // The icon sits at the banner's left.
                const QRect icon(banner.left(), banner.top(), 80, banner.height());
                tile = countPixels(shown, QColor(0x15, 0x17, 0x1C), 6, icon);
                stroke = countPixels(shown, QColor(0xF3, 0xEE, 0xE5), 12, icon);
                return banner.width() >= 300 && banner.height() >= 40 && tile >= 300 && stroke >= 20;
            },
            30000);
        keep(shown, QStringLiteral("notification"));
        QVERIFY2(posted, qPrintable(QStringLiteral("no banner with the application's icon: %1 tile and %2 stroke "
                                                   "pixels in the banner at %3")
                                        .arg(tile)
                                        .arg(stroke)
                                        .arg(sizeText(banner))));

        // The pointer on the banner keeps it; the click there.
        QVERIFY(m_desktop.moveTo(banner.center()));
        QImage covered;
        QVERIFY2(waitUntil([&] { return isCovered(covered = m_desktop.screenshot()); }, 10000),
                 "the main window is not behind the other window");
        QVERIFY2(boundsOfColour(covered, hoveredGrey, 2, bannerStrip).width() >= 300
                     || boundsOfColour(covered, shellGrey, 2, bannerStrip).width() >= 300,
                 "the banner went away");
        QVERIFY(m_desktop.click());
        QImage after;
        const bool forward = waitUntil([&] { return cameForward(after = m_desktop.screenshot()); }, 20000);
        keep(after, QStringLiteral("notification-click"));
        QVERIFY2(forward, "the click on the notification left the window behind");
    }

    void nothingIsWrittenAtStart()
    {
        QCOMPARE(listed(), QStringLiteral("@as []"));
    }

    void theUserRecordsTheKeyInSettings()
    {
        // The main window's title bar takes the focus without touching the page.
        QVERIFY(m_desktop.clickAt(QPoint(m_mainWindow.center().x(), m_mainWindow.top() + 12)));
        const QImage main = m_desktop.screenshot();
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_comma}));
        QRect settings;
        QVERIFY2(waitUntil([&] { return (settings = changedArea(main, m_desktop.screenshot())).width() > 200; }, 20000),
                 qPrintable(sizeText(settings)));
        keep(m_desktop.screenshot(), QStringLiteral("settings"));

        QVERIFY(m_desktop.pressKeys({XKB_KEY_Tab}));
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space}));
        QVERIFY2(waitUntil([] { return listed() == QStringLiteral("['%1']").arg(ours); }, 10000), qPrintable(listed()));
        QCOMPARE(entry(QStringLiteral("binding")), QStringLiteral("'<Control><Alt>space'"));
        QVERIFY2(entry(QStringLiteral("command")).contains(DesktopApp::programPath())
                     && entry(QStringLiteral("command")).contains(QStringLiteral("brindlewick://capture/new")),
                 qPrintable(entry(QStringLiteral("command"))));

        // Esc closes the settings.
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
        QRect left;
        QVERIFY2(waitUntil([&] { return (left = changedArea(main, m_desktop.screenshot(), m_mainWindow)).isEmpty(); }, 10000),
                 qPrintable(sizeText(left)));
    }

    void theKeyBringsUpThePanelOverAWaylandWindow()
    {
        PlainWindow window;
        window.resize(360, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QRect plain;
        QVERIFY(waitUntil(
            [&] { return (plain = boundsOfColour(m_desktop.screenshot(), plainColour)).width() >= 350; },
            10000));
        QVERIFY(m_desktop.clickAt(plain.center()));
        QVERIFY(window.awaitActive());
        const QImage before = m_desktop.screenshot();
        // The window's own frame changes as it loses the focus; what covers
        // the window itself counts.
        const QRegion frame = QRegion(plain.adjusted(-48, -64, 48, 48)) - QRegion(plain);

        QVERIFY(m_desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space}));
        // A card of the panel's width appears (its shadow around it).
        QRect panel;
        QImage shown;
        const bool appeared
            = waitUntil([&] { return (panel = changedArea(before, shown = m_desktop.screenshot(), frame)).width() >= 600; },
                        20000);
        keep(before, QStringLiteral("before-shortcut"));
        keep(shown, QStringLiteral("capture-panel"));
        QVERIFY2(appeared, qPrintable(sizeText(panel) + QLatin1Char('\n') + m_app.output()));
        QVERIFY2(panel.width() <= 760 && panel.height() >= 90, qPrintable(sizeText(panel)));
        // It took the keyboard from the window.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isActive(), 10000);
    }

    // The shell lists a window in Alt+Tab, the overview and the dash only
    // when mutter keeps it and it is not skipped by the task bar: up, the
    // panel is skipped by the task bar and the pager as mutter holds it;
    // put away, mutter keeps nothing of it.
    void thePanelIsInNoListOfTheShell()
    {
        PlainWindow window;
        window.resize(360, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QRect plain;
        QVERIFY(waitUntil(
            [&] { return (plain = boundsOfColour(m_desktop.screenshot(), plainColour)).width() >= 350; },
            10000));
        QVERIFY(m_desktop.clickAt(plain.center()));
        QVERIFY(window.awaitActive());

        QVERIFY(m_desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space}));
        QString panel;
        QVERIFY2(waitUntil(
                     [&] {
                         panel = xTool(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^Quick Capture$")})
                                     .section(QLatin1Char('\n'), 0, 0);
                         return !panel.isEmpty() && keptWindows().contains(panel);
                     },
                     20000),
                 qPrintable(m_app.output()));
        QTRY_VERIFY_WITH_TIMEOUT(!window.isActive(), 10000);
        const QString states = xTool(QStringLiteral("xprop"), {QStringLiteral("-id"), panel, QStringLiteral("_NET_WM_STATE")});
        QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
                     && states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")),
                 qPrintable(states));
        keep(m_desktop.screenshot(), QStringLiteral("capture-panel-up"));

        QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
        QVERIFY2(waitUntil([&] { return !keptWindows().contains(panel); }, 10000),
                 qPrintable(keptWindows().join(QLatin1Char(' '))));
    }

    // A second launch (from a terminal: no activation token) while another
    // window has the focus is never a silent no-op: the running window comes
    // forward, or the desktop says that it asks for attention (the shell's
    // "is ready" banner).
    void aSecondLaunchBringsTheWindowForwardOrAsksForAttention()
    {
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
        PlainWindow window;
        cover(window);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_app.launchAgain({}), 0);
        // The shell's banners show in the middle under the top bar.
        const QRect bannerStrip(m_empty.width() / 3, 32, m_empty.width() / 3, 90);
        QImage after;
        const bool answered = waitUntil(
            [&] {
                after = m_desktop.screenshot();
                return cameForward(after) || countPixels(after, shellGrey, 4, bannerStrip) > bannerStrip.width() * 40;
            },
            15000);
        keep(after, QStringLiteral("second-launch"));
        QVERIFY2(answered, "the second launch changed nothing on the screen");
    }

    // The desktop's host opens the item's menu on a click; its first entry,
    // "Show Today", opens the glance under the item, inside the work area,
    // at each opening. A Wayland window has the keyboard before each, as on
    // a desktop where most programs are Wayland ones; each opening is closed
    // another way.
    void theGlanceOpensAtTheItemEveryTimeAndClosesOnEscOrAClickElsewhere_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("a click on a Wayland window") << QStringLiteral("window");
        QTest::newRow("a click on the item") << QStringLiteral("item");
    }
    void theGlanceOpensAtTheItemEveryTimeAndClosesOnEscOrAClickElsewhere()
    {
        QFETCH(QString, closing);
        QVERIFY2(m_item.isValid(), "the status item was not found");
        const QImage empty = m_desktop.screenshot();
        const int bar = topBarHeight(empty);
        // The glance and the menu stand in the right strip under the item;
        // what changes left of it (the Wayland window's frame as it loses
        // the keyboard) does not count.
        const QRect right(empty.width() - 500, 0, 500, empty.height());
        const QRect leftHalf(0, 0, right.left(), empty.height());
        const QRegion left(leftHalf);
        PlainWindow focused;
        focused.resize(360, 240);
        focused.show();
        QVERIFY(QTest::qWaitForWindowExposed(&focused));
        QRect plain;
        QVERIFY(waitUntil(
            [&] { return (plain = boundsOfColour(m_desktop.screenshot(), plainColour, 8, leftHalf)).width() >= 350;
            },
            10000));
        QVERIFY(m_desktop.clickAt(plain.center()));
        QVERIFY(focused.awaitActive());
        const QImage before = m_desktop.screenshot();

        QVERIFY(m_desktop.clickAt(m_item.center()));
        QRect menu;
        QVERIFY2(waitUntil([&] { return (menu = changedArea(before, m_desktop.screenshot(), left)).width() >= 120; }, 10000),
                 "the item's menu did not open");
        // Its first entry, just under the menu's top edge.
        QVERIFY(m_desktop.clickAt(QPoint(menu.center().x(), menu.top() + 22)));

        QRect card;
        QImage shown;
        const bool opened = waitUntil(
            [&] { return (card = boundsOfNewColour(before, shown = m_desktop.screenshot(), glanceCard, 4, right)).height() >= 200; },
            15000);
        keep(shown, QStringLiteral("glance-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY2(opened, qPrintable(QStringLiteral("no glance: ") + sizeText(card) + QLatin1Char('\n') + m_app.output()));
        // Inside the work area (below the top bar, on the screen) and at the
        // item: the card's top edge at most the placement's 4 px (and the
        // shell's rounding) under the bar, not the room of the shadow that
        // the window carries around the card; the item above the card.
        // Judged once the glance is closed again, so that the next row
        // starts without it.
        const bool placed = QRect(0, bar, shown.width(), shown.height() - bar).contains(card) && card.top() - bar <= 4 + 2
            && card.left() <= m_item.center().x() && m_item.center().x() <= card.right();
        const QString placement = QStringLiteral("card %1, top bar %2 px, item %3").arg(sizeText(card)).arg(bar).arg(sizeText(m_item));

        if (closing == QLatin1String("Esc")) {
            QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
        } else if (closing == QLatin1String("window")) {
            QVERIFY(m_desktop.clickAt(plain.center()));
        } else {
            QVERIFY(m_desktop.clickAt(m_item.center()));
        }
        QImage after;
        const bool closed = waitUntil([&] { return boundsOfNewColour(before, after = m_desktop.screenshot(), glanceCard, 4, right).isEmpty(); },
                                      10000);
        keep(after, QStringLiteral("glance-closed-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        // The item's menu that the last click opened goes with Esc.
        if (closing == QLatin1String("item"))
            QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
        QVERIFY2(closed, "the glance stayed open");
        QVERIFY2(placed, qPrintable(placement));
    }

private:
    // Shows `window`, wider than the main window, and gives it the focus,
    // when it did not get it, by a click on the strip of it that shows
    // beside the main window (a new window that does not get the focus opens
    // below the focused one): it then covers the main window. The part it covers, below the banners,
    // becomes m_overlap; how much of it shows the window, m_covered.
    void cover(PlainWindow& window)
    {
        window.resize(m_empty.width() - 40, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitUntil(
            [&] {
                m_plain = boundsOfColour(m_desktop.screenshot(), plainColour);
                return m_plain.width() >= window.width() - 20 && m_plain.height() >= window.height() - 20;
            },
            10000));
        const QPoint strip(m_plain.left() + 30, m_plain.center().y());
        QVERIFY2(!m_mainWindow.contains(strip), qPrintable(sizeText(m_mainWindow)));
        if (!window.isActive())
            QVERIFY(m_desktop.clickAt(strip));
        QVERIFY(window.awaitActive());
        m_overlap = m_plain & m_mainWindow & QRect(0, 160, m_empty.width(), m_empty.height());
        QVERIFY2(m_overlap.width() > 100 && m_overlap.height() > 100, qPrintable(sizeText(m_overlap)));
        QVERIFY2(waitUntil(
                     [&] {
                         m_covered = countPixels(m_desktop.screenshot(), plainColour, 8, m_overlap);
                         return m_covered >= m_overlap.width() * m_overlap.height() / 2;
                     },
                     10000),
                 qPrintable(sizeText(m_overlap)));
    }

    // Whether two screenshots in a row agree (within `timeoutMs`): what was
    // asked of the desktop has shown.
    bool settles(int timeoutMs)
    {
        QImage previous = m_desktop.screenshot();
        QImage now;
        QRect changing;
        const bool settled = waitUntil(
            [&] {
                now = m_desktop.screenshot();
                changing = changedArea(previous, now);
                if (changing.isEmpty())
                    return true;
                previous = now;
                return false;
            },
            timeoutMs);
        if (!settled) {
            keep(now, QStringLiteral("unsettled"));
            qWarning() << "changing:" << sizeText(changing);
        }
        return settled;
    }

    // The test's window shows over the main window as it did when it got the focus.
    bool isCovered(const QImage& screen) const
    {
        return countPixels(screen, plainColour, 8, m_overlap) >= m_covered * 9 / 10;
    }

    // The main window shows there again.
    bool cameForward(const QImage& screen) const
    {
        return countPixels(screen, plainColour, 8, m_overlap) < m_covered / 10;
    }

    GnomeDesktop m_desktop;
    DesktopApp m_app;
    QImage m_empty;
    QRect m_mainWindow;
    QRect m_plain;
    QRect m_overlap;
    int m_covered = 0;
    QRect m_item;
};

QTEST_MAIN(TestAppOnGnome)
#include "tst_app_on_gnome.moc"
