#pragma once

#include <QByteArray>

namespace BWAPI {

// Decodes a reply body into its record T (one of the reply records of the
// BWAPI headers): the body must be one JSON object; keys are matched after
// snake-case conversion (see convertFromSnakeCase); required fields must be
// present and not null, optional ones may be missing or null, and every
// present value must have its field's kind. Only the elements of tolerant
// lists may fail on their own (they are dropped). Any other failure, whatever
// its cause, throws BWDataError::decoding() and nothing of the reply is kept.
//
// Instantiated for each reply record next to its decoding rules, so a reply
// type is usable wherever its library (bwapi_refresh or bwapi_models) is
// linked.
template <class T>
T decodeReply(const QByteArray& body);

} // namespace BWAPI
