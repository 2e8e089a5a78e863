/*
 * Builds the script that changes the page's path in place, using the JSON writer for the quoting.
 */
#include "Brindlewick/shell/web/SpaNavigationScript.h"

#include <QJsonArray>
#include <QJsonDocument>

std::optional<QString> spaNavigationScript(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\')))
        return std::nullopt;
    // For /a the array is ["/a"]; without its brackets "/a" remains, quoted and escaped.
    const QByteArray array = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
    const QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    return QStringLiteral("history.pushState({}, '', ") + literal
        + QStringLiteral("); window.dispatchEvent(new PopStateEvent('popstate', { state: {} })); true;");
}
