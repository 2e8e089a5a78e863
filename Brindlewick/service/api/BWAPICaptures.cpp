/*
 * Instantiates the capture list decoder where its field tables are visible.
 */
#include "Brindlewick/service/api/BWAPICaptures.h"

#include "Brindlewick/service/api/BWAPICapturesFields.h"

template BWAPI::CaptureList BWAPI::decodeReply<BWAPI::CaptureList>(const QByteArray&);
