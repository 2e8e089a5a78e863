/*
 * Holds what client tests can share: a session store whose saves can be counted and made to fail,
 * and a data set for the fake service with one user, three tasks and one review item.
 */
#pragma once

#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "support/Outcome.h"
#include "support/TestTokens.h"
#include "tools/fake-service/Fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A store that counts and can refuse saves.
class CountingStore : public BWSessionStore {
public:
    std::optional<BWSession> session;
    int saves = 0;
    bool failSaves = false;
    std::optional<BWSession> load() override { return session; }
    void save(const BWSession& newSession) override
    {
        // Counted before the refusal, so attempts that fail are included. The throw comes before
        // the assignment, which leaves the earlier session in place.
        ++saves;
        if (failSaves)
            throw std::runtime_error("save refused");
        session = newSession;
    }
#ifndef BW_WIDGET_EXTENSION
    void clear() override
    {
        session.reset();
    }
#endif
};

// A small world for the fake service: one user and a few tasks.
inline bwfake::Fixture smallFixture()
{
    bwfake::Fixture fixture;
    fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}, {"display_name", "Ada"}});
    // Two of the ids contain a slash, which has to be percent-encoded for the id to stay a single
    // path segment: a/b travels as a%2Fb.
    for (const char* id : {"t1", "a/b", "t/9"})
        fixture.tasks.append(
            QJsonObject{{"id", id}, {"title", "Task"}, {"due_date", "2026-12-16"}, {"status", "todo"}});
    fixture.reviewItems.append(QJsonObject{{"id", "r1"}, {"review_status", "pending"}});
    return fixture;
}
