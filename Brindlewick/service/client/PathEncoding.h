#pragma once

#include <QString>

// An identifier made into exactly one URL path segment: everything outside
// the characters a path allows is percent-encoded (UTF-8), and so are "/",
// "?" and "#".
QString encodePathSegment(const QString& identifier);
