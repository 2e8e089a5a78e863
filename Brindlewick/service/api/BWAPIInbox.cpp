/*
 * Instantiates the inbox list decoder where its field tables are visible.
 */
#include "Brindlewick/service/api/BWAPIInbox.h"

#include "Brindlewick/service/api/BWAPIInboxFields.h"

template BWAPI::InboxList BWAPI::decodeReply<BWAPI::InboxList>(const QByteArray&);
