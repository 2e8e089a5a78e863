#pragma once

#include "Brindlewick/store/BWSession.h"

#include <optional>

// Holds at most one session. `save` may throw; `load` and `clear` never do.
// The widget extension's stores cannot clear: only the main application
// signs the user out.
class BWSessionStore {
public:
    virtual ~BWSessionStore() = default;
    virtual std::optional<BWSession> load() = 0;
    virtual void save(const BWSession& session) = 0;
#ifndef BW_WIDGET_EXTENSION
    virtual void clear() = 0;
#endif
};
