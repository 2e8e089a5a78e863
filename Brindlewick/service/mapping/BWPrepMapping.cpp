/*
 * Chooses the one line to show first from a meeting's prep data. Captures are tried before tasks,
 * each in the order given, and the first with usable text supplies the line.
 */
#include "Brindlewick/service/mapping/BWPrepMapping.h"

#include "Brindlewick/service/mapping/BWCleanText.h"
#include "Brindlewick/service/mapping/BWMappingText.h"

BWPrepLine prepSayFirst(const std::optional<BWAPI::MeetingPrepResponse::Prep>& prep)
{
    if (!prep)
        return BWPrepLine{};
    const QList<BWAPI::MeetingPrepResponse::PrepCapture> captures =
        prep->relatedCaptures ? prep->relatedCaptures->elements : QList<BWAPI::MeetingPrepResponse::PrepCapture>();
    const QList<BWAPI::MeetingPrepResponse::PrepTask> tasks =
        prep->relatedTasks ? prep->relatedTasks->elements : QList<BWAPI::MeetingPrepResponse::PrepTask>();

    BWPrepLine result;
    // Both lists are counted in full, including entries without text, so the count can be above
    // zero while the line is empty.
    result.sourceCount = captures.size() + tasks.size();
    for (const auto& capture : captures) {
        if (!capture.summary)
            continue;
        QString line = cleanText(capture.summary, 140);
        // A summary can be empty once cleaned, for instance when it was only a link; the next
        // capture is then tried.
        if (!line.isEmpty()) {
            result.line = std::move(line);
            return result;
        }
    }
    for (const auto& task : tasks) {
        const QString title = task.title ? BWMappingText::trimWhitespace(*task.title) : QString();
        if (!title.isEmpty()) {
            // The limit covers the title alone; with the 11 characters of the prefix and an
            // ellipsis the line can reach 132.
            result.line = QStringLiteral("Open item: ") + cleanText(title, 120);
            return result;
        }
    }
    return result;
}
