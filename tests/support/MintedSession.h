#pragma once

#include "Brindlewick/store/BWSession.h"
#include "tools/fake-service/Tokens.h"

// The session the application would store for tokens the fake service minted.
inline BWSession sessionFrom(const bwfake::MintedSession& minted, platform::Instant updatedAt)
{
    BWSession session;
    session.accessToken = minted.accessToken;
    session.refreshToken = minted.refreshToken;
    session.userID = minted.userID;
    session.expiresAt = minted.expiresAt;
    session.updatedAt = updatedAt;
    return session;
}
