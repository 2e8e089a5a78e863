/*
 * Turns one review item of the service into the approval shown to the user. mapApproval picks a
 * builder by the suggestion type: taskReview for changes to an existing task, otherReview for
 * everything else. Both return Parts, whose detail is already cleaned and whose title is still
 * raw; mapApproval cleans the title and fills in the rest. Many fields of an item may be missing,
 * so the builders work down chains of fallbacks and still end with a title and a button label.
 */
#include "Brindlewick/service/mapping/BWApprovalMapping.h"

#include "Brindlewick/service/mapping/BWCleanText.h"
#include "Brindlewick/service/mapping/BWDayLabel.h"

#include <QHash>
#include <initializer_list>

namespace {

constexpr int titleLimit = 200;
constexpr int detailLimit = 160;

using LossyText = std::optional<BWLossyString>;

// The text of a tolerant field, when it has one (possibly empty).
std::optional<QString> textOf(const LossyText& field)
{
    return field ? field->value : std::nullopt;
}

std::optional<QString> nonEmptyTextOf(const LossyText& field)
{
    std::optional<QString> text = textOf(field);
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The first field that has a text, cleaned; nothing when none has one or
// the chosen one cleans to nothing.
std::optional<QString> firstCleanDetail(std::initializer_list<LossyText> fields)
{
    for (const LossyText& field : fields) {
        // The first text decides even when it is empty: with an empty quote and the snippet "Send
        // slides", the snippet is not looked at.
        if (const std::optional<QString> text = textOf(field)) {
            QString detail = cleanText(text, detailLimit);
            return detail.isEmpty() ? std::nullopt : std::optional<QString>(std::move(detail));
        }
    }
    return std::nullopt;
}

const QHash<QString, QString>& sourceDisplayNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("gmail"), QStringLiteral("Gmail")},
        {QStringLiteral("fathom"), QStringLiteral("Fathom")},
        {QStringLiteral("slack"), QStringLiteral("Slack")},
        {QStringLiteral("salesforce"), QStringLiteral("Salesforce")},
        {QStringLiteral("google_calendar"), QStringLiteral("Calendar")},
        {QStringLiteral("hubspot"), QStringLiteral("HubSpot")},
        {QStringLiteral("fireflies"), QStringLiteral("Fireflies")},
        {QStringLiteral("otter"), QStringLiteral("Otter")},
        {QStringLiteral("zoom"), QStringLiteral("Zoom")},
        {QStringLiteral("telegram"), QStringLiteral("Telegram")},
    };
    return names;
}

