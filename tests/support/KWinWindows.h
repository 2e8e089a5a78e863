#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

// KWin's own view of its windows on the Plasma test desktop, as its task
// manager and window switcher read it: a KWin script lists them and calls
// back over the session bus.
class KWinWindows : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.brindlewick.KWinWindows")
public:
    KWinWindows();

    // Every window KWin manages: resourceClass, caption, skipTaskbar,
    // skipSwitcher, keepBelow, onAllDesktops, normalWindow, dialog,
    // notification, minimized, active, x, y, width, height; empty when KWin
    // did not answer.
    QJsonArray list();
    // The windows of `resourceClass`.
    QJsonArray of(const QString& resourceClass);

public Q_SLOTS:
    Q_SCRIPTABLE void report(const QString& json);

private:
    std::optional<QJsonArray> m_reported;
};

// A window's frame as `KWinWindows` lists it.
QRect frameOf(const QJsonValue& window);
// The windows as one line of JSON, for a failure's message.
QString describe(const QJsonArray& windows);
