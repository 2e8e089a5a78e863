/*
 * Shifts the dates in a fixture by one whole number of days, taken from its read_at date and the
 * given now. The fixture is written to JSON, a recursive walk rewrites the strings that are a day
 * or a date-time, and fromJson builds the result, so dates under extra record keys move too. If
 * that reading fails, the original fixture is returned.
 */
#include "tools/fake-service/FixtureMove.h"

#include "tools/fake-service/ZonedTime.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace bwfake {

namespace {

QString movedText(const QString& text, qint64 days)
{
    // Matches the whole string, so a date inside a sentence stays as written.
    static const QRegularExpression day(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (day.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? date.addDays(days).toString(Qt::ISODate) : text;
    }
    if (!zonedMsecs(text))
        return text;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    QString written = moment.addDays(days).toString(text.contains(QLatin1Char('.')) ? Qt::ISODateWithMs : Qt::ISODate);
    // Qt writes a zero offset as "Z" only for UTC times; keep "+00:00" as written.
    if (!text.endsWith(QLatin1Char('Z')) && written.endsWith(QLatin1Char('Z')))
        written.replace(written.size() - 1, 1, QStringLiteral("+00:00"));
    return written;
}

QJsonValue moved(const QJsonValue& value, qint64 days)
{
    if (value.isString())
        return movedText(value.toString(), days);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(moved(item, days));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), moved(it.value(), days));
        return out;
    }
    return value;
}

} // namespace

Fixture movedFixture(const Fixture& fixture, const QDateTime& now)
{
    if (!zonedMsecs(fixture.readAt))
        return fixture;
    const QDateTime readMoment = QDateTime::fromString(fixture.readAt, Qt::ISODateWithMs);
    // Each date is taken in its own offset: read_at "2024-05-01T23:30:00-05:00" with a now on
    // 2024-05-04 gives 3, though the first is already May 2 in UTC.
    const qint64 days = readMoment.date().daysTo(now.date());
    QJsonObject json = fixture.toJson();
    const QString about = fixture.about;
    // Kept out of the walk so that the description comes back word for word.
    json.remove(QStringLiteral("about"));
    json.remove(QStringLiteral("read_at"));
    json = moved(json, days).toObject();
    std::optional<Fixture> result = Fixture::fromJson(QJsonDocument(json).toJson(QJsonDocument::Compact));
    if (!result)
        return fixture;
    result->about = about;
    result->readAt = movedText(fixture.readAt, days);
    return *result;
}

} // namespace bwfake
