#pragma once

#include "Brindlewick/shell/bridge/BridgeMessage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWebEngineScript>
#include <functional>

class BWWebView;

// The two-way channel between the web app and native code.
//
// In the page, `window.brindlewick` (main world) posts by dispatching a DOM
// event whose detail is the message as JSON text; a relay in an isolated
// script world hands that text to native code over a web channel. Both run in
// the main frame only, and only on the web app's origins. Channel messages
// carry neither frame nor origin, so every message is checked again here
// against the page's current URL before a subscriber sees it.
//
// Native to page goes through a script in the main world that calls the page
// API's `__receive` with the message as a JSON literal.
class DesktopBridge : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const BridgeMessage&)>;

    // The process's bridge, created on first use and never destroyed.
    static DesktopBridge& shared();

    // Subscribers are called in the order they were appended, for every
    // accepted message; they are never removed.
    void appendHandler(Handler handler);
    qsizetype handlerCount() const { return m_handlers.size(); }

    // One message as the relay delivered it: the message's JSON text and the
    // URL the sending view showed at that moment. Dropped without a word
    // unless that URL is one of the web app's origins, the text is a JSON
    // object and its "type" is a string. A "payload" that is not an object
    // becomes an empty one.
    void didReceiveScriptMessage(const QString& json, const QUrl& pageURL, BWWebView* view);

    // Delivers a message to the page API of `view`'s page: its sign-in
    // callbacks (for "auth-callback"), its listeners, then the page event.
    // A page without the API ignores it; nothing is reported either way.
    static void send(const QString& type, const QVariantMap& payload, BWWebView* view);
    // The script `send` evaluates; empty when the message cannot be written.
    static QString sendScript(const QString& type, const QVariantMap& payload);

    // The scripts a web view installs for the current origins and version:
    // the page API in the main world and the relay in the application world,
    // both at document creation and in the main frame only.
    static QList<QWebEngineScript> userScripts();
    static QString pageScriptSource(const QStringList& origins, const QString& version);
    static QString relayScriptSource(const QStringList& origins);

    // The web-channel object name the relay talks to.
    static QString channelObjectName();

private:
    QList<Handler> m_handlers;
};
