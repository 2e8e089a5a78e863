#pragma once

#include "Brindlewick/shell/settings/LoginItemModel.h"
#include "Brindlewick/style/palette/GlanceTheme.h"

#include <QWidget>
#include <functional>
#include <memory>

class CaptureShortcut;
class QCheckBox;
class QLabel;
class QPushButton;
class ShortcutRecorder;

namespace platform {
class UserDefaults;
}

// The settings form: the quick-capture shortcut, launch at login, the two
// status-item choices, and the way to the web app's account settings. The
// two choices are written to the defaults as soon as they change (a missing
// value reads as on); the shortcut's recorder writes the binding, which the
// shortcut then grabs. It wears the native views' look: the glance's sans
// face and, for its theme, the glance palette (light until told).
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Context {
        platform::UserDefaults* defaults = nullptr;
        CaptureShortcut* shortcut = nullptr;
        // Shows the main window at the web app's account settings.
        std::function<void()> openAccountSettings;
        // Opens the desktop's list of programs started at login.
        std::function<void()> openLoginItems;
    };

    SettingsView(Context context, std::unique_ptr<LoginItemModel> loginItem, QWidget* parent = nullptr);
    ~SettingsView() override;

    LoginItemModel& loginItem() { return *m_loginItem; }

    // The look the form is drawn in; the owner hands it the resolved theme.
    void setTheme(GlanceTheme theme);
    GlanceTheme theme() const { return m_theme; }

    // The form's controls, for the window and for tests.
    ShortcutRecorder* recorder() const { return m_recorder; }
    QLabel* shortcutMessage() const { return m_shortcutMessage; }
    QCheckBox* openAtLogin() const { return m_openAtLogin; }
    QWidget* approvalRow() const { return m_approvalRow; }
    QLabel* loginMessage() const { return m_loginMessage; }
    QCheckBox* showMenuBarItem() const { return m_showMenuBarItem; }
    QCheckBox* showMeetingCountdown() const { return m_showMeetingCountdown; }
    QPushButton* accountSettings() const { return m_accountSettings; }

    // The faces of the form's rows and of its secondary lines.
    static QFont bodyFont();
    static QFont calloutFont();

    // A choice as the form reads it: stored value, else on.
    static bool storedChoice(const platform::UserDefaults& defaults, const QString& key);

private:
    QWidget* makeShortcutSection();
    QWidget* makeTogglesSection();
    QWidget* makeAccountSection();
    void showShortcut();
    void showLoginItem();
    void showChoices();

    Context m_context;
    std::unique_ptr<LoginItemModel> m_loginItem;
    GlanceTheme m_theme = GlanceTheme::light;
    ShortcutRecorder* m_recorder = nullptr;
    QLabel* m_shortcutMessage = nullptr;
    QString m_refusal;
    QCheckBox* m_openAtLogin = nullptr;
    QWidget* m_approvalRow = nullptr;
    QLabel* m_loginMessage = nullptr;
    QCheckBox* m_showMenuBarItem = nullptr;
    QCheckBox* m_showMeetingCountdown = nullptr;
    QPushButton* m_accountSettings = nullptr;
};
