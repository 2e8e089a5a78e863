/*
 * Finds the one source that leads the captures of a time window and tells when the walk through
 * the capture pages can end. summarizeOvernight turns each capture's platform into a label, counts
 * by label and ranks the labels. capturePagesDone looks only at a page's last capture. Both
 * compare against the window start passed in, and an absent or unreadable date falls outside the
 * window for both.
 */
#include "Brindlewick/service/mapping/BWCaptureMapping.h"

#include "Brindlewick/service/mapping/BWDates.h"
#include "Brindlewick/store/BWSnapshot.h"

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
    // No calendar is passed, so a bare date is read as midnight in the time zone of the process.
    return parseDate(text).value_or(BWDistantPast);
}

// Every word with an upper-case first letter and the rest lower case.
QString capitalizedWords(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one piece, because half a pair has no case to convert. A
        // high surrogate at the very end stands alone, which keeps the index inside the text.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        const bool isSpace = length == 1 && text[i].isSpace();
        result += wordStart && !isSpace ? piece.toUpper() : piece.toLower();
        wordStart = isSpace;
        i += length;
    }
    return result;
}

} // namespace

QString overnightSourceLabel(const std::optional<QString>& platform)
{
    static const QHash<QString, QString> labels = [] {
        QHash<QString, QString> table;
        for (const char* own : {"", "web", "manual", "electron", "api", "chat", "agent"})
            table.insert(QString::fromLatin1(own), productLabel());
        const std::initializer_list<std::pair<const char*, const char*>> named = {
            {"mobile_ios", "Mobile"},     {"mobile_android", "Mobile"},
            {"gmail", "Gmail"},           {"slack", "Slack"},
            {"fathom", "Fathom"},         {"zoom", "Zoom"},
            {"otter", "Otter"},           {"fireflies", "Fireflies"},
            {"telegram", "Telegram"},     {"google_chat", "Google Chat"},
            {"ms_teams", "Teams"},        {"teams", "Teams"},
            {"linear", "Linear"},         {"hubspot", "HubSpot"},
            {"salesforce", "Salesforce"}, {"google_calendar", "Calendar"},
        };
        // Several keys may share a label: "ms_teams" and "teams" both give "Teams", so
        // summarizeOvernight adds their captures together.
        for (const auto& [key, label] : named)
            table.insert(QString::fromLatin1(key), QString::fromLatin1(label));
        return table;
    }();

    // The table's keys are lower case, so "Slack" has to be lowered to be found. A platform not in
    // the table is spelled out from its key: "google_drive" becomes "Google Drive".
    const QString key = platform.value_or(QString()).toLower();
    if (const auto label = labels.constFind(key); label != labels.constEnd())
        return *label;
    QString words = key;
    return capitalizedWords(words.replace(QLatin1Char('_'), QLatin1Char(' ')));
}

std::optional<BWOvernight> summarizeOvernight(const QList<BWAPI::Capture>& captures, platform::Instant windowStart)
{
    QHash<QString, qint64> counts;
    for (const BWAPI::Capture& capture : captures) {
        if (dateOrDistantPast(capture.createdAt) >= windowStart)
            ++counts[overnightSourceLabel(capture.sourcePlatform)];
    }
    // From here on the ranking has at least one entry, which first() at the end needs.
    if (counts.isEmpty())
        return std::nullopt;

    QList<BWOvernight> ranked;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        ranked.append(BWOvernight{it.value(), it.key()});
    // The hash yields its entries in no fixed order, so equal counts are settled by label to give
    // the same answer on each run.
    std::sort(ranked.begin(), ranked.end(), [](const BWOvernight& a, const BWOvernight& b) {
        return a.count != b.count ? a.count > b.count : a.source < b.source;
    });
    // With Brindlewick 9, Slack 3 and Gmail 3 the result is Gmail with 3: the product's larger
    // count is passed over, and it is returned only when it is the sole label.
    const auto other = std::find_if(ranked.cbegin(), ranked.cend(),
                                    [](const BWOvernight& entry) { return entry.source != productLabel(); });
    return other != ranked.cend() ? *other : ranked.first();
}

bool capturePagesDone(const std::optional<BWLossyArray<BWAPI::Capture>>& data,
                      const std::optional<BWAPI::CaptureList::Pagination>& pagination, platform::Instant windowStart)
{
    // Pages come newest first, so a last capture older than the window means later pages hold
    // nothing for it. An absent hasMore counts as no more pages.
    const bool goOn = pagination && pagination->hasMore == true && data && !data->elements.isEmpty()
        && dateOrDistantPast(data->elements.last().createdAt) >= windowStart;
    return !goOn;
}
