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

    virtual ~WebDialogs() = default;

    // The chosen paths, or none when the user cancelled.
    virtual QStringList chooseFiles(QWidget* parent, FileMode mode) = 0;
    virtual void alert(QWidget* parent, const QString& message) = 0;
    // True only when the user answered "OK".
    virtual bool confirm(QWidget* parent, const QString& message) = 0;

    // The dialogs every web view uses.
    static WebDialogs& current();
    static void setCurrent(std::shared_ptr<WebDialogs> dialogs);
};

class QtWebDialogs : public WebDialogs {
public:
    QStringList chooseFiles(QWidget* parent, FileMode mode) override;
    void alert(QWidget* parent, const QString& message) override;
    bool confirm(QWidget* parent, const QString& message) override;
};
