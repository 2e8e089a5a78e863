#include "Brindlewick/shell/window/MainWindowController.h"
#include "support/TestSandbox.h"

#include <QScreen>
#include <QTest>
#include <QWindow>

// A first start (no saved frame) on a 1920x1080 screen at the scale that
// each run of this test sets with QT_SCALE_FACTOR. The window manager's frame, title bar included, must fit the
// screen's available area, so the window can be moved and resized.
class TestMainWindowFirstFrame : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

private Q_SLOTS:
    void theFirstFrameFitsTheScreen()
    {
        MainWindowController controller;
        QWidget* window = controller.window();
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The frame is known once the window manager has put its decoration on.
        QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry() != window->geometry(), 20000);

        const QRect available = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6 at scale %7")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())
                                                           .arg(available.width())
                                                           .arg(available.height())
                                                           .arg(window->devicePixelRatioF())));
        QVERIFY(window->minimumWidth() <= available.width() && window->minimumHeight() <= available.height());
        // Still a sizeable window, not a sliver; the default size where the
        // screen has room for it.
        QVERIFY(window->width() >= available.width() / 2 && window->height() >= available.height() / 2);
        if (available.width() >= 1600 && available.height() >= 1000) {
            QCOMPARE(window->size(), QSize(1280, 820));
            QCOMPARE(window->minimumSize(), QSize(900, 600));
        }
    }
};

QTEST_MAIN(TestMainWindowFirstFrame)
#include "tst_main_window_first_frame.moc"
