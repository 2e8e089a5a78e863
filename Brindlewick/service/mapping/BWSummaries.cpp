/*
 * Condenses service replies into short labels, counts and yes-or-no answers about fetching further
 * pages. Each function works from its arguments alone, apart from constant tables built on first
 * use. Inbox items and captures are dated through dateOrDistantPast both when they are counted and
 * when the page walk decides whether to go on, so the two agree on what lies inside a window. The
 * overnight summary groups captures by the label that overnightSourceLabel returns, not by the raw
 * platform name.
 */
#include "Brindlewick/service/mapping/BWSummaries.h"

#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/service/mapping/BWDates.h"
#include "Brindlewick/service/mapping/BWMappingText.h"

#include <QDate>
#include <QHash>
#include <algorithm>

namespace {

const QString& productLabel()
{
    static const QString label = QStringLiteral("Brindlewick");
    return label;
}

// A date that is absent or does not read counts as older than any window.
platform::Instant dateOrDistantPast(const std::optional<QString>& text)
{
    return parseDate(text).value_or(BWDistantPast);
}

// Whether the locale writes the day before the month in its dates.
bool dayComesFirst(const QLocale& locale)
{
    // Whichever of d and M appears first unquoted decides: "dd.MM.yy" gives true, "M/d/yy" gives
    // false.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // Text between apostrophes is literal in a date format, so letters inside it must not count. A
    // doubled apostrophe flips the flag twice and leaves it as it was.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('d'))
            return true;
        else if (!quoted && c == QLatin1Char('M'))
            return false;
    }
    return false;
}

// Every word with an upper-case first letter and the rest lower case.
QString capitalizedWords(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate is taken together with the unit after it, so the case change sees the
        // whole character. One at the very end is taken alone, which keeps the index within the
        // text.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        const bool isSpace = length == 1 && text[i].isSpace();
        result += wordStart && !isSpace ? piece.toUpper() : piece.toLower();
        // Only white space starts a new word, so "foo-bar baz" becomes "Foo-bar Baz".
        wordStart = isSpace;
        i += length;
    }
    return result;
}

} // namespace

