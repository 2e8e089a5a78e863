/*
 * Checks and fans out messages from the web page, and writes the scripts that carry messages the
 * other way. An incoming text passes the origin check, then the JSON checks, and only then becomes
 * a BridgeMessage for the subscribers. Outgoing messages are turned into one JSON literal inside a
 * call to the page API. The two injected scripts are built from resource templates whose markers
 * are replaced by JSON literals, so both ends agree on origins and channel name.
 */
#include "Brindlewick/shell/bridge/DesktopBridge.h"

#include "Brindlewick/shell/bridge/BridgeMessages.h"
#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/web/BWWebView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

// The resources are part of the program, so a missing one ends the process here and no half-built
// script reaches a page.
QString resourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing resource %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// A value as a JSON literal, the only form in which values enter a script.
QString jsonLiteral(const QJsonValue& value)
{
    // A JSON document holds an array or an object at its top level, so a single value has to be
    // wrapped first. The text 1.4.0 becomes nine bytes with its quotes and brackets, and the seven
    // from index 1 are the quoted literal.
    QJsonArray wrapper{value};
    const QByteArray array = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // "[<literal>]": strip the brackets.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString jsonLiteral(const QStringList& strings)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(strings)).toJson(QJsonDocument::Compact));
}

void replaceMarker(QString& source, QLatin1StringView marker, const QString& literal)
{
    // Checked in debug builds only; elsewhere a template without the marker would pass through
    // unchanged and keep its built-in default.
    Q_ASSERT(source.contains(marker));
    source.replace(marker, literal);
}

QWebEngineScript makeScript(const QString& name, const QString& source, QWebEngineScript::ScriptWorldId world)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    // Runs before the page's own scripts, so these find the API already in place.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setWorldId(world);
    return script;
}

} // namespace

DesktopBridge& DesktopBridge::shared()
{
    static DesktopBridge* bridge = new DesktopBridge; // never destroyed
    return *bridge;
}

void DesktopBridge::appendHandler(Handler handler)
{
    m_handlers.append(std::move(handler));
}

void DesktopBridge::didReceiveScriptMessage(const QString& json, const QUrl& pageURL, BWWebView* view)
{
    // Comes before the parsing, so text from a page on another host is dropped unread.
    if (!isAppHost(pageURL))
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject body = document.object();
    const QJsonValue type = body.value(QLatin1String("type"));
    if (!type.isString())
        return;
    const QJsonValue payload = body.value(QLatin1String("payload"));

    BridgeMessage message;
    message.type = type.toString();
    if (payload.isObject())
        message.payload = payload.toObject().toVariantMap();
    message.webView = view;
    // A subscriber may append another; it sees the next message, not this one.
    const QList<Handler> handlers = m_handlers;
    // The handlers run one after another inside this call, so a slow one holds up those behind it.
    for (const Handler& handler : handlers)
        handler(message);
}

QString DesktopBridge::sendScript(const QString& type, const QVariantMap& payload)
{
    QJsonObject message;
    message.insert(QLatin1String("type"), type);
    message.insert(QLatin1String("payload"), QJsonObject::fromVariantMap(payload));
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // Stateless makes a sequence cut off at the end count as an error and not wait for more input.
    // Converting to QString is what runs the decoder, so hasError() must be read after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(json);
    if (decoder.hasError())
        return {};
    // The guard makes the script do nothing on a page without the API, where a bare call would
    // throw. An empty "captures-changed" message passes {"payload":{},"type":"captures-changed"}
    // to __receive.
    return QStringLiteral("window.brindlewick && window.brindlewick.__receive(") + text + QStringLiteral(");");
}

void DesktopBridge::send(const QString& type, const QVariantMap& payload, BWWebView* view)
{
    if (!view)
        return;
    const QString script = sendScript(type, payload);
    if (script.isEmpty())
        return;
    // Runs in the main world because the page API lives there; the relay's world does not see that
    // object. No result is asked for.
    view->page()->runJavaScript(script, QWebEngineScript::MainWorld);
}

QString DesktopBridge::channelObjectName()
{
    return BridgeMessages::HandlerName;
}

QString DesktopBridge::pageScriptSource(const QStringList& origins, const QString& version)
{
    QString source = resourceText(QStringLiteral(":/brindlewick/bridge/page-api.js"));
    // The marker includes the default value behind its tag, so the whole expression is swapped for
    // the literal and the script stays valid.
    replaceMarker(source, QLatin1StringView("/*BW:ORIGINS*/[]"), jsonLiteral(origins));
    replaceMarker(source, QLatin1StringView("/*BW:VERSION*/'0'"), jsonLiteral(QJsonValue(version)));
    return source;
}

QString DesktopBridge::relayScriptSource(const QStringList& origins)
{
    QString relay = resourceText(QStringLiteral(":/brindlewick/bridge/bridge-relay.js"));
    replaceMarker(relay, QLatin1StringView("/*BW:ORIGINS*/[]"), jsonLiteral(origins));
    replaceMarker(relay, QLatin1StringView("/*BW:CHANNEL*/'brindlewick'"),
                  jsonLiteral(QJsonValue(channelObjectName())));
    // The web channel library goes first so that its definitions exist when the relay runs. The
    // line break keeps a closing line comment in the library from swallowing the relay's first
    // line.
    return resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n') + relay;
}

QList<QWebEngineScript> DesktopBridge::userScripts()
{
    const QStringList origins = allowedHosts();
    return {
        makeScript(QStringLiteral("brindlewick-page-api"), pageScriptSource(origins, appVersion()),
                   QWebEngineScript::MainWorld),
        makeScript(QStringLiteral("brindlewick-bridge-relay"), relayScriptSource(origins),
                   QWebEngineScript::ApplicationWorld),
    };
}
