#pragma once

#include <QString>

// A duration as minutes and seconds, "M:SS": the fraction is dropped, the
// minutes are not padded (7 s "0:07", 65.9 s "1:05", 600 s "10:00").
// Used by the recording clock and by the title of a voice-note chip.
QString captureDurationText(double seconds);
