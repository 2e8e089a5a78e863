/*
 * Gets KWin's windows through a script: list() writes it to a temporary file and has KWin load and
 * start it through scripting(). The script then calls report() on this object over the session
 * bus, which the constructor's registration makes possible. report() leaves the answer in
 * m_reported, where list() waits for it.
 */
#include "support/KWinWindows.h"

#include "support/EventWait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QVariantList>

namespace {

// The reply is dropped, so a refused or failed call shows only as a report that never comes.
void scripting(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    call.setArguments(arguments);
    QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

} // namespace

KWinWindows::KWinWindows()
{
    QDBusConnection::sessionBus().registerObject(QStringLiteral("/kwinwindows"), this,
                                                 QDBusConnection::ExportScriptableSlots);
}

QJsonArray KWinWindows::list()
{
    QTemporaryFile script(QDir::tempPath() + QStringLiteral("/kwin-windows-XXXXXX.js"));
    if (!script.open())
        return {};
    // %1 becomes this connection's unique bus name, so the script answers this very process.
    script.write(QStringLiteral(R"(
var list = [];
var windows = workspace.clientList();
for (var i = 0; i < windows.length; ++i) {
    var w = windows[i];
    var g = w.frameGeometry;
    list.push({resourceClass: String(w.resourceClass), caption: String(w.caption), skipTaskbar: w.skipTaskbar,
               skipSwitcher: w.skipSwitcher, keepBelow: w.keepBelow, onAllDesktops: w.onAllDesktops,
               normalWindow: w.normalWindow, dialog: w.dialog, notification: w.notification,
               minimized: w.minimized, active: w.active, x: g.x, y: g.y, width: g.width, height: g.height});
}
callDBus("%1", "/kwinwindows", "org.brindlewick.KWinWindows", "report", JSON.stringify(list));
)")
                     .arg(QDBusConnection::sessionBus().baseService())
                     .toUtf8());
    // Closing flushes the text before KWin opens the file by name; the file itself stays until
    // list() returns.
    script.close();
    // Cleared so that the wait below cannot end on an earlier call's answer.
    m_reported.reset();
    const QString plugin = QStringLiteral("bwkwinwindows");
    scripting(QStringLiteral("unloadScript"), {plugin});
    scripting(QStringLiteral("loadScript"), {script.fileName(), plugin});
    scripting(QStringLiteral("start"), {});
    waitUntil([this] { return m_reported.has_value(); }, 10000);
    scripting(QStringLiteral("unloadScript"), {plugin});
    return m_reported.value_or(QJsonArray());
}

QJsonArray KWinWindows::of(const QString& resourceClass)
{
    QJsonArray found;
    for (const QJsonValue window : list()) {
        if (window[QStringLiteral("resourceClass")].toString() == resourceClass)
            found.append(window);
    }
    return found;
}

void KWinWindows::report(const QString& json)
{
    // Text that does not parse to an array still sets m_reported, to an empty one, so the wait
    // ends.
    m_reported = QJsonDocument::fromJson(json.toUtf8()).array();
}

// A field that is missing or not a whole number reads as 0.
QRect frameOf(const QJsonValue& window)
{
    return QRect(window[QStringLiteral("x")].toInt(), window[QStringLiteral("y")].toInt(),
                 window[QStringLiteral("width")].toInt(), window[QStringLiteral("height")].toInt());
}

QString describe(const QJsonArray& windows)
{
    return QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Compact));
}
