#include "tools/fake-service/FixtureMove.h"

#include "tools/fake-service/ZonedTime.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace bwfake {

namespace {

struct Shift {
    qint64 msecs = 0;
    qint64 days = 0;
    bool wholeDays = false; // inside an all-day record: date-times move by days too
    QDateTime readWall; // the reading moment on the fixture's own clock
    QDateTime nowWall; // now on the client's clock
};

// A task's due day and time of day ("HH:MM[:SS]") are a wall time: it moves
// to the same distance from now on the client's clock as it had from the
// reading moment on the fixture's.
void moveDueTime(QJsonObject& record, const QJsonObject& original, const Shift& shift)
{
    static const QRegularExpression timeOfDay(QStringLiteral(R"(^\d{2}:\d{2}(:\d{2})?$)"));
    const QString time = original.value(QStringLiteral("due_time")).toString();
    const QDate day = QDate::fromString(original.value(QStringLiteral("due_date")).toString(), Qt::ISODate);
    if (!timeOfDay.match(time).hasMatch() || !day.isValid())
        return;
    const bool seconds = time.size() > 5;
    const QTime clock = QTime::fromString(time, seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    if (!clock.isValid())
        return;
    const QDateTime due(day, clock, Qt::UTC);
    const QDateTime read(shift.readWall.date(), shift.readWall.time(), Qt::UTC);
    const QDateTime moved = QDateTime(shift.nowWall.date(), shift.nowWall.time(), Qt::UTC).addMSecs(read.msecsTo(due));
    record.insert(QStringLiteral("due_date"), moved.date().toString(Qt::ISODate));
    record.insert(QStringLiteral("due_time"),
                  moved.time().toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm")));
}

QString movedText(const QString& text, const Shift& shift)
{
    static const QRegularExpression day(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (day.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? date.addDays(shift.days).toString(Qt::ISODate) : text;
    }
    if (!zonedMsecs(text))
        return text;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    const QDateTime moved = shift.wholeDays ? moment.addDays(shift.days)
                                            : moment.addMSecs(shift.msecs).toOffsetFromUtc(moment.offsetFromUtc());
    QString written = moved.toString(text.contains(QLatin1Char('.')) ? Qt::ISODateWithMs : Qt::ISODate);
    // Qt writes a zero offset as "Z" only for UTC times; keep "+00:00" as written.
    if (!text.endsWith(QLatin1Char('Z')) && written.endsWith(QLatin1Char('Z')))
        written.replace(written.size() - 1, 1, QStringLiteral("+00:00"));
    return written;
}

QJsonValue moved(const QJsonValue& value, const Shift& shift)
{
    if (value.isString())
        return movedText(value.toString(), shift);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(moved(item, shift));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        Shift inner = shift;
        inner.wholeDays = shift.wholeDays || object.value(QStringLiteral("is_all_day")).toBool();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), moved(it.value(), inner));
        moveDueTime(out, object, shift);
        return out;
    }
    return value;
}

} // namespace

Fixture movedFixture(const Fixture& fixture, const QDateTime& now)
{
    const std::optional<qint64> readAt = zonedMsecs(fixture.readAt);
    if (!readAt)
        return fixture;
    const QDateTime readMoment = QDateTime::fromString(fixture.readAt, Qt::ISODateWithMs);
    const Shift shift{now.toMSecsSinceEpoch() - *readAt, readMoment.date().daysTo(now.date()), false, readMoment, now};
    const qint64 nowMsecsSince1970 = now.toMSecsSinceEpoch();
    QJsonObject json = fixture.toJson();
    const QString about = fixture.about;
    json.remove(QStringLiteral("about"));
    json.remove(QStringLiteral("read_at"));
    json = moved(json, shift).toObject();
    std::optional<Fixture> result = Fixture::fromJson(QJsonDocument(json).toJson(QJsonDocument::Compact));
    if (!result)
        return fixture;
    result->about = about;
    result->readAt = QDateTime::fromMSecsSinceEpoch(nowMsecsSince1970, Qt::OffsetFromUTC, readMoment.offsetFromUtc())
                         .toString(Qt::ISODate);
    return *result;
}

} // namespace bwfake
