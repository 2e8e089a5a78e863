/*
 * Builds the setting the snapshot tests share: a local fake service, a fixed clock and a session
 * store already holding a signed-in user, from which clients are made. The fake and the clock take
 * the same instant, so what counts as today or overdue doesn't depend on when the tests run.
 */
#pragma once

#include "../client/ClientTestSupport.h"
#include "support/FixtureTime.h"
#include "support/MintedSession.h"
#include "tools/fake-service/FakeService.h"

#include <QTimeZone>

inline QJsonObject taskRecord(const char* id, const char* due, const char* status = "todo")
{
    return QJsonObject{{"id", id},
                       {"title", QString::fromLatin1("Task %1").arg(QLatin1String(id))},
                       {"due_date", due},
                       {"status", status}};
}

// A client of the fake with the fake's first user signed in, both clocks at `now`.
struct SnapshotWorld {
    explicit SnapshotWorld(bwfake::Fixture fixture, platform::Instant now = workdayMorning)
        : fake(std::move(fixture))
        , clock(std::make_shared<platform::FixedClock>(now, QTimeZone(QByteArrayLiteral("Europe/Berlin"))))
        , store(std::make_shared<BWMemorySessionStore>())
    {
        // The fake gets its time before it starts and before the session is minted, so session
        // times agree with the client's clock.
        fake.setNow(now);
        started = fake.start();
        const QString user = fake.fixture().users.isEmpty() ? QStringLiteral("user-1")
                                                            : fake.fixture().users.first().value("id").toString();
        store->save(sessionFrom(fake.mintSession(user), now));
    }

    // Clients share one store and clock; clearing the store signs out all of them.
    std::shared_ptr<BrindlewickAPI> client(std::optional<BWSnapshot> seed = std::nullopt, QUrl base = {})
    {
        return std::make_shared<BrindlewickAPI>(base.isEmpty() ? fake.apiUrl() : base, makeURLSession(), store, seed,
                                                clock);
    }

    bwfake::FakeService fake;
    std::shared_ptr<platform::FixedClock> clock;
    std::shared_ptr<BWMemorySessionStore> store;
    bool started = false;
};

// The task writes through `out`, which must outlive it.
inline QCoro::Task<Outcome> captureSnapshot(std::shared_ptr<BrindlewickAPI> client, BWSnapshot* out,
                                            std::stop_token stop = {})
{
    return capture(client->fetchSnapshot(stop), out);
}
