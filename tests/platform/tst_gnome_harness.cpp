// The GNOME test harness: a test started with bw_add_gnome_test runs on a
// GNOME Shell desktop of its own; keys and clicks reach windows through the
// compositor and screenshots show what the screen shows.

#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// A window of one colour that keeps the last click and key it received.
class ColourWindow : public QRasterWindow {
public:
    explicit ColourWindow(QColor colour)
        : m_colour(colour)
    {
    }
    QColor m_colour;
    QPoint lastClick{-1, -1};
    int lastKey = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }
    void mousePressEvent(QMouseEvent* event) override { lastClick = event->position().toPoint(); }
    void keyPressEvent(QKeyEvent* event) override { lastKey = event->key(); }
};

} // namespace

class TestGnomeHarness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_desktop.isAvailable(), "not on the GNOME test desktop");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    }

    void aWindowShowsInTheScreenshotWhereClicksAndKeysReachIt()
    {
        const QColor colour(0x13, 0xC7, 0x8A);
        ColourWindow window(colour);
        window.resize(420, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QRect seen;
        // QTRY_* counts rounds, not time: a screenshot takes a while.
        QVERIFY(waitUntil([&] { return (seen = boundsOfColour(m_desktop.screenshot(), colour)).width() >= 400; }, 15000));
        // Scale 1: the window's pixels are the screen's.
        QVERIFY2(qAbs(seen.width() - 420) <= 2 && qAbs(seen.height() - 300) <= 2,
                 qPrintable(QStringLiteral("seen %1x%2").arg(seen.width()).arg(seen.height())));

        // A click at a point of the screen lands at that point of the window.
        const QPoint offset(100, 80);
        QVERIFY2(m_desktop.clickAt(seen.topLeft() + offset), qPrintable(m_desktop.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(window.lastClick != QPoint(-1, -1), 5000);
        QVERIFY2((window.lastClick - offset).manhattanLength() <= 3,
                 qPrintable(QStringLiteral("click at %1,%2").arg(window.lastClick.x()).arg(window.lastClick.y())));

        // Keys go to the focused window.
        QTRY_VERIFY_WITH_TIMEOUT(window.isActive(), 5000);
        QVERIFY2(m_desktop.pressKeys({XKB_KEY_b}), qPrintable(m_desktop.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(window.lastKey, int(Qt::Key_B), 5000);
    }

private:
    GnomeDesktop m_desktop;
};

QTEST_MAIN(TestGnomeHarness)
#include "tst_gnome_harness.moc"
