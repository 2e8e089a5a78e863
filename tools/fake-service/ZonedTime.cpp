/*
 * Checks the shape of the text before Qt parses it, since Qt would read a time without a zone as
 * local time.
 */
#include "tools/fake-service/ZonedTime.h"

#include <QDateTime>
#include <QRegularExpression>

namespace bwfake {

std::optional<qint64> zonedMsecs(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A matching shape can still name no real date, such as month 13.
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

} // namespace bwfake
