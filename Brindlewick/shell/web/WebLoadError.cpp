#include "Brindlewick/shell/web/WebLoadError.h"

WebLoadError WebLoadError::loadTimeout()
{
    WebLoadError error;
    error.domain = Domain::LoadTimeout;
    error.code = -7; // Chromium's "timed out", for readers that look only at the code
    error.description = QStringLiteral("The page did not finish loading in time.");
    return error;
}
