/*
 * Holds results between refreshes so that the caller can skip fetching them again. Preparations
 * are kept per event with no age limit, while the overnight captures and the first name have one
 * slot each, checked at lookup against their key and their age. The caller supplies the time and
 * the lifetime; an expired entry stays in place until it is overwritten or cleared.
 */
#include "Brindlewick/service/client/BWAPICache.h"

namespace {
// Preparations kept before the cache of them starts over.
constexpr qsizetype prepsKept = 50;
} // namespace

BWAPICache::Lookup<BWAPICache::Prep> BWAPICache::cachedPrep(const QString& eventID) const
{
    const auto found = m_preps.constFind(eventID);
    if (found == m_preps.constEnd())
        return {};
    return {true, *found};
}

void BWAPICache::storePrep(const QString& eventID, std::optional<Prep> prep)
{
    // Bounded by starting over rather than by evicting one at a time.
    if (m_preps.size() > prepsKept)
        m_preps.clear();
    // The size is checked before this insert, so the table can reach 51 entries; the next store
    // empties it first, even for an event already in it.
    m_preps.insert(eventID, std::move(prep));
}

BWAPICache::Lookup<BWAPICache::Overnight> BWAPICache::cachedOvernight(platform::Instant since, platform::Instant now,
                                                                      double lifetime) const
{
    if (!m_overnight || m_overnight->since != since)
        return {};
    // With a lifetime of 60, an age of 59 seconds hits and exactly 60 misses.
    if (now.secondsSince(m_overnight->at) < lifetime)
        return {true, m_overnight->value};
    return {};
}

void BWAPICache::storeOvernight(platform::Instant since, platform::Instant at, std::optional<Overnight> value)
{
    m_overnight = OvernightEntry{since, at, std::move(value)};
}

BWAPICache::Lookup<QString> BWAPICache::cachedFirstName(const std::optional<QString>& userID, platform::Instant now,
                                                        double lifetime) const
{
    // Two empty user IDs compare equal, so a name stored without a user is found only by a lookup
    // without one.
    if (!m_name || m_name->userID != userID)
        return {};
    if (now.secondsSince(m_name->at) < lifetime)
        return {true, m_name->value};
    return {};
}

void BWAPICache::storeFirstName(const std::optional<QString>& userID, platform::Instant at,
                                std::optional<QString> value)
{
    m_name = NameEntry{userID, at, std::move(value)};
}

void BWAPICache::clear()
{
    m_last.reset();
    m_preps.clear();
    m_overnight.reset();
    m_name.reset();
}
