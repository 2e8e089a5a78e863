#pragma once

#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Instant.h"

#include <QHash>
#include <QString>
#include <optional>

// What the snapshot refresh does not fetch every time: the last snapshot,
// meeting preparations, the overnight captures and the first name.
// Main thread only.
class BWAPICache {
public:
    struct Prep {
        std::optional<QString> line;
        qint64 sourceCount = 0;
        bool operator==(const Prep&) const = default;
    };
    struct Overnight {
        qint64 count = 0;
        QString source;
        bool operator==(const Overnight&) const = default;
    };

    // A lookup's answer: a miss, or a hit whose value may itself be empty.
    template <typename T>
    struct Lookup {
        bool hit = false;
        std::optional<T> value;
    };

    explicit BWAPICache(std::optional<BWSnapshot> seed = std::nullopt)
        : m_last(std::move(seed))
    {
    }

    // The last snapshot assembled, the base of the next one.
    const std::optional<BWSnapshot>& last() const { return m_last; }
    void setLast(std::optional<BWSnapshot> snapshot) { m_last = std::move(snapshot); }

    Lookup<Prep> cachedPrep(const QString& eventID) const;
    void storePrep(const QString& eventID, std::optional<Prep> prep);

    Lookup<Overnight> cachedOvernight(platform::Instant since, platform::Instant now, double lifetime) const;
    void storeOvernight(platform::Instant since, platform::Instant at, std::optional<Overnight> value);

    Lookup<QString> cachedFirstName(const std::optional<QString>& userID, platform::Instant now, double lifetime) const;
    void storeFirstName(const std::optional<QString>& userID, platform::Instant at, std::optional<QString> value);

    // Forgets everything, the last snapshot included.
    void clear();

private:
    struct OvernightEntry {
        platform::Instant since;
        platform::Instant at;
        std::optional<Overnight> value;
    };
    struct NameEntry {
        std::optional<QString> userID;
        platform::Instant at;
        std::optional<QString> value;
    };

    std::optional<BWSnapshot> m_last;
    QHash<QString, std::optional<Prep>> m_preps;
    std::optional<OvernightEntry> m_overnight;
    std::optional<NameEntry> m_name;
};
