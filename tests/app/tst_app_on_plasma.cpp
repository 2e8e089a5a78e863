// The application on KDE Plasma, driven as its user does there (keys and
// clicks through KWin) and judged by KWin's screenshots. One desktop and one
// run of the application serve every case, in order.
// The status item: its icon stands out from the panel, light or dark, and
// follows when the user switches the panel's theme.
// A second launch while another window has the focus: the window comes
// forward or the desktop asks for attention.
// A launch from KRunner (Alt+Space, the name, Enter) over a Wayland window
// brings the window forward.
// Ctrl+Alt+Space over a Wayland window brings up the capture panel (through
// the desktop portal), which neither the task manager nor Alt+Tab lists,
// and Esc puts away.
// A notification from the page shows in Plasma's popup with the
// application's icon, and a click on it brings the minimised window back.
// A click on the item opens the glance above it, inside the work area, every
// time; a second click, Esc or a click on the desktop closes it.

#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"
#include "support/KWinWindows.h"
#include "support/PlainWindow.h"
#include "widget-host/Placements.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <utility>

namespace {

// The work area as the desktop states it to X11 programs (KWin sets it on
// XWayland's root window): the screen less the panel.
QRect workArea()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    xprop.waitForFinished(10000);
    // "_NET_WORKAREA(CARDINAL) = 0, 0, 1600, 956"
    const QStringList numbers
        = QString::fromLatin1(xprop.readAllStandardOutput()).section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (numbers.size() < 4)
        return {};
    return {numbers[0].trimmed().toInt(), numbers[1].trimmed().toInt(), numbers[2].trimmed().toInt(),
            numbers[3].trimmed().toInt()};
}

// Kept for whoever looks at the run (BW_PLASMA_SHOTS names a folder).
void keep(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("BW_PLASMA_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString sizeText(QRect rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// The commonest colour in `area`: the panel behind an icon.
QRgb commonest(const QImage& image, QRect area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    }
    return std::max_element(counts.cbegin(), counts.cend())
        .key();
}

// The most distinct pixel of `area` against the panel behind it.
double contrastIn(const QImage& image, QRect area)
{
    const QRgb background = commonest(image, area);
    double contrast = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            contrast = std::max(contrast, contrastRatio(image.pixel(x, y), background));
    }
    return contrast;
}

// Switches the panel's theme as the user's theme settings do, while
// everything runs.
bool applyPanelTheme(const QString& theme)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("plasma-apply-desktoptheme"), {theme});
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The task manager's entries reach this far right (its content is
// left-aligned in the panel, left of the tray).
int taskManagerExtent(const QImage& screen)
{
    const QRect strip = plasmaPanel(screen).adjusted(0, 4, -screen.width() / 3, -4);
    const QRgb background = commonest(screen, strip);
    int extent = strip.left();
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            if (std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background))
                    + std::abs(qBlue(pixel) - qBlue(background))
                > 48)
                extent = std::max(extent, x);
        }
    }
    return extent;
}

} // namespace

