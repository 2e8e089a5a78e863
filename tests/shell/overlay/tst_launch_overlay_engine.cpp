#include "Brindlewick/shell/overlay/LaunchOverlayController.h"
#include "Brindlewick/shell/overlay/LaunchOverlayView.h"
#include "Brindlewick/shell/overlay/OfflineView.h"
#include "Brindlewick/shell/overlay/PillButton.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "Brindlewick/shell/window/MainWindowController.h"
#include "platform/UserDefaults.h"
#include "shell/PageServer.h"
#include "support/TestSandbox.h"

// Qt's slow-motion switch for animations; its header still uses the keyword
// this project builds without.
#define emit Q_EMIT
#include <QtCore/private/qabstractanimation_p.h>
#undef emit

#include <QElapsedTimer>
#include <QScreen>
#include <QTcpServer>
#include <QTest>

namespace {

const QColor overlayBackground(0xF5F1E8); // the light theme's
const QColor pageBackground(0x2050A0); // the test web app's

bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The overlay over the real engine in a real window on an X server: what
// the screen shows, not what the widgets would paint offscreen.
class TestLaunchOverlayEngine : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

    // One pixel of the window as the X server has it, away from the notice.
    static QColor onScreen(QWidget* window)
    {
        return window->screen()->grabWindow(window->winId(), 24, 24, 1, 1).toImage().pixelColor(0, 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        WebPolicy::urlOpener() = [](const QUrl&) {};
    }

    void aStoppedServiceGivesTheNoticeAndRetryingLoadsTheAppOverTheEngine()
    {
        // The web app's origin, with nothing listening on it yet.
        int port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"),
                                                    QStringLiteral("http://127.0.0.1:%1").arg(port));

        MainWindowController controller(&LaunchOverlayController::forMainWindow);
        auto* overlay = dynamic_cast<LaunchOverlayController*>(controller.overlay());
        QVERIFY(overlay);
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        controller.webView(); // the engine starts behind the overlay

        QTRY_VERIFY_WITH_TIMEOUT(overlay->isOffline(), 30000);
        OfflineView* notice = overlay->overlayView()->offlineView();
        QVERIFY(notice);
        QTRY_VERIFY(near(onScreen(controller.window()), overlayBackground));
        QVERIFY(!overlay->hasLoadedPage());

        PageServer service(QStringLiteral(BW_OVERLAY_TEST_PAGES "/app"));
        QVERIFY(service.start(port));
        // Animations run eight times slower from here, so that a loaded
        // machine still draws frames in the middle of the 0.22 s fade.
        QUnifiedTimer::instance()->setSlowdownFactor(8);
        QUnifiedTimer::instance()->setSlowModeEnabled(true);
        QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
        QCOMPARE(overlay->model()->phase(), LaunchOverlayModel::Phase::launching);

        // The overlay fades over the page the engine draws: on the way the
        // screen shows a blend of the two, then the page alone.
        QTRY_VERIFY_WITH_TIMEOUT(overlay->hasLoadedPage(), 30000);
        bool sawBlend = false;
        QElapsedTimer waited;
        waited.start();
        while (!overlay->isHostingViewHidden() && waited.elapsed() < 10000) {
            const QColor pixel = onScreen(controller.window());
            if (!overlay->isVisible() && !near(pixel, overlayBackground, 12) && !near(pixel, pageBackground, 12))
                sawBlend = true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QUnifiedTimer::instance()->setSlowModeEnabled(false);
        QVERIFY(overlay->isHostingViewHidden());
        QVERIFY(sawBlend);
        QTRY_VERIFY2(near(onScreen(controller.window()), pageBackground),
                     qPrintable(onScreen(controller.window()).name()));
        QVERIFY(controller.webView()->hasFocus() || controller.window()->focusWidget() == nullptr
                || controller.webView()->isAncestorOf(controller.window()->focusWidget()));
    }

    void aPageWhoseImageNeverAnswersIsUncovered()
    {
        PageServer service(QStringLiteral(BW_OVERLAY_TEST_PAGES "/hanging"));
        QVERIFY(service.start());
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), service.origin());

        MainWindowController controller(&LaunchOverlayController::forMainWindow);
        auto* overlay = dynamic_cast<LaunchOverlayController*>(controller.overlay());
        QVERIFY(overlay);
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        controller.webView();

        // The page's load never ends while its image hangs, yet the overlay
        // leaves and the screen shows the page.
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isHostingViewHidden(), 30000);
        QVERIFY(controller.webView()->isLoading());
        QVERIFY(!overlay->isOffline());
        QTRY_VERIFY2(near(onScreen(controller.window()), pageBackground),
                     qPrintable(onScreen(controller.window()).name()));
    }
};

QTEST_MAIN(TestLaunchOverlayEngine)
#include "tst_launch_overlay_engine.moc"
