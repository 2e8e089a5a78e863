/*
 * Builds the main window with the overlay in place before any web view exists, then drives
 * showing, navigation, theming and saved geometry. The overlay and the web view share one grid
 * cell, and webView() makes the view on demand, slips it beneath and hands it to the overlay.
 * navigate() tries a script in the loaded page first and falls back to loadPath(). Saved settings
 * are read while building and on the first show, and written as the window reports changes.
 */
#include "Brindlewick/shell/window/MainWindowController.h"
#include "Brindlewick/style/theme/ThemeController.h"

#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/SpaNavigationScript.h"
#include "Brindlewick/shell/window/LaunchOverlaying.h"
#include "Brindlewick/shell/window/MainContentView.h"
#include "Brindlewick/shell/window/MainWindow.h"
#include "Brindlewick/shell/window/PageLoadTracker.h"
#include "Brindlewick/shell/window/ShellDefaults.h"
#include "Brindlewick/shell/window/ShellTheme.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWebEngineScript>

MainWindowController::MainWindowController(const OverlayFactory& makeOverlay, QObject* parent)
    : QObject(parent)
    , m_window(new MainWindow)
    , m_container(new MainContentView)
    , m_webView(nullptr)
{
    m_overlay = makeOverlay ? makeOverlay() : std::make_unique<PageLoadTracker>();

    m_window->setWindowTitle(tr("Brindlewick"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize first = firstSize(screen ? screen->availableGeometry().size() : QSize());
    // A minimum above the first size would push a small screen's window back over its edges: with
    // 1024 by 600 available, the first size is 960 by 536 and the minimum becomes 900 by 536.
    m_window->setMinimumSize(QSize(MinimumWidth, MinimumHeight).boundedTo(first));
    m_window->resize(first);

    auto* layout = new QGridLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (QWidget* hosting = m_overlay->hostingView())
        layout->addWidget(hosting, 0, 0);
    auto* windowLayout = new QGridLayout(m_window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(m_container, 0, 0);

    // Centred, unless a frame was saved.
    if (screen) {
        QRect frame(QPoint(), first);
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    const QVariant saved = platform::UserDefaults::standard().value(ShellDefaults::MainWindowFrame);
    if (saved.canConvert<QByteArray>() && !saved.toByteArray().isEmpty())
        m_window->restoreGeometry(saved.toByteArray());
    // saveFrame() writes nothing until this is set, so the placement above cannot replace the
    // saved frame.
    m_frameRestored = true;

    connect(m_window, &MainWindow::geometryChanged, this, &MainWindowController::saveFrame);
    // Only the user's own choice is remembered, not a page element's.
    connect(m_window, &MainWindow::fullScreenChanged, this, [this](bool fullScreen) {
        if (!m_webView || !m_webView->isElementFullScreen())
            platform::UserDefaults::standard().setValue(ShellDefaults::MainWindowFullScreen, fullScreen);
    });

    applyTheme();
    platform::NotificationCenter::defaultCenter().observe(ThemeController::didChangeNotification, this,
                                                          [this](const QVariant&) { applyTheme(); });
    // Queued, so that the palette is set after the window's changeEvent() has returned, not in the
    // middle of it.
    connect(m_window, &MainWindow::appearanceChanged, this,
            [this] { QMetaObject::invokeMethod(this, &MainWindowController::applyTheme, Qt::QueuedConnection); });
}

QSize MainWindowController::firstSize(QSize available)
{
    const QSize preferred(DefaultWidth, DefaultHeight);
    if (!available.isValid())
        return preferred;
    // Room for the window manager's frame, whose size is known only once
    // the window is shown: the title bar must stay on the screen.
    const QSize room = available - QSize(FrameAllowance, FrameAllowance);
    // Each side is cut separately: 1366 by 768 leaves room for 1302 by 704, so the window gets
    // 1280 by 704. The lower bound of 1 keeps the size positive on a screen smaller than the
    // allowance.
    return preferred.boundedTo(room.expandedTo(QSize(1, 1)));
}

MainWindowController::~MainWindowController()
{
    // The overlay may refer to the web view, which the window owns.
    m_overlay.reset();
    delete m_window;
}

QWidget* MainWindowController::window() const
{
    return m_window;
}

BWWebView* MainWindowController::webView()
{
    if (m_webView)
        return m_webView;
    m_webView = new BWWebView(QStringLiteral("/"));
    static_cast<QGridLayout*>(m_container->layout())->addWidget(m_webView, 0, 0);
    // Added to the same cell later than the overlay, the view would otherwise lie on top of it.
    if (QWidget* hosting = m_overlay->hostingView())
        m_webView->stackUnder(hosting);
    if (m_container->isVisible())
        m_webView->show();
    m_overlay->cover(m_webView);
    return m_webView;
}

bool MainWindowController::isWindowVisible() const
{
    return m_window->isVisible() && !m_window->isMinimized();
}

void MainWindowController::show()
{
    // Read before the flag is set: later calls stop after raising the window, so the launch and
    // the stored full screen apply once.
    const bool wasShown = m_hasShown;
    m_hasShown = true;
    // Back from the taskbar keeping maximised or full screen; showing,
    // raising and activating alone leave a minimised window where it is.
    if (m_window->isMinimized())
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | m_window->restoredState());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (wasShown)
        return;
    m_overlay->startLaunchIfIdle();
    if (platform::UserDefaults::standard().value(ShellDefaults::MainWindowFullScreen).toBool()
        && !m_window->isFullScreen())
        m_window->showFullScreen();
}

void MainWindowController::navigate(const QString& path)
{
    BWWebView* view = webView();
    // When the line above has just made the view, no page has finished in it, so loadPath() takes
    // over. An offline notice counts only while the overlay is visible.
    const bool inPlace = m_overlay->hasLoadedPage() && !(m_overlay->isVisible() && m_overlay->isOffline())
        && !view->isLoading() && isAppHost(view->url());
    const std::optional<QString> script = inPlace ? spaNavigationScript(path) : std::nullopt;
    if (!script) {
        loadPath(path);
        return;
    }
    // The script's own failure answers false; a page that goes away
    // meanwhile answers nothing, and the time-out loads the path instead.
    const QString guarded = QStringLiteral("(() => { try { ") + *script
        + QStringLiteral(" return true; } catch (e) { return false; } })()");
    // Shared by the timer and the script's callback: whichever comes first sets it and the other
    // then does nothing, so one call loads the path at most once.
    auto answered = std::make_shared<bool>(false);
    auto* timeout = new QTimer(this);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, path, answered, timeout] {
        timeout->deleteLater();
        if (*answered)
            return;
        *answered = true;
        loadPath(path);
    });
    timeout->start(NavigationScriptTimeoutMs);
    // The callback may come after the controller is gone. The timer is the controller's child, so
    // it is touched only once the guard and the flag show that it still exists and has not fired.
    QPointer<MainWindowController> guard(this);
    view->page()->runJavaScript(guarded, QWebEngineScript::MainWorld,
                                [guard, path, answered, timeout](const QVariant& result) {
                                    if (!guard || *answered)
                                        return;
                                    *answered = true;
                                    timeout->stop();
                                    timeout->deleteLater();
                                    // An invalid result converts to false too, so a script that
                                    // gave no value also leads to a load.
                                    if (result.toBool() != true)
                                        guard->loadPath(path);
                                });
}

void MainWindowController::loadPath(const QString& path)
{
    webView()->load(urlForPath(path));
}

void MainWindowController::applyTheme()
{
    const QColor background = ShellTheme::current().backgroundColor();
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, background);
    m_window->setPalette(palette);
    m_container->setBackgroundColor(background);
    if (m_webView)
        m_webView->applyThemeBackground();
    m_overlay->applyTheme();
}

void MainWindowController::saveFrame()
{
    // Changes reported while the window is hidden are left out, so the last frame it had on screen
    // stays stored.
    if (!m_frameRestored || !m_window->isVisible())
        return;
    platform::UserDefaults::standard().setValue(ShellDefaults::MainWindowFrame, m_window->saveGeometry());
}