class TestAppOnPlasma : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_desktop.isAvailable(), "not on the Plasma test desktop");
        // The desktop as it settles, before the program (the wallpaper comes
        // late on a loaded machine, and a screenshot may take seconds then):
        // the screen, but the clock's corner, the same in two screenshots.
        QImage previousEmpty;
        const bool settled = waitUntil(
                     [&] {
                         previousEmpty = std::exchange(m_empty, m_desktop.screenshot());
                         return !m_empty.isNull() && !previousEmpty.isNull()
                             && changedArea(previousEmpty, m_empty, QRect(m_empty.width() - 240, 0, 240, m_empty.height()))
                                    .isEmpty();
                     },
                     90000);
        keep(previousEmpty, QStringLiteral("settling-1"));
        keep(m_empty, QStringLiteral("settling-2"));
        QVERIFY2(settled, qPrintable(m_desktop.errorString()
                                     + sizeText(changedArea(previousEmpty, m_empty,
                                                            QRect(m_empty.width() - 240, 0, 240, m_empty.height())))));
        QVERIFY2(m_app.start(), qPrintable(m_app.errorString()));
        // The main window is up once a large part of the screen changed, and
        // in place once two screenshots agree on where.
        m_mainWindow = settledNewWindow(m_desktop, m_empty, 90000, plasmaPanel(m_empty));
        QVERIFY2(m_mainWindow.isValid(), qPrintable(m_app.output()));
        keep(m_desktop.screenshot(), QStringLiteral("main-window"));
        // Nothing of the desktop's opened with it (the shortcut's settings
        // window, which a portal may open when asked to bind).
        KWinWindows kwin;
        QJsonArray windows;
        QVERIFY(waitUntil([&] { return !(windows = kwin.list()).isEmpty(); }, 10000));
        for (const QJsonValue window : windows) {
            const QString resourceClass = window[QStringLiteral("resourceClass")].toString();
            QVERIFY2(resourceClass == QLatin1String("brindlewick") || resourceClass == QLatin1String("org.kde.plasmashell"),
                     qPrintable(describe(windows)));
        }
    }

    // The item's icon stands out from the panel in its light theme and in
    // its dark one, to which the user switches while the program runs, and
    // back (the icon follows both ways).
    void theStatusItemIsLegibleOnLightAndDarkPanels()
    {
        QRect tray;
        QImage shown;
        QVERIFY2(waitUntil([&] { return (tray = newInTray(m_empty, shown = m_desktop.screenshot())).width() >= 16; },
                           30000),
                 "no status item in the tray");
        // The item comes first; the rest moved aside for it.
        const QRect icon(tray.left() - 2, plasmaPanel(shown).top() + 4, 26, plasmaPanelHeight - 8);
        for (const QString& theme : {QStringLiteral("breeze-light"), QStringLiteral("breeze-dark"),
                                     QStringLiteral("breeze-light")}) {
            QVERIFY2(applyPanelTheme(theme), qPrintable(theme));
            const bool dark = theme.endsWith(QLatin1String("dark"));
            double contrast = 1;
            const bool legible = waitUntil(
                [&] {
                    shown = m_desktop.screenshot();
                    const bool darkPanel = qGray(commonest(shown, icon)) < 128;
                    contrast = contrastIn(shown, icon);
                    return darkPanel == dark && contrast >= 3.0;
                },
                15000);
            keep(shown, QStringLiteral("status-item-") + theme);
            QVERIFY2(legible, qPrintable(QStringLiteral("%1: contrast %2:1 of the icon at %3 against panel #%4")
                                             .arg(theme)
                                             .arg(contrast, 0, 'f', 2)
                                             .arg(sizeText(icon))
                                             .arg(commonest(shown, icon) & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
        }
    }

    // A second launch (from a terminal: no activation token) while a Wayland
    // window has the focus is never a silent no-op: the running window comes
    // forward, or the desktop marks it as asking for attention.
    void aSecondLaunchBringsTheWindowForwardOrAsksForAttention()
    {
        // Wider than the main window: a strip of it stays in reach when the
        // application's window comes in front.
        m_plain.resize(1500, 880);
        m_plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_plain));
        QRect plain;
        QVERIFY(waitUntil([&] { return (plain = boundsOfColour(m_desktop.screenshot(), plainColour)).width() >= 1480; },
                          10000));
        QVERIFY(m_desktop.clickAt(QPoint(plain.left() + 20, plain.center().y())));
        QVERIFY(m_plain.awaitActive());
        const QRect overlap = plain & m_mainWindow;
        QVERIFY2(overlap.width() > 100 && overlap.height() > 100, qPrintable(sizeText(overlap)));
        const QImage before = m_desktop.screenshot();
        const int covered = countPixels(before, plainColour, 8, overlap);

        QCOMPARE(m_app.launchAgain({}), 0);
        QImage after;
        const bool answered = waitUntil(
            [&] {
                after = m_desktop.screenshot();
                return countPixels(after, plainColour, 8, overlap) < covered / 10
                    || changedArea(before, after, QRegion(after.rect()) - QRegion(plasmaPanel(after))).isValid();
            },
            15000);
        keep(after, QStringLiteral("second-launch"));
        QVERIFY2(answered, "the second launch changed nothing on the screen");
        QVERIFY2(countPixels(after, plainColour, 8, overlap) < covered / 10,
                 "the main window stayed behind (only the task manager changed)");
    }

    // The desktop's launcher, KRunner on Alt+Space, with the application's
    // name and Enter while a Wayland window covers the running one: the
    // launch (with KRunner's activation token) brings the window forward.
    void theDesktopsLauncherBringsTheWindowForward()
    {
        const QRect plain = boundsOfColour(m_desktop.screenshot(), plainColour);
        QVERIFY(m_desktop.clickAt(QPoint(plain.left() + 20, plain.center().y())));
        QVERIFY(m_plain.awaitActive());
        // Below KRunner, which stands at the top of the screen.
        const QRect overlap = plain & m_mainWindow & QRect(0, 160, m_empty.width(), m_empty.height());
        QVERIFY2(overlap.width() > 100 && overlap.height() > 100, qPrintable(sizeText(overlap)));
        int covered = 0;
        QVERIFY(waitUntil(
            [&] {
                covered = countPixels(m_desktop.screenshot(), plainColour, 8, overlap);
                return covered > overlap.width() * overlap.height() * 9 / 10;
            },
            10000));

        // KRunner searches the installed programs only: its search of open
        // windows would offer the running window too, and Enter on that
        // result switches to the window without a launch. Its first start
        // takes a few seconds; it takes the keyboard.
        QFile runnerSettings(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/krunnerrc"));
        QVERIFY(runnerSettings.open(QIODevice::Append));
        runnerSettings.write("[Plugins]\nwindowsEnabled=false\n");
        runnerSettings.close();
        KWinWindows kwin;
        const auto runnerActive = [&] {
            for (const QJsonValue window : kwin.list()) {
                if (window[QStringLiteral("resourceClass")].toString().contains(QLatin1String("krunner"))
                    && window[QStringLiteral("active")].toBool())
                    return true;
            }
            return false;
        };
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Alt_L, XKB_KEY_space}));
        QVERIFY2(waitUntil(runnerActive, 30000), qPrintable(describe(kwin.list())));
        for (const char letter : QByteArrayLiteral("brindlewick"))
            QVERIFY(m_desktop.pressKeys({quint32(letter)}));
        // The application's entry comes first under the field, with its icon
        // (the icon's dark tile).
        const QRect results(m_empty.width() / 3, 0, m_empty.width() / 3, 120);
        QImage search;
        int tile = 0;
        const bool found = waitUntil(
            [&] { return (tile = countPixels(search = m_desktop.screenshot(), QColor(0x15, 0x17, 0x1C), 10, results)) >= 100; },
            15000);
        keep(search, QStringLiteral("launcher-search"));
        QVERIFY2(found, qPrintable(QStringLiteral("%1 pixels of the icon's tile in KRunner").arg(tile)));

        QVERIFY(m_desktop.pressKeys({XKB_KEY_Return}));
        QImage after;
        const bool forward = waitUntil(
            [&] { return countPixels(after = m_desktop.screenshot(), plainColour, 8, overlap) < covered / 10; }, 20000);
        keep(after, QStringLiteral("launcher"));
        QVERIFY2(forward, "the main window stayed behind");
    }

    // Ctrl+Alt+Space over a focused Wayland window brings up the capture
    // panel; the panel is no entry of the task manager nor of Alt+Tab.
    void theKeyBringsUpThePanelOverAWaylandWindow()
    {
        QRect plain = boundsOfColour(m_desktop.screenshot(), plainColour);
        QVERIFY(m_desktop.clickAt(QPoint(plain.left() + 20, plain.center().y())));
        QVERIFY(m_plain.awaitActive());
        QVERIFY(waitUntil([&] { return countPixels(m_desktop.screenshot(), plainColour, 8, plain) > plain.width() * plain.height() * 9 / 10; },
                          10000));
        const QImage before = m_desktop.screenshot();
        // The window's own frame changes as it loses the focus; what covers
        // the window itself counts.
        const QRegion frame = QRegion(plain.adjusted(-48, -64, 48, 48)) - QRegion(plain);
        const QRegion outside = QRegion(before.rect()) - QRegion(plain);

        QVERIFY(m_desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space}));
        QRect shownPanel;
        QImage shown;
        const bool appeared = waitUntil(
            [&] {
                return (shownPanel = changedArea(before, shown = m_desktop.screenshot(), frame + outside)).width() >= 400;
            },
            20000);
        keep(before, QStringLiteral("before-shortcut"));
        keep(shown, QStringLiteral("capture-panel"));
        QVERIFY2(appeared, qPrintable(sizeText(shownPanel) + QLatin1Char('\n') + m_app.output()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_plain.isActive(), 10000);

        // KWin keeps it out of the task manager and the window switcher
        // (which lists normal windows and dialogs not marked to skip it)...
        KWinWindows kwin;
        QJsonArray ours;
        QJsonObject capture;
        QVERIFY2(waitUntil(
                     [&] {
                         ours = kwin.of(QStringLiteral("brindlewick"));
                         for (const QJsonValue window : ours) {
                             const QRect frame = frameOf(window);
                             if (frame.contains(shownPanel.center()) && frame.width() < m_mainWindow.width() - 100)
                                 capture = window.toObject();
                         }
                         return !capture.isEmpty();
                     },
                     10000),
                 qPrintable(describe(ours)));
        const bool switchable = !capture[QStringLiteral("skipSwitcher")].toBool()
            && (capture[QStringLiteral("normalWindow")].toBool() || capture[QStringLiteral("dialog")].toBool());
        QVERIFY2(capture[QStringLiteral("skipTaskbar")].toBool() && !switchable,
                 qPrintable(describe(QJsonArray{capture})));
        // ... and the task manager shows no entry more than before.
        QVERIFY2(taskManagerExtent(shown) <= taskManagerExtent(before) + 8,
                 qPrintable(QStringLiteral("task manager reaches %1, before %2")
                                .arg(taskManagerExtent(shown))
                                .arg(taskManagerExtent(before))));
        // Esc puts it away: where it was changes again.
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
        const QRegion elsewhere = QRegion(shown.rect()) - QRegion(shownPanel);
        QVERIFY2(waitUntil([&] { return changedArea(shown, m_desktop.screenshot(), elsewhere).isValid(); }, 10000),
                 "the panel stayed after Esc");
    }

    // The page's "notify" (a button of the fake web app's test controls,
    // clicked as the user clicks) shows in Plasma's popup with the
    // application's icon; a click on the popup brings the main window back
    // from the task manager.
    void aNotificationCarriesTheIconAndItsClickBringsTheWindowBack()
    {
        QCOMPARE(m_app.launchAgain({QStringLiteral("brindlewick://controls")}), 0);
        KWinWindows kwin;
        QJsonObject main;
        const auto mainIsActive = [&] {
            for (const QJsonValue window : kwin.of(QStringLiteral("brindlewick"))) {
                if (frameOf(window).width() >= m_mainWindow.width() - 100 && window[QStringLiteral("active")].toBool())
                    main = window.toObject();
            }
            return !main.isEmpty();
        };
        // KWin may keep the focus where the user is and mark the task
        // manager's entry as asking for attention instead (this colour): the
        // user answers with a click on it.
        const QColor attention(0xDC, 0xAF, 0x89);
        QRect asking;
        QVERIFY(waitUntil(
            [&] {
                const QImage screen = m_desktop.screenshot();
                return mainIsActive() || (asking = boundsOfColour(screen, attention, 12, plasmaPanel(screen))).width() > 20;
            },
            15000));
        if (main.isEmpty()) {
            QVERIFY(m_desktop.clickAt(asking.center()));
            QVERIFY(waitUntil(mainIsActive, 10000));
        }
        const QRect frame = frameOf(main);
        // The controls' page is up once its many buttons (this grey, a
        // little darker under the pointer) show, alike in two screenshots.
        const QColor buttonGrey(0xEF, 0xEF, 0xEF);
        QImage page;
        int previousButtons = -1;
        int buttons = 0;
        const bool loaded = waitUntil(
            [&] {
                previousButtons = std::exchange(buttons, countPixels(page = m_desktop.screenshot(), buttonGrey, 12, frame));
                return buttons > 10000 && buttons == previousButtons;
            },
            30000);
        keep(page, QStringLiteral("controls"));
        QVERIFY2(loaded, qPrintable(QStringLiteral("%1 pixels of buttons in the window at %2")
                                        .arg(buttons)
                                        .arg(sizeText(frame))));
        // The "notify" button: fifth of the first row of the controls, at
        // this place of a window of the default size with Breeze's frame.
        const QPoint notify = frame.topLeft() + QPoint(483, 260);
        QVERIFY2(countPixels(page, buttonGrey, 12, QRect(notify - QPoint(10, 5), QSize(20, 10))) > 50,
                 qPrintable(QStringLiteral("no button at %1,%2").arg(notify.x()).arg(notify.y())));
        QVERIFY(m_desktop.clickAt(notify));

        // The window is minimised once the popup is up: a click on the title
        // bar's button right after the one on the page could reach KWin
        // before XWayland had given the page its click.
        QJsonObject popup;
        QVERIFY2(waitUntil(
                     [&] {
                         for (const QJsonValue window : kwin.list()) {
                             if (window[QStringLiteral("notification")].toBool())
                                 popup = window.toObject();
                         }
                         return !popup.isEmpty();
                     },
                     20000),
                 qPrintable(m_app.output().right(2000)));
        // The minimise button of the window's title bar.
        QVERIFY(m_desktop.clickAt(QPoint(frame.right() - 62, frame.top() + 14)));
        const QRect shownAt = frameOf(popup);
        const QImage shown = m_desktop.screenshot();
        keep(shown, QStringLiteral("notification"));
        // The application's icon: its dark tile, with the mark on it. With
        // the application's desktop entry installed Plasma shows it at the
        // popup's heading, beside the application's name (16 px).
        const int tile = countPixels(shown, QColor(0x15, 0x17, 0x1C), 10, shownAt);
        QVERIFY2(tile >= 100, qPrintable(QStringLiteral("%1 pixels of the icon's tile in the popup at %2")
                                             .arg(tile)
                                             .arg(sizeText(shownAt))));
        QTRY_VERIFY_WITH_TIMEOUT(kwin.of(QStringLiteral("brindlewick")).size() >= 1
                                     && [&] {
                                            for (const QJsonValue window : kwin.of(QStringLiteral("brindlewick"))) {
                                                if (frameOf(window).width() >= m_mainWindow.width() - 100)
                                                    return window[QStringLiteral("minimized")].toBool();
                                            }
                                            return false;
                                        }(),
                                 5000);

        // The popup's body, left of the icon and below its heading.
        QVERIFY(m_desktop.clickAt(QPoint(shownAt.left() + shownAt.width() / 4, shownAt.center().y())));
        bool back = false;
        QVERIFY2(waitUntil(
                     [&] {
                         for (const QJsonValue window : kwin.of(QStringLiteral("brindlewick"))) {
                             if (frameOf(window).width() >= m_mainWindow.width() - 100)
                                 back = !window[QStringLiteral("minimized")].toBool();
                         }
                         return back;
                     },
                     10000),
                 "the window stayed minimised after the click on the notification");
        keep(m_desktop.screenshot(), QStringLiteral("notification-clicked"));
    }


    // A widget of the widget host (started as at login, one widget placed)
    // is no entry of the task manager nor of Alt+Tab, and KWin keeps it
    // below normal windows.
    void theWidgetsKeepToTheDesktop()
    {
        QVERIFY(host::Placements().save({{QStringLiteral("com.brindlewick.widget.today"), QPoint(60, 120)}}));
        QProcess widgetHost;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the host's own choice, as at login
        widgetHost.setProcessEnvironment(environment);
        widgetHost.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                         {QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE)});
        QVERIFY(widgetHost.waitForStarted());
        KWinWindows kwin;
        QJsonArray widgets;
        QVERIFY2(waitUntil([&] { return !(widgets = kwin.of(QStringLiteral("brindlewick-widget-host"))).isEmpty(); },
                           30000),
                 qPrintable(describe(kwin.list())));
        keep(m_desktop.screenshot(), QStringLiteral("widget"));
        for (const QJsonValue widget : widgets) {
            const bool switchable = !widget[QStringLiteral("skipSwitcher")].toBool()
                && (widget[QStringLiteral("normalWindow")].toBool() || widget[QStringLiteral("dialog")].toBool());
            QVERIFY2(widget[QStringLiteral("skipTaskbar")].toBool() && !switchable
                         && widget[QStringLiteral("keepBelow")].toBool(),
                     qPrintable(describe(widgets)));
        }
        widgetHost.terminate();
        QVERIFY(widgetHost.waitForFinished(10000));
    }

    // Plasma's tray calls Activate with a point on a click: the glance opens
    // above the item, inside the work area, at each opening; each is closed
    // another way.
    void theGlanceOpensAtTheItemEveryTimeAndClosesOnEscOrAClickElsewhere_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("a second click on the item") << QStringLiteral("item");
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("a click on the desktop") << QStringLiteral("desktop");
    }
    void theGlanceOpensAtTheItemEveryTimeAndClosesOnEscOrAClickElsewhere()
    {
        QFETCH(QString, closing);
        const QRect work = workArea();
        QVERIFY2(work.isValid() && work.bottom() < m_empty.height() - 20,
                 qPrintable(QStringLiteral("work area ") + sizeText(work)));
        // The item comes first in the tray; the rest moved aside for it.
        QRect tray;
        QVERIFY2(waitUntil([&] { return (tray = newInTray(m_empty, m_desktop.screenshot())).width() >= 16; }, 30000),
                 "no status item in the tray");
        const QPoint item(tray.left() + 11, plasmaPanel(m_empty).center().y());
        // The glance stands in the right half, over the item; what changes
        // elsewhere (the main window as it loses the focus) does not count.
        QVERIFY(m_desktop.moveTo(QPoint(40, 40)));
        const QImage before = m_desktop.screenshot();
        const QRect right(before.width() / 2, 0, before.width() / 2, before.height());
        QVERIFY(m_desktop.clickAt(item));
        QRect card;
        QImage shown;
        const bool opened = waitUntil(
            [&] {
                return (card = boundsOfNewColour(before, shown = m_desktop.screenshot(), glanceCard, 4, right)).height()
                    >= 200;
            },
            15000);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        keep(shown, QStringLiteral("glance-") + tag);
        QVERIFY2(opened, qPrintable(QStringLiteral("no glance: ") + sizeText(card) + QLatin1Char('\n') + m_app.output()));
        // Inside the work area (above the panel, on the screen) and at the
        // item: the card's bottom edge at most the placement's 4 px (and
        // KWin's rounding) above the panel, not the room of the shadow that
        // the window carries around the card; the item under the card.
        // Judged once the glance is closed again, so that the next row
        // starts without it.
        const bool placed = work.contains(card) && work.bottom() - card.bottom() <= 4 + 2 && card.left() <= item.x()
            && item.x() <= card.right();
        const QString placement = QStringLiteral("card %1, work area %2, item at %3,%4")
                                      .arg(sizeText(card), sizeText(work))
                                      .arg(item.x())
                                      .arg(item.y());

        if (closing == QLatin1String("item"))
            QVERIFY(m_desktop.clickAt(item));
        else if (closing == QLatin1String("Esc"))
            QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
        else
            QVERIFY(m_desktop.clickAt(QPoint(40, 40)));
        QImage after;
        const bool closed = waitUntil(
            [&] { return boundsOfNewColour(before, after = m_desktop.screenshot(), glanceCard, 4, right).isEmpty(); },
            10000);
        keep(after, QStringLiteral("glance-closed-") + tag);
        QVERIFY2(closed, "the glance stayed open");
        QVERIFY2(placed, qPrintable(placement));
    }

private:
    PlainWindow m_plain;
    GnomeDesktop m_desktop;
    DesktopApp m_app;
    QImage m_empty;
    QRect m_mainWindow;
};

QTEST_MAIN(TestAppOnPlasma)
#include "tst_app_on_plasma.moc"
