#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// The dialogs a page may ask for: file choosers, alerts and confirmations.
// Qt's dialogs, run application-modally; tests put their own in place.
class WebDialogs {
public:
    enum class FileMode { OpenOne, OpenMany, Folder };

    // Who raises an alert or a question. The web app's own main frame speaks
    // for itself; anything else is named by its site, and what it raises,
    // like every question put for content (a download), is `guarded`:
    // "Cancel" is the default and no button takes a key or a click for
    // `GuardMilliseconds`, so that typing or clicking meant for the app
    // answers nothing.
    struct Asker {
        // The asking site as the dialog names it; empty for the web app.
        QString site;
        bool guarded = false;
    };
    // How long a guarded question ignores the user's input.
    static constexpr int GuardMilliseconds = 800;

    virtual ~WebDialogs() = default;

    // The chosen paths, or none when the user cancelled.
    virtual QStringList chooseFiles(QWidget* parent, FileMode mode) = 0;
    virtual void alert(QWidget* parent, const QString& message, const Asker& asker) = 0;
    // True only when the user answered "OK".
    virtual bool confirm(QWidget* parent, const QString& message, const Asker& asker) = 0;

    // The dialogs every web view uses.
    static WebDialogs& current();
    static void setCurrent(std::shared_ptr<WebDialogs> dialogs);
};

class QtWebDialogs : public WebDialogs {
public:
    QStringList chooseFiles(QWidget* parent, FileMode mode) override;
    void alert(QWidget* parent, const QString& message, const Asker& asker) override;
    bool confirm(QWidget* parent, const QString& message, const Asker& asker) override;
};
