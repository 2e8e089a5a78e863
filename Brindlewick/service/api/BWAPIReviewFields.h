/*
 * Lists the members of the review reply and of the records nested in it, from the item list down
 * to a patch's follow-up task. Strict and tolerant members are mixed: the type of a member, not
 * its table, decides whether an odd value costs that value or the whole item.
 */
#pragma once

// The field tables of the review items replies: the decoder and the tests'
// digests are driven from them.

#include "Brindlewick/service/api/BWAPIReview.h"
#include "Brindlewick/service/api/BWRecordDecoding.h"

namespace BWAPI::Decoding {

// These are plain strings: a number as title fails the target task and with it the review item,
// which the items list then drops.
template <>
struct Fields<ReviewItem::TargetTask> {
    using R = ReviewItem::TargetTask;
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(R, id),
        BWAPI_FIELD(R, title),
        BWAPI_FIELD(R, status),
        BWAPI_FIELD(R, dueDate),
    };
};

// These texts are BWLossyString, so a number is kept as text and an object gives no value; neither
// costs the item.
template <>
struct Fields<ReviewItem::Evidence> {
    using R = ReviewItem::Evidence;
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(R, subject), BWAPI_FIELD(R, snippet),  BWAPI_FIELD(R, quote),
        BWAPI_FIELD(R, from),    BWAPI_FIELD(R, fromName),
    };
};

template <>
struct Fields<ReviewItem::SuggestedPayload::Patch::FollowUp> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(ReviewItem::SuggestedPayload::Patch::FollowUp, title)};
};

template <>
struct Fields<ReviewItem::SuggestedPayload::Patch> {
    using R = ReviewItem::SuggestedPayload::Patch;
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(R, dueDate),
        BWAPI_FIELD(R, descriptionAppend),
        BWAPI_FIELD(R, followUpTask),
    };
};

// Elements of suggestedTasks are counted up to the list's limit: an array of 1200 counts as 1000.
template <>
struct Fields<ReviewItem::SuggestedPayload> {
    using R = ReviewItem::SuggestedPayload;
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(R, title),          BWAPI_FIELD(R, content), BWAPI_FIELD(R, action),
        BWAPI_FIELD(R, suggestedTasks), BWAPI_FIELD(R, patch),
    };
};

// An item without an id is dropped from the list; the other members may be missing or null.
template <>
struct Fields<ReviewItem> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(ReviewItem, id),
        BWAPI_FIELD(ReviewItem, sourceIntegration),
        BWAPI_FIELD(ReviewItem, suggestionType),
        BWAPI_FIELD(ReviewItem, importanceReason),
        BWAPI_FIELD(ReviewItem, importanceCategory),
        BWAPI_FIELD(ReviewItem, suggestedPayload),
        BWAPI_FIELD(ReviewItem, evidence),
        BWAPI_FIELD(ReviewItem, reviewStatus),
        BWAPI_FIELD(ReviewItem, targetTask),
        BWAPI_FIELD(ReviewItem, createdAt),
    };
};

template <>
struct Fields<ReviewItems> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(ReviewItems, items)};
};

} // namespace BWAPI::Decoding
