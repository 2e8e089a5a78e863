#pragma once

#include <QTimer>
#include <QWebEngineView>
#include <chrono>

class WebPolicy;
class BWWebPage;

// The main window's web view: the named persistent profile, our user agent,
// page elements allowed into full screen (which takes the window with them),
// media without a user gesture, the page bridge, the navigation policy, the
// theme's colour under the page, and a 60 s limit on the main document's
// answer of each main-frame load (images and frames of a page that arrived
// are not timed). Its first load, of the in-app path it is made with, starts
// at once.
class BWWebView : public QWebEngineView {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultLoadTimeout{60000};

    explicit BWWebView(const QString& path, QWidget* parent = nullptr);
    ~BWWebView() override;

    WebPolicy* policy() const { return m_policy; }

    // How long the main document of a main-frame load may take to arrive
    // before the load counts as failed.
    void setLoadTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds loadTimeout() const;
    bool isLoading() const { return m_loading; }
    // A page element holds the window in full screen; leaving it returns
    // the window to the state it had before (normal, maximised or full
    // screen).
    bool isElementFullScreen() const { return m_elementFullScreen; }

    // Paints the area under the page in the theme's window background.
    void applyThemeBackground();

Q_SIGNALS:
    // The document of the current main-frame load has been drawn and can be
    // used, though its images or frames may still be loading (at most once
    // per load, and not for a load that ended first; see DocumentShownWatch).
    void documentShown();

private:
    // The progress the engine reports for a load whose document has not
    // arrived yet.
    static constexpr int StartingLoadProgress = 10;

    WebPolicy* m_policy;
    BWWebPage* m_page;
    QTimer m_loadTimer;
    bool m_loading = false;
    bool m_elementFullScreen = false;
    Qt::WindowStates m_stateBeforeElementFullScreen;
};