QString shortDayLabel(const std::optional<QString>& text, const QLocale& locale)
{
    const QString noDate = QStringLiteral("no date");
    const std::optional<BWDayParts> parts = parseDayParts(text);
    if (!parts)
        return noDate;
    const QDate date(parts->year, parts->month, parts->day);
    // QDate turns down days such as February 30; the second test also drops a day for which the
    // system calendar yields no instant.
    if (!date.isValid() || !BWCalendar::system().instant(BWWallClock{parts->year, parts->month, parts->day}))
        return noDate;
    return locale.toString(date, dayComesFirst(locale) ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
}

QString shortDayLabel(const std::optional<QString>& text)
{
    return shortDayLabel(text, QLocale());
}

BWPrepLine prepSayFirst(const std::optional<BWAPI::MeetingPrepResponse::Prep>& prep)
{
    if (!prep)
        return BWPrepLine{};
    const QList<BWAPI::MeetingPrepResponse::PrepCapture> captures =
        prep->relatedCaptures ? prep->relatedCaptures->elements : QList<BWAPI::MeetingPrepResponse::PrepCapture>();
    const QList<BWAPI::MeetingPrepResponse::PrepTask> tasks =
        prep->relatedTasks ? prep->relatedTasks->elements : QList<BWAPI::MeetingPrepResponse::PrepTask>();

    BWPrepLine result;
    // Counts every related capture and task, with or without usable text, and is set before the
    // early returns. Two captures without a summary and one task without a title give a count of 3
    // and no line.
    result.sourceCount = captures.size() + tasks.size();
    for (const auto& capture : captures) {
        if (!capture.summary)
            continue;
        // A summary can be present and still come out empty, for instance when it holds nothing
        // but a web link; the next capture is then tried.
        QString line = cleanText(capture.summary, 140);
        if (!line.isEmpty()) {
            result.line = std::move(line);
            return result;
        }
    }
    // Tasks are reached only when no capture gave a line, so captures take precedence whatever the
    // tasks hold.
    for (const auto& task : tasks) {
        const QString title = task.title ? BWMappingText::trimWhitespace(*task.title) : QString();
        if (!title.isEmpty()) {
            // The limit of 120 applies to the title alone; the 11 characters of the prefix come on
            // top.
            result.line = QStringLiteral("Open item: ") + cleanText(title, 120);
            return result;
        }
    }
    return result;
}

BWInboxSummary summarizeInbox(const QList<BWAPI::InboxItem>& items, platform::Instant since)
{
    BWInboxSummary summary;
    summary.since = since;
    for (const BWAPI::InboxItem& item : items) {
        // An item received exactly at `since` is counted. Skipping here, before both counters,
        // also keeps needsYouCount from exceeding newCount.
        if (dateOrDistantPast(item.receivedAt) < since)
            continue;
        ++summary.newCount;
        if (item.placement == QStringLiteral("focus") && item.isRead == false)
            ++summary.needsYouCount;
    }
    return summary;
}

bool inboxPagesDone(const std::optional<BWLossyArray<BWAPI::InboxItem>>& items, const std::optional<bool>& hasMore,
                    const std::optional<QString>& nextCursor, platform::Instant since)
{
    // An absent hasMore does not equal true and ends the walk just as false does. The last item
    // can stand for all later pages only if items come newest first. The isEmpty test must stay
    // ahead of last(), which needs a non-empty list.
    const bool goOn = hasMore == true && nextCursor && items && !items->elements.isEmpty()
        && dateOrDistantPast(items->elements.last().receivedAt) >= since;
    return !goOn;
}

QString overnightSourceLabel(const std::optional<QString>& platform)
{
    // Keys must be in lower case, because the lookup lower-cases the platform name before
    // searching.
    static const QHash<QString, QString> labels = [] {
        QHash<QString, QString> table;
        for (const char* own : {"", "web", "manual", "electron", "api", "chat", "agent"})
            table.insert(QString::fromLatin1(own), productLabel());
        const std::initializer_list<std::pair<const char*, const char*>> named = {
            {"mobile_ios", "Mobile"},   {"mobile_android", "Mobile"},    {"gmail", "Gmail"},
            {"slack", "Slack"},         {"fathom", "Fathom"},            {"zoom", "Zoom"},
            {"otter", "Otter"},         {"fireflies", "Fireflies"},      {"telegram", "Telegram"},
            {"google_chat", "Google Chat"}, {"ms_teams", "Teams"},       {"teams", "Teams"},
            {"linear", "Linear"},       {"hubspot", "HubSpot"},          {"salesforce", "Salesforce"},
            {"google_calendar", "Calendar"},
        };
        for (const auto& [key, label] : named)
            table.insert(QString::fromLatin1(key), QString::fromLatin1(label));
        return table;
    }();

    const QString key = platform.value_or(QString()).toLower();
    if (const auto label = labels.constFind(key); label != labels.constEnd())
        return *label;
    // Platforms outside the table still get a readable label: "voice_memo" becomes "Voice Memo".
    // The copy is needed because replace changes the string in place.
    QString words = key;
    return capitalizedWords(words.replace(QLatin1Char('_'), QLatin1Char(' ')));
}

std::optional<BWOvernight> summarizeOvernight(const QList<BWAPI::Capture>& captures, platform::Instant windowStart)
{
    // Keyed by label, so captures from "mobile_ios" and "mobile_android" add up under "Mobile".
    QHash<QString, qint64> counts;
    for (const BWAPI::Capture& capture : captures) {
        if (dateOrDistantPast(capture.createdAt) >= windowStart)
            ++counts[overnightSourceLabel(capture.sourcePlatform)];
    }
    if (counts.isEmpty())
        return std::nullopt;

    QList<BWOvernight> ranked;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        ranked.append(BWOvernight{it.value(), it.key()});
    // QHash iterates in no fixed order, so ties are settled by name to keep the result stable:
    // with Slack and Gmail at 3 each, Gmail comes first.
    std::sort(ranked.begin(), ranked.end(), [](const BWOvernight& a, const BWOvernight& b) {
        return a.count != b.count ? a.count > b.count : a.source < b.source;
    });
    // With "Brindlewick" at 9 and "Slack" at 2, the result is Slack with 2. The product's own
    // entry is returned only when it is the sole one, and first() is valid because counts was not
    // empty.
    const auto other = std::find_if(ranked.cbegin(), ranked.cend(),
                                    [](const BWOvernight& entry) { return entry.source != productLabel(); });
    return other != ranked.cend() ? *other : ranked.first();
}

bool capturePagesDone(const std::optional<BWLossyArray<BWAPI::Capture>>& data,
                      const std::optional<BWAPI::CaptureList::Pagination>& pagination, platform::Instant windowStart)
{
    // Unlike the inbox walk, this one asks for no cursor. Missing pagination, a missing list or an
    // empty page ends it.
    const bool goOn = pagination && pagination->hasMore == true && data && !data->elements.isEmpty()
        && dateOrDistantPast(data->elements.last().createdAt) >= windowStart;
    return !goOn;
}

std::optional<QString> profileFirstName(const std::optional<QString>& fullName,
                                        const std::optional<QString>& displayName)
{
    for (const std::optional<QString>* candidate : {&fullName, &displayName}) {
        if (!*candidate)
            continue;
        const QString name = BWMappingText::trimWhitespace(**candidate);
        // An '@' anywhere rules out the whole candidate, not just the word that contains it.
        if (name.isEmpty() || name.contains(QLatin1Char('@')))
            continue;
        // Trimmed, so the first word starts at once and is never empty.
        const auto end = std::find_if(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); });
        return name.left(end - name.cbegin());
    }
    return std::nullopt;
}
