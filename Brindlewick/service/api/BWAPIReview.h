#pragma once

#include "Brindlewick/service/api/BWDecodeReply.h"
#include "Brindlewick/service/api/BWIgnored.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "Brindlewick/service/api/BWLossyString.h"

#include <QString>
#include <optional>

namespace BWAPI {

// A suggestion of the service's assistant, waiting for review.
struct ReviewItem {
    // The existing task that the suggestion changes.
    struct TargetTask {
        std::optional<QString> id;
        std::optional<QString> title;
        std::optional<QString> status;
        std::optional<QString> dueDate;
    };

    // The message or text that the suggestion rests on.
    struct Evidence {
        std::optional<BWLossyString> subject;
        std::optional<BWLossyString> snippet;
        std::optional<BWLossyString> quote;
        std::optional<BWLossyString> from;
        std::optional<BWLossyString> fromName;
    };

    // What the suggestion proposes.
    struct SuggestedPayload {
        // A proposed change to the target task.
        struct Patch {
            // A follow-up task to add.
            struct FollowUp {
                std::optional<BWLossyString> title;
            };

            std::optional<BWLossyString> dueDate;
            std::optional<BWLossyString> descriptionAppend;
            std::optional<FollowUp> followUpTask;
        };

        std::optional<BWLossyString> title;
        std::optional<BWLossyString> content;
        std::optional<BWLossyString> action;
        // Only the number of proposed tasks is used.
        std::optional<BWLossyArray<BWIgnored>> suggestedTasks;
        std::optional<Patch> patch;
    };

    QString id;
    std::optional<QString> sourceIntegration;
    std::optional<QString> suggestionType;
    std::optional<QString> importanceReason;
    std::optional<QString> importanceCategory;
    std::optional<SuggestedPayload> suggestedPayload;
    std::optional<Evidence> evidence;
    std::optional<QString> reviewStatus;
    std::optional<TargetTask> targetTask;
    std::optional<QString> createdAt;
};

// Reply of GET "review/items".
struct ReviewItems {
    std::optional<BWLossyArray<ReviewItem>> items;
};

extern template ReviewItems decodeReply<ReviewItems>(const QByteArray&);

} // namespace BWAPI
