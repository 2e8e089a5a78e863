#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class BWWebView;
class DesktopBridge;

// The object the page's relay calls over the web channel. The channel holds
// it; it holds the bridge only weakly, and drops messages once the bridge or
// its view is gone.
class WeakScriptMessageHandler : public QObject {
    Q_OBJECT
public:
    WeakScriptMessageHandler(DesktopBridge* target, BWWebView* view, QObject* parent = nullptr);

    DesktopBridge* target() const { return m_target; }

    // Called by the relay with one message's JSON text.
    Q_INVOKABLE void postMessage(const QString& json);

private:
    QPointer<DesktopBridge> m_target;
    QPointer<BWWebView> m_view;
};
