/*
 * Compares the page's session with the stored one and names the action that brings the two into
 * step. decide() first settles the cases where one side has no session, then those with equal
 * access tokens, and compares times last; candidate() builds what a save would store.
 */
#include "Brindlewick/shell/session/SessionSyncLogic.h"

#include "Brindlewick/store/BWJWT.h"

namespace SessionSyncLogic {

BWSession candidate(const WebSession& web, platform::Instant now)
{
    const std::optional<BWJWT::Claims> claims = BWJWT::decode(web.access);
    BWSession session;
    session.accessToken = web.access;
    session.refreshToken = web.refresh;
    session.expiresAt = claims ? claims->expiresAt : std::nullopt;
    session.userID = web.userId ? web.userId : (claims ? claims->subject : std::nullopt);
    session.updatedAt = now;
    session.origin = BWSession::Origin::web;
    return session;
}

Action decide(const std::optional<WebSession>& web, const std::optional<BWSession>& stored, platform::Instant now)
{
    if (!web)
        return stored ? Action::clear() : Action::none();
    BWSession c = candidate(*web, now);
    if (!stored)
        return Action::save(std::move(c));
    const BWSession& s = *stored;
    if (s.accessToken == web->access) {
        // Equal access tokens still lead to a save when the refresh token differs or the stored
        // copy isn't yet marked as the web's.
        if (s.origin == BWSession::Origin::web && s.refreshToken == web->refresh)
            return Action::none();
        return Action::save(std::move(c));
    }
    if (s.origin == BWSession::Origin::web)
        return Action::save(std::move(c));
    const bool sameUser = !s.userID || !c.userID || *s.userID == *c.userID;
    // The page counts in milliseconds: stored at 1700000000.5 s gives 1700000000500, newer than
    // 1700000000000. A tie goes to the page.
    const bool storedIsNewer = s.updatedAt.secondsSince1970() * 1000 > web->updatedAt;
    if (sameUser && storedIsNewer)
        return Action::pushToWeb(s);
    return Action::save(std::move(c));
}

} // namespace SessionSyncLogic
