#pragma once

#include <QString>

class BWWebView;

// What the coordinator and its callers do with the main window.
class MainWindowing {
public:
    virtual ~MainWindowing() = default;

    // Shows the window and brings it to the front; the first show also starts
    // the launch overlay and restores full screen.
    virtual void show() = 0;
    // Moves the web app to an in-app path, in place when it can.
    virtual void navigate(const QString& path) = 0;
    virtual bool isWindowVisible() const = 0;
    // The main web view, made with its engine profile and first load on
    // first use (none in tests that need no page).
    virtual BWWebView* webView() = 0;
};
