#pragma once

#include "Brindlewick/shell/settings/SettingsView.h"
#include "Brindlewick/style/palette/GlanceTheme.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace platform {
class LoginItem;
}

// The settings window: built the first time it is shown, kept when closed
// (closing only hides it), and shown again as it was left. While it exists,
// every activation of the application reads the login item's state again, so
// the form follows changes made in the desktop's own settings.
//
// The window is a dialog of fixed size that fits its form exactly: 460 wide
// (wider only if the form cannot be narrower), as high as the form is at
// that width. A message that appears or goes grows or shrinks it; the user
// cannot resize it. It wears the theme of the moment, and follows changes.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 460;

    struct Hooks {
        SettingsView::Context form;
        // Brings the application to the front.
        std::function<void()> activateApplication;
        // The login item the form switches (the application's own when empty).
        std::function<std::unique_ptr<platform::LoginItem>()> makeLoginItem;
        // Told of the window once it is made (the main menu lends it its keys).
        std::function<void(QWidget*)> windowMade;
        // The look of the moment ("system" decided); the style kit's by default.
        std::function<GlanceTheme()> theme;
    };

    explicit SettingsWindowController(Hooks hooks, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Builds the window on first use, centres it on the screen when it is
    // not visible, brings the application and the window to the front.
    void show();

    // The window, none until the first show.
    QWidget* window() const { return m_window.data(); }
    SettingsView* view() const { return m_view; }

private:
    void makeWindow();
    void centre();
    void applyTheme();

    Hooks m_hooks;
    QPointer<QWidget> m_window;
    SettingsView* m_view = nullptr;
};
