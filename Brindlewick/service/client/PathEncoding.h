#pragma once

#include <QString>

// An identifier made into exactly one URL path segment: everything outside
// the characters a path allows is percent-encoded (UTF-8), and so are "/",
// "?" and "#". "." and ".." stay as they are: makeURL refuses a path that
// holds them as a segment.
QString encodePathSegment(const QString& identifier);
