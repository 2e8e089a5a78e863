#include "Brindlewick/service/client/BWAPICache.h"

BWAPICache::Lookup<BWAPICache::Prep> BWAPICache::cachedPrep(const QString& eventID) const
{
    const auto found = preps.constFind(eventID);
    if (found == preps.constEnd())
        return {};
    return {true, *found};
}

void BWAPICache::storePrep(const QString& eventID, std::optional<Prep> prep)
{
    // Bounded by starting over rather than by evicting one at a time.
    if (preps.size() > 50)
        preps.clear();
    preps.insert(eventID, std::move(prep));
}

BWAPICache::Lookup<BWAPICache::Overnight> BWAPICache::cachedOvernight(platform::Instant since, platform::Instant now,
                                                                      double lifetime) const
{
    if (!overnightValue || overnightValue->since != since)
        return {};
    if (now.secondsSince(overnightValue->at) < lifetime)
        return {true, overnightValue->value};
    return {};
}

void BWAPICache::storeOvernight(platform::Instant since, platform::Instant at, std::optional<Overnight> value)
{
    overnightValue = OvernightEntry{since, at, std::move(value)};
}

BWAPICache::Lookup<QString> BWAPICache::cachedFirstName(const std::optional<QString>& userID, platform::Instant now,
                                                        double lifetime) const
{
    if (!name || name->userID != userID)
        return {};
    if (now.secondsSince(name->at) < lifetime)
        return {true, name->value};
    return {};
}

void BWAPICache::storeFirstName(const std::optional<QString>& userID, platform::Instant at,
                                std::optional<QString> value)
{
    name = NameEntry{userID, at, std::move(value)};
}

void BWAPICache::clear()
{
    last.reset();
    preps.clear();
    overnightValue.reset();
    name.reset();
}
