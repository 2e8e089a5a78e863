/*
 * Instantiates the token renewal decoder where its field tables are visible.
 */
#include "Brindlewick/service/api/BWAPIRefreshResponse.h"

#include "Brindlewick/service/api/BWAPIRefreshResponseFields.h"

template BWAPI::RefreshResponse BWAPI::decodeReply<BWAPI::RefreshResponse>(const QByteArray&);
