/*
 * Turns a snapshot of the day into the picks and short texts the glance shows. Meeting choices run
 * through one path: the snapshot's meetings are merged without duplicates, filtered by a time
 * rule, and the earliest start wins. The text rules then format a pick, a task or a count, taking
 * the time zone from the calendar and casing from the locale. Nothing is kept between calls, so a
 * caller should pass the same current time to related calls, or the pick and its countdown may
 * disagree.
 */
#include "Brindlewick/glance/TodayGlance.h"

#include "Brindlewick/glance/GlanceLocale.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

using platform::Instant;

namespace TodayGlance {

namespace {

// A meeting without an end is taken to last this long.
constexpr double assumedLength = 1800;
// The menu bar counts down only to meetings that start within the hour.
constexpr double menuBarHorizon = 3600;

const QString separator = QStringLiteral(" \u00B7 ");

QString tr(const char* text)
{
    return QCoreApplication::translate("TodayGlance", text);
}

// Spaces and tabs only: a line break at either end is kept.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Blank text counts as absent, which lets callers skip an item or fall through to their next
// choice.
std::optional<QString> trimmedText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = trimSpacesAndTabs(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Whole minutes to the start, rounded up, at least 1.
qint64 minutesUntil(Instant start, Instant now)
{
    // 61 seconds ahead gives 2 minutes, 60 gives 1. A start that is not ahead would give 0 or
    // less, which the floor below turns into 1.
    const double minutes = std::ceil(start.secondsSince(now) / 60.0);
    return std::max<qint64>(1, qint64(minutes));
}

// The earliest start among the meetings that pass `keep`; ties go to the
// first listed, since a later one replaces the pick only when it starts
// strictly earlier.
template <typename Keep>
std::optional<BWMeeting> earliest(const QList<BWMeeting>& meetings, Keep keep)
{
    // Holds a copy, because callers pass a temporary list that is gone once they have the pick.
    std::optional<BWMeeting> pick;
    for (const BWMeeting& meeting : meetings) {
        if (!keep(meeting))
            continue;
        if (!pick || meeting.startAt < pick->startAt)
            pick = meeting;
    }
    return pick;
}

} // namespace

Instant effectiveEnd(const BWMeeting& meeting)
{
    return meeting.endAt.value_or(meeting.startAt.addingSeconds(assumedLength));
}

QList<BWMeeting> candidateMeetings(const BWSnapshot& snapshot)
{
    QList<BWMeeting> candidates;
    QSet<QString> seen;
    // The first copy of an id wins, so the snapshot's next meeting, added first, hides its
    // duplicate in the upcoming list and also comes first in ties.
    const auto add = [&](const BWMeeting& meeting) {
        if (seen.contains(meeting.id))
            return;
        seen.insert(meeting.id);
        candidates.append(meeting);
    };
    if (snapshot.nextMeeting)
        add(*snapshot.nextMeeting);
    for (const BWMeeting& meeting : snapshot.upcomingMeetings)
        add(meeting);
    return candidates;
}

std::optional<QString> menuBarCountdown(const BWSnapshot& snapshot, Instant now)
{
    const std::optional<BWMeeting> meeting = earliest(candidateMeetings(snapshot), [&](const BWMeeting& candidate) {
        // The start itself is excluded and the full hour included: 3600 seconds ahead reads 60
        // min, 3601 shows nothing.
        const double ahead = candidate.startAt.secondsSince(now);
        return ahead > 0 && ahead <= menuBarHorizon;
    });
    if (!meeting)
        return std::nullopt;
    return tr("%1 min").arg(minutesUntil(meeting->startAt, now));
}

bool meetingCountdownEnabled(const platform::UserDefaults& defaults)
{
    // Absence is tested apart from the value, so that a stored false is kept distinct from no
    // choice yet.
    if (!defaults.contains(BWShowMeetingCountdown))
        return true;
    return defaults.value(BWShowMeetingCountdown).toBool();
}

std::optional<BWMeeting> nextMeeting(const BWSnapshot& snapshot, Instant now, double window)
{
    return earliest(candidateMeetings(snapshot), [&](const BWMeeting& candidate) {
        // There is no lower bound on the start, so a running meeting passes and beats later ones.
        // At 10:10 a meeting from 10:00 to 11:00 is picked over one at 10:15.
        return effectiveEnd(candidate) > now && candidate.startAt.secondsSince(now) <= window;
    });
}

bool isHappeningNow(const BWMeeting& meeting, Instant now)
{
    // With the end excluded, back-to-back meetings don't overlap: at 10:00 the one ending then is
    // over and the one starting then is on.
    return meeting.startAt <= now && now < effectiveEnd(meeting);
}

Countdown countdown(const BWMeeting& meeting, Instant now)
{
    // Must come before the rounding, which would report a started meeting as 1 minute away.
    if (meeting.startAt <= now)
        return Countdown::started();
    const qint64 minutes = minutesUntil(meeting.startAt, now);
    Countdown result;
    // Compares the rounded minutes: 59 minutes 10 seconds becomes 60 and shows as 1 hr.
    if (minutes <= 59) {
        result.parts.append({QString::number(minutes), minuteUnit});
        return result;
    }
    result.parts.append({QString::number(minutes / 60), hourUnit});
    // 125 minutes give 2 hr and 5 min; 120 give 2 hr alone, without a zero part.
    if (minutes % 60 != 0)
        result.parts.append({QString::number(minutes % 60), minuteUnit});
    return result;
}

QString spokenCountdown(const Countdown& countdown)
{
    if (countdown.isNow())
        return tr("In progress");
    QStringList spoken;
    for (const Countdown::Part& part : countdown.parts) {
        bool readable = false;
        qint64 number = part.value.toLongLong(&readable);
        // The value is text, so one that doesn't parse is spoken as 0.
        if (!readable)
            number = 0;
        if (part.unit == hourUnit)
            spoken.append(number == 1 ? tr("1 hour") : tr("%1 hours").arg(number));
        else
            spoken.append(number == 1 ? tr("1 minute") : tr("%1 minutes").arg(number));
    }
    return tr("Starts in %1").arg(spoken.join(u' '));
}

QString dateHeader(Instant date, const BWCalendar& calendar, const QLocale& locale)
{
    const QTimeZone& zone = calendar.timeZone();
    const QString weekday =
        GlanceLocale::format(date, GlanceLocale::bestPattern(QStringLiteral("EEEE"), locale), zone, locale);
    const QString monthDay =
        GlanceLocale::format(date, GlanceLocale::bestPattern(QStringLiteral("MMMd"), locale), zone, locale);
    QString header = GlanceLocale::upper(weekday + separator + monthDay, locale);
    // Drops the stops of abbreviations and of day numbers alike; the separator's middle dot is a
    // different character and stays.
    header.remove(u'.');
    return header;
}

QString timeText(Instant date, const BWCalendar& calendar, const QLocale& locale, bool withMarker)
{
    QString pattern = QStringLiteral("HH:mm");
    if (GlanceLocale::usesTwelveHourClock(locale))
        pattern = withMarker ? QStringLiteral("h:mm a") : QStringLiteral("h:mm");
    return GlanceLocale::format(date, pattern, calendar.timeZone(), locale);
}

QString meetingMeta(const BWMeeting& meeting, Instant now, const BWCalendar& calendar, const QLocale& locale)
{
    QStringList items{isHappeningNow(meeting, now) ? tr("NOW") : tr("NEXT")};
    // A blank provider is left out whole, so no two separators meet.
    if (const std::optional<QString> provider = trimmedText(meeting.provider))
        items.append(*provider);
    items.append(timeText(meeting.startAt, calendar, locale, false));
    return GlanceLocale::upper(items.join(separator), locale);
}

std::optional<QString> sourcesText(std::optional<qint64> count)
{
    if (!count || *count < 1)
        return std::nullopt;
    if (*count == 1)
        return tr("1 source");
    return tr("%1 sources").arg(*count);
}

bool isSafeLink(const std::optional<QUrl>& url)
{
    if (!url || !url->isValid())
        return false;
    const QString scheme = url->scheme().toLower();
    // A relative link has an empty scheme and is refused here too.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    // Text before an @ can look like a host while the link opens the one after it, so user
    // information rules a link out.
    return !url->host().isEmpty() && url->userInfo().isEmpty();
}

QString progressLabel(qint64 done, qint64 total)
{
    if (total < 1)
        return tr("TODAY");
    return tr("TODAY \u00B7 %1 OF %2").arg(done).arg(total);
}

QString estimateText(qint64 minutes)
{
    // Estimates below 1 read as 1 MIN; from 60 on, 90 gives "1 HR 30", the second number without a
    // unit.
    if (minutes <= 59)
        return tr("%1 MIN").arg(std::max<qint64>(1, minutes));
    if (minutes % 60 == 0)
        return tr("%1 HR").arg(minutes / 60);
    return tr("%1 HR %2").arg(minutes / 60).arg(minutes % 60);
}

std::optional<QString> taskMeta(const BWTask& task, const BWCalendar& calendar, const QLocale& locale)
{
    if (const std::optional<QString> label = trimmedText(task.dueLabel))
        return GlanceLocale::upper(*label, locale);
    if (const std::optional<QString> source = trimmedText(task.sourceLabel))
        return GlanceLocale::upper(*source, locale);
    // An estimate below 1 counts as none, so the due time still gets its turn.
    if (task.estimateMinutes && *task.estimateMinutes >= 1)
        return estimateText(*task.estimateMinutes);
    if (task.dueAt)
        return GlanceLocale::upper(timeText(*task.dueAt, calendar, locale, true), locale);
    return std::nullopt;
}

qint64 moreWaitingCount(qint64 approvalsCount, const QList<BWApproval>& approvals, const QSet<QString>& resolved)
{
    // Counts resolved ids only where the list holds them; others in the set change nothing.
    const qint64 resolvedListed = std::count_if(
        approvals.begin(), approvals.end(), [&](const BWApproval& approval) { return resolved.contains(approval.id); });
    // The reported count may exceed the list, so the larger one is used. With 5 reported, 3 listed
    // and 1 of those resolved, 5 - 1 - 1 leaves 3. A single resolved approval would give -1, hence
    // the floor.
    return std::max<qint64>(0, std::max<qint64>(approvals.size(), approvalsCount) - resolvedListed - 1);
}

} // namespace TodayGlance
