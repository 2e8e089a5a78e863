#pragma once

#include "Brindlewick/service/api/BWAPIReview.h"
#include "Brindlewick/store/BWSnapshot.h"

// One review item as an approval of the kind "agent-review": a one-line
// title, a detail line when the item has one, and the label of the button
// that accepts it.
BWApproval mapApproval(const BWAPI::ReviewItem& item);
