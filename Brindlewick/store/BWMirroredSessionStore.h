#pragma once

#include "Brindlewick/store/BWSessionStore.h"

#include <exception>
#include <memory>
#include <string>

// A save the primary store took and the mirror did not: the session answers
// this process's loads but is not kept beyond it. Carries the mirror's
// description of its failure.
struct BWMirrorError : std::exception {
    explicit BWMirrorError(std::string description)
        : m_description(std::move(description))
    {
    }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    std::string m_description;
};

// A primary store that answers, and a mirror written after it. A save the
// primary refuses raises the primary's error and leaves the mirror as it was;
// a save the mirror refuses stays in the primary and raises BWMirrorError, so
// callers learn that the session will not outlive the process.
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
