#pragma once

// Every record of the REST API's replies and the reply decoder.
#include "Brindlewick/service/api/BWAPICalendar.h"
#include "Brindlewick/service/api/BWAPICaptures.h"
#include "Brindlewick/service/api/BWAPIInbox.h"
#include "Brindlewick/service/api/BWAPIProfile.h"
#include "Brindlewick/service/api/BWAPIRefreshResponse.h"
#include "Brindlewick/service/api/BWAPIReview.h"
#include "Brindlewick/service/api/BWAPITasks.h"
#include "Brindlewick/service/api/BWDecodeReply.h"
