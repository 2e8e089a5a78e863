/*
 * Instantiates the decoders of both task replies where their field tables are visible; the header
 * declares them extern.
 */
#include "Brindlewick/service/api/BWAPITasks.h"

#include "Brindlewick/service/api/BWAPITasksFields.h"

template BWAPI::DashboardPage BWAPI::decodeReply<BWAPI::DashboardPage>(const QByteArray&);
template BWAPI::CompletedTasks BWAPI::decodeReply<BWAPI::CompletedTasks>(const QByteArray&);
