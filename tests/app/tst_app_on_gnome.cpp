// The application on GNOME on Wayland, driven as its user does there and
// judged by the shell's screenshots. One desktop and one run of the
// application serve every case, in order.
// The capture shortcut: Ctrl+, opens the settings, Tab moves into the
// shortcut field and Ctrl+Alt+Space is recorded there, which adds the key to
// the desktop's own keyboard shortcuts (and only then); the key pressed over
// a Wayland window then brings up the capture panel.
// The status item: its icon stands out from the black top bar.
// A second launch while another window has the focus: the window comes
// forward or the desktop asks for attention.

#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTest>

#include <cmath>
#include <utility>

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

// A plain Wayland window of this test: focused, it holds the keyboard.
class PlainWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0x6A, 0x2C, 0x91)); }
};

// What appeared in the top bar's right half (left of the system menu,
// right of the clock): the status items.
QRect newInTopBar(const QImage& before, const QImage& after)
{
    constexpr int barHeight = 28;
    QRect area;
    for (int y = 0; y < barHeight; ++y) {
        for (int x = after.width() / 2 + 160; x < after.width() - 64; ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 8)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QString sizeText(QRect rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

} // namespace

class TestAppOnGnome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_desktop.isAvailable(), "not on the GNOME test desktop");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        m_empty = m_desktop.screenshot();
        QVERIFY2(!m_empty.isNull(), qPrintable(m_desktop.errorString()));
        QVERIFY2(m_app.start(), qPrintable(m_app.errorString()));
        // The main window is up once a large part of the screen changed, and
        // in place once two screenshots agree on where.
        QRect previous;
        QVERIFY2(waitUntil(
                     [&] {
                         previous = std::exchange(m_mainWindow, changedArea(m_empty, m_desktop.screenshot()));
                         return m_mainWindow.width() > 600 && previous == m_mainWindow;
                     },
                     90000),
                 qPrintable(m_app.output()));
        keep(m_desktop.screenshot(), QStringLiteral("main-window"));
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
            [&] { return (plain = boundsOfColour(m_desktop.screenshot(), QColor(0x6A, 0x2C, 0x91))).width() >= 350; },
            10000));
        QVERIFY(m_desktop.clickAt(plain.center()));
        QTRY_VERIFY_WITH_TIMEOUT(window.isActive(), 10000);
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

    // A second launch (from a terminal: no activation token) while another
    // window has the focus is never a silent no-op: the running window comes
    // forward, or the desktop says that it asks for attention (the shell's
    // "is ready" banner).
    void aSecondLaunchBringsTheWindowForwardOrAsksForAttention()
    {
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Escape}));
        PlainWindow window;
        window.resize(900, 620);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QRect plain;
        QVERIFY(waitUntil(
            [&] { return (plain = boundsOfColour(m_desktop.screenshot(), QColor(0x6A, 0x2C, 0x91))).width() >= 880; },
            10000));
        QVERIFY(m_desktop.clickAt(plain.center()));
        QTRY_VERIFY_WITH_TIMEOUT(window.isActive(), 10000);
        const QRect overlap = plain & m_mainWindow;
        QVERIFY2(overlap.width() > 100 && overlap.height() > 100, qPrintable(sizeText(overlap)));
        const int covered = countPixels(m_desktop.screenshot(), QColor(0x6A, 0x2C, 0x91), 8, overlap);

        QCOMPARE(m_app.launchAgain({}), 0);
        // The shell's banners are this grey, in the middle under the top bar.
        const QColor bannerGrey(63, 63, 63);
        const QRect bannerStrip(m_empty.width() / 3, 32, m_empty.width() / 3, 90);
        QImage after;
        const bool answered = waitUntil(
            [&] {
                after = m_desktop.screenshot();
                return countPixels(after, QColor(0x6A, 0x2C, 0x91), 8, overlap) < covered / 10
                    || countPixels(after, bannerGrey, 4, bannerStrip) > bannerStrip.width() * 40;
            },
            15000);
        keep(after, QStringLiteral("second-launch"));
        QVERIFY2(answered, "the second launch changed nothing on the screen");
    }

private:
    GnomeDesktop m_desktop;
    DesktopApp m_app;
    QImage m_empty;
    QRect m_mainWindow;
};

QTEST_MAIN(TestAppOnGnome)
#include "tst_app_on_gnome.moc"
