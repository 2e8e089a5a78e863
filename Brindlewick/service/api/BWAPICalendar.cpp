/*
 * Instantiates the decoder for both calendar replies where their field tables are visible; the
 * header declares them extern.
 */
#include "Brindlewick/service/api/BWAPICalendar.h"

#include "Brindlewick/service/api/BWAPICalendarFields.h"

template BWAPI::CalendarEvents BWAPI::decodeReply<BWAPI::CalendarEvents>(const QByteArray&);
template BWAPI::MeetingPrepResponse BWAPI::decodeReply<BWAPI::MeetingPrepResponse>(const QByteArray&);
