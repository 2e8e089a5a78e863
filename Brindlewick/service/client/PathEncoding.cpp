#include "Brindlewick/service/client/PathEncoding.h"

#include <QUrl>

QString encodePathSegment(const QString& identifier)
{
    // Unreserved characters always stay; of the rest a path segment allows
    // the sub-delimiters, ":" and "@".
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier, QByteArrayLiteral("!$&'()*+,;=:@")));
}
