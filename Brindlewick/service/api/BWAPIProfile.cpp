/*
 * Instantiates the profile decoder where its field table is visible.
 */
#include "Brindlewick/service/api/BWAPIProfile.h"

#include "Brindlewick/service/api/BWAPIProfileFields.h"

template BWAPI::Profile BWAPI::decodeReply<BWAPI::Profile>(const QByteArray&);
