// KWin's screenshots as the driver and the Plasma benchmark take them: an
// area comes back as exactly those pixels of the workspace, in place.

#include "KWinScreenshot.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"
#include "support/PlainWindow.h"

#include <QDBusConnection>
#include <QTest>

// The tests share one window of a plain colour and the place where it was found on screen, so
// initTestCase() has to find it before any area is grabbed.
class TestKWinScreenshot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_desktop.isAvailable(), "not on the Plasma test desktop");
        m_window.resize(420, 300);
        m_window.show();
        // Grabs the workspace until the colour spans at least 400 of the window's 420 pixels;
        // m_seen keeps the bounds from the last try.
        QVERIFY(waitUntil([&] { return (m_seen = boundsOfColour(m_kwin.captureWorkspace(), plainColour)).width() >= 400; },
                          15000));
    }

    void anAreaIsTheWorkspacesPixelsThere_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<bool>("fromTheWindow");
        // Window rows are relative to its top left corner. This one starts 30 left of it and 20
        // above, so 50x30 of its 80x50 pixels, 1500, are the window's.
        QTest::newRow("across the window's corner") << QRect(-30, -20, 80, 50) << true;
        QTest::newRow("a strip inside the window") << QRect(40, 40, 200, 9) << true;
        QTest::newRow("one pixel of the window") << QRect(10, 10, 1, 1) << true;
        QTest::newRow("the screen's corner") << QRect(0, 0, 64, 48) << false;
    }

    void anAreaIsTheWorkspacesPixelsThere()
    {
        QFETCH(QRect, area);
        QFETCH(bool, fromTheWindow);
        if (fromTheWindow)
            area.translate(m_seen.topLeft());

        const QImage grabbed = m_kwin.captureArea(area);
        QVERIFY2(!grabbed.isNull(), qPrintable(m_kwin.error()));
        QCOMPARE(grabbed.size(), area.size());
        // The window's pixels where it lies, nothing of it elsewhere.
        const QRect ofTheWindow = area.intersected(m_seen);
        // With no overlap the intersection is empty and the expected count 0.
        QCOMPARE(countPixels(grabbed, plainColour, 0), ofTheWindow.width() * ofTheWindow.height());
        const QImage workspace = m_kwin.captureWorkspace();
        QVERIFY2(!workspace.isNull(), qPrintable(m_kwin.error()));
        // One common format, without alpha, lets the comparison look at colours alone.
        QCOMPARE(grabbed.convertToFormat(QImage::Format_RGB32),
                 workspace.copy(area).convertToFormat(QImage::Format_RGB32));
    }

private:
    GnomeDesktop m_desktop;
    KWinScreenshot m_kwin{QDBusConnection::sessionBus()};
    PlainWindow m_window;
    QRect m_seen;
};

QTEST_MAIN(TestKWinScreenshot)
#include "tst_kwin_screenshot.moc"
