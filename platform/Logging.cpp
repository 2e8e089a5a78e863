/*
 * Defines the log categories under the names by which Qt's logging rules switch them on or off.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcAuth, "com.brindlewick.desktop.auth")
Q_LOGGING_CATEGORY(lcDeepLink, "com.brindlewick.desktop.deeplink")
Q_LOGGING_CATEGORY(lcSession, "com.brindlewick.desktop.session")
Q_LOGGING_CATEGORY(lcData, "com.brindlewick.desktop.data")
Q_LOGGING_CATEGORY(lcUpdates, "com.brindlewick.desktop.updates")
