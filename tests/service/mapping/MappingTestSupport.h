#pragma once

#include "Brindlewick/service/api/BWAPI.h"
#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/store/ISO8601.h"
#include "platform/Instant.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>
#include <cmath>
#include <optional>

// Small fixtures shared by the mapping tests.
namespace MappingTest {

// The marker that data tables use for a field or text that is absent.
inline const QString absent = QStringLiteral("<absent>");

inline std::optional<QString> optionalText(const QString& text)
{
    return text == absent ? std::nullopt : std::optional<QString>(text);
}

inline platform::Instant at(const QString& iso)
{
    const std::optional<platform::Instant> instant = ISO8601::parseDateTime(iso);
    if (!instant)
        qFatal("bad instant in a test: %s", qPrintable(iso));
    return *instant;
}

// "2026-03-29T01:00:00Z", with milliseconds only when there is a fraction;
// "none" for nothing.
inline QString describe(const std::optional<platform::Instant>& instant)
{
    if (!instant)
        return QStringLiteral("none");
    QString text = ISO8601::formatUTC(*instant);
    const double seconds = instant->secondsSince1970();
    const int millis = static_cast<int>(std::lround((seconds - std::floor(seconds)) * 1000));
    if (millis != 0)
        text.insert(text.size() - 1, QStringLiteral(".%1").arg(millis, 3, 10, QLatin1Char('0')));
    return text;
}

inline QTimeZone zone(const QByteArray& id)
{
    const QTimeZone timeZone(id);
    if (!timeZone.isValid())
        qFatal("time zone %s is not installed (tzdata)", id.constData());
    return timeZone;
}

inline BWCalendar calendarIn(const QByteArray& id)
{
    return BWCalendar(zone(id));
}

inline BWCalendar berlin()
{
    return calendarIn("Europe/Berlin");
}

// JSON written with single quotes, so that tables stay readable.
inline QByteArray json(const char* text)
{
    QByteArray body(text);
    body.replace('\'', '"');
    return body;
}

template <class Reply>
Reply decode(const char* body)
{
    return BWAPI::decodeReply<Reply>(json(body));
}

inline QString orNone(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("none");
}

} // namespace MappingTest
