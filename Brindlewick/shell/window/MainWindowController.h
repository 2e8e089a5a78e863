#pragma once

#include "Brindlewick/shell/window/MainWindowing.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>

class BWWebView;
class LaunchOverlaying;
class MainContentView;
class MainWindow;
class QWidget;

// The main window: the web view under the launch overlay, painted in the
// theme's background, hidden (never destroyed) when closed, its frame saved
// under "MainWindow" and its full screen remembered for the next launch.
// The web view, and with it the engine, is made on its first use, so that
// the window and its overlay can be shown first.
// Made once by the coordinator; lives for the whole process.
class MainWindowController : public QObject, public MainWindowing {
    Q_OBJECT
public:
    // Makes the overlay, given the web view once made; none: a stand-in that
    // shows nothing.
    using OverlayFactory = std::function<std::unique_ptr<LaunchOverlaying>()>;

    static constexpr int DefaultWidth = 1280;
    static constexpr int DefaultHeight = 820;
    static constexpr int MinimumWidth = 900;
    static constexpr int MinimumHeight = 600;
    // What the first size leaves free of a screen's available area, for the
    // window manager's frame.
    static constexpr int FrameAllowance = 64;

    // The first size on a screen whose available area is `available`: the
    // default, made smaller where the screen is (at any scale); the minimum
    // size never exceeds it. Without a screen, the default.
    static QSize firstSize(QSize available);

    explicit MainWindowController(const OverlayFactory& makeOverlay = {}, QObject* parent = nullptr);
    ~MainWindowController() override;

    void show() override;
    // In place (history push and "popstate") when the web app has loaded,
    // shows no offline notice, is not loading and the page is the web app's,
    // and the path is an in-app path; otherwise, or when the page's script
    // fails, a load of the path's URL.
    void navigate(const QString& path) override;
    bool isWindowVisible() const override;
    BWWebView* webView() override;
    bool hasWebView() const { return m_webView; }

    // Paints window, content, the area under the page and the overlay in the
    // theme's window background.
    void applyTheme();

    QWidget* window() const;
    MainContentView* container() const { return m_container; }
    LaunchOverlaying* overlay() const { return m_overlay.get(); }
    bool hasShown() const { return m_hasShown; }

    // How long an in-place navigation may take to answer before the path is
    // loaded instead.
    static constexpr int NavigationScriptTimeoutMs = 3000;

private:
    void loadPath(const QString& path);
    void saveFrame();

    MainWindow* m_window;
    MainContentView* m_container;
    BWWebView* m_webView;
    std::unique_ptr<LaunchOverlaying> m_overlay;
    bool m_hasShown = false;
    bool m_frameRestored = false;
};
