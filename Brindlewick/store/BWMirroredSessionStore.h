#pragma once

#include "Brindlewick/store/BWSessionStore.h"

#include <memory>

// A primary store that answers, and a mirror written after it. A failing
// mirror never fails a save.
class BWMirroredSessionStore final : public BWSessionStore {
public:
    BWMirroredSessionStore(std::shared_ptr<BWSessionStore> primary, std::shared_ptr<BWSessionStore> mirror);

    std::optional<BWSession> load() override;
    void save(const BWSession& session) override;
#ifndef BW_WIDGET_EXTENSION
    void clear() override;
#endif

    const std::shared_ptr<BWSessionStore> primary;
    const std::shared_ptr<BWSessionStore> mirror;
};
