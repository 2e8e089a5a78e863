/*
 * Instantiates the review items decoder where its field tables are visible.
 */
#include "Brindlewick/service/api/BWAPIReview.h"

#include "Brindlewick/service/api/BWAPIReviewFields.h"

template BWAPI::ReviewItems BWAPI::decodeReply<BWAPI::ReviewItems>(const QByteArray&);
