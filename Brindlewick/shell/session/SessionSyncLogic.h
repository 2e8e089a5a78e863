#pragma once

#include "Brindlewick/shell/session/SessionPageScripts.h"
#include "Brindlewick/store/BWSession.h"

#include <optional>

// Which side holds the current session: the web app's page or the store.
namespace SessionSyncLogic {

struct Action {
    enum class Kind { save, pushToWeb, none, clear };
    Kind kind = Kind::none;
    std::optional<BWSession> session; // for save and pushToWeb

    bool operator==(const Action&) const = default;
    static Action none() { return {Kind::none, std::nullopt}; }
    static Action clear() { return {Kind::clear, std::nullopt}; }
    static Action save(BWSession session) { return {Kind::save, std::move(session)}; }
    static Action pushToWeb(BWSession session) { return {Kind::pushToWeb, std::move(session)}; }
};

// The session the page's would become in the store, stamped `now`.
BWSession candidate(const WebSession& web, platform::Instant now);

// The web side wins every disagreement, unless the stored session was renewed
// here for the same user after the page last changed its own state. A page
// without a session clears the store.
Action decide(const std::optional<WebSession>& web, const std::optional<BWSession>& stored, platform::Instant now);

} // namespace SessionSyncLogic