// The lookup is case-sensitive, and a name without an entry keeps its spelling apart from the
// underscores: "google_calendar" becomes "Calendar", but "my_crm" becomes "my crm".
QString sourceName(const std::optional<QString>& integration)
{
    if (!integration || integration->isEmpty())
        return QStringLiteral("Agent");
    if (const auto name = sourceDisplayNames().constFind(*integration); name != sourceDisplayNames().constEnd())
        return *name;
    QString name = *integration;
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

struct Parts {
    QString rawTitle;
    QString actionLabel;
    std::optional<QString> detail;
};

Parts taskReview(const BWAPI::ReviewItem& item, const QString& type)
{
    const auto& payload = item.suggestedPayload;
    // The conditional makes a temporary copy of the patch; binding it to a const reference keeps
    // it alive to the end of the function.
    const auto& patch = payload ? payload->patch : std::nullopt;
    const auto& evidence = item.evidence;

    QString taskName = QStringLiteral("a task that is no longer there");
    if (item.targetTask && item.targetTask->title && !item.targetTask->title->isEmpty())
        taskName = *item.targetTask->title;

    QString action;
    // A completion review means "complete" whatever action its payload names. Otherwise a missing
    // payload or action leaves this empty, which ends in the last branch below, as an unknown
    // action does.
    if (type == QLatin1String("task_completion_review"))
        action = QStringLiteral("complete");
    else if (payload)
        action = textOf(payload->action).value_or(QString());

    Parts parts;
    // The field that gives the detail first, for the actions that have one.
    bool hasFirstChoice = false;
    LossyText firstChoice;
    if (action == QLatin1String("complete")) {
        parts.rawTitle = QStringLiteral("Mark done: ") + taskName;
        parts.actionLabel = QStringLiteral("Mark done");
    } else if (action == QLatin1String("due_date_change")) {
        // The old date comes from the task the item carries, the new one from the proposed patch;
        // either may be absent and is still handed to shortDayLabel.
        const std::optional<QString> oldDate = item.targetTask ? item.targetTask->dueDate : std::nullopt;
        const std::optional<QString> newDate = patch ? textOf(patch->dueDate) : std::nullopt;
        parts.rawTitle = QStringLiteral("Move due date: ") + taskName + QStringLiteral(", ") + shortDayLabel(oldDate)
            + QStringLiteral(" \u2192 ") + shortDayLabel(newDate);
        parts.actionLabel = QStringLiteral("Move due date");
    } else if (action == QLatin1String("description_append")) {
        parts.rawTitle = QStringLiteral("Add details: ") + taskName;
        parts.actionLabel = QStringLiteral("Add details");
        hasFirstChoice = true;
        firstChoice = patch ? patch->descriptionAppend : std::nullopt;
    } else if (action == QLatin1String("follow_up_task")) {
        parts.rawTitle = QStringLiteral("Add a follow-up to: ") + taskName;
        parts.actionLabel = QStringLiteral("Add follow-up");
        hasFirstChoice = true;
        firstChoice = patch && patch->followUpTask ? patch->followUpTask->title : std::nullopt;
    } else {
        parts.rawTitle = QStringLiteral("Add an update: ") + taskName;
        parts.actionLabel = QStringLiteral("Add update");
    }

    if (hasFirstChoice) {
        // An absent field counts as an empty text and falls through.
        const QString detail = cleanText(textOf(firstChoice), detailLimit);
        if (!detail.isEmpty()) {
            parts.detail = detail;
            return parts;
        }
    }
    // Reached by the actions without a first choice and by those whose first choice cleaned to
    // nothing. A quote outranks the snippet, and the payload's content comes last.
    parts.detail =
        firstCleanDetail({evidence ? evidence->quote : std::nullopt, evidence ? evidence->snippet : std::nullopt,
                          payload ? payload->content : std::nullopt});
    return parts;
}

Parts otherReview(const BWAPI::ReviewItem& item)
{
    const auto& payload = item.suggestedPayload;
    const auto& evidence = item.evidence;

    Parts parts;
    // An empty title is passed over like a missing one, so the subject and then the source get
    // their turn; an item from "gmail" with neither is titled "Gmail review".
    if (const auto title = payload ? nonEmptyTextOf(payload->title) : std::nullopt)
        parts.rawTitle = *title;
    else if (const auto subject = evidence ? nonEmptyTextOf(evidence->subject) : std::nullopt)
        parts.rawTitle = *subject;
    else
        parts.rawTitle = sourceName(item.sourceIntegration) + QStringLiteral(" review");

    // A missing payload or task list counts as 0 and gives "Approve"; 1 gives "Add 1 task" and 3
    // gives "Add 3 tasks".
    const qsizetype count = payload && payload->suggestedTasks ? payload->suggestedTasks->elements.size() : 0;
    if (count == 0)
        parts.actionLabel = QStringLiteral("Approve");
    else
        parts.actionLabel =
            QStringLiteral("Add %1 %2").arg(count).arg(count == 1 ? QStringLiteral("task") : QStringLiteral("tasks"));

    parts.detail =
        firstCleanDetail({evidence ? evidence->snippet : std::nullopt, payload ? payload->content : std::nullopt});
    return parts;
}

} // namespace

BWApproval mapApproval(const BWAPI::ReviewItem& item)
{
    // A missing type becomes an empty text, which matches neither task review, so the item goes to
    // otherReview.
    const QString type = item.suggestionType.value_or(QString());
    const bool isTaskReview = type == QLatin1String("task_completion_review")
        || type == QLatin1String("task_update_review");
    const Parts parts = isTaskReview ? taskReview(item, type) : otherReview(item);

    BWApproval approval;
    approval.id = item.id;
    // Cleaned only here, after assembly, so the limit covers the prefix and the task name
    // together.
    approval.title = cleanText(parts.rawTitle, titleLimit);
    approval.detail = parts.detail;
    // approvalMutation sends every kind but "chat" to the review endpoints, so this value decides
    // where the item's ID goes when the user answers.
    approval.kind = QStringLiteral("agent-review");
    approval.actionLabel = parts.actionLabel;
    return approval;
}
