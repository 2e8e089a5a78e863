#pragma once

#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "tools/fake-service/Fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// How an operation ended, for asserting on from a test.
struct Outcome {
    bool ok = false;
    bool cancelled = false;
    std::optional<BWDataError> error;
    QByteArray body;

    QString other; // any other exception's text

    bool isError(const BWDataError& expected) const { return error && *error == expected; }
    QString describe() const
    {
        if (ok)
            return QStringLiteral("ok");
        if (cancelled)
            return QStringLiteral("cancelled");
        if (error)
            return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(error->what())).arg(error->status());
        return QStringLiteral("other exception: ") + other;
    }
};

// Verifies that an operation succeeded, saying how it ended otherwise.
#define QVERIFY_OK(expression)                                                                                 \
    do {                                                                                                       \
        const Outcome outcome_ = (expression);                                                                 \
        QVERIFY2(outcome_.ok, qPrintable(outcome_.describe()));                                                \
    } while (false)

template <typename T>
QCoro::Task<Outcome> capture(QCoro::Task<T> task, std::conditional_t<std::is_void_v<T>, void, T>* value = nullptr)
{
    Outcome outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            T result = co_await task;
            if constexpr (std::is_same_v<T, QByteArray>)
                outcome.body = result;
            if (value)
                *value = std::move(result);
        }
        outcome.ok = true;
    } catch (const BWDataError& error) {
        outcome.error = error;
    } catch (const BWCancelledError&) {
        outcome.cancelled = true;
    } catch (const std::exception& other) {
        outcome.other = QString::fromLocal8Bit(other.what());
    }
    co_return outcome;
}

template <typename T>
Outcome run(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

// An unsigned token in the service's layout with the given claims.
inline QString makeToken(const QJsonObject& claims)
{
    const auto part = [](const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"none"})") + '.'
                               + part(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".sig");
}

// A store that counts and can refuse saves.
class CountingStore : public BWSessionStore {
public:
    std::optional<BWSession> session;
    int saves = 0;
    bool failSaves = false;
    std::optional<BWSession> load() override { return session; }
    void save(const BWSession& newSession) override
    {
        ++saves;
        if (failSaves)
            throw std::runtime_error("save refused");
        session = newSession;
    }
#ifndef BW_WIDGET_EXTENSION
    void clear() override { session.reset(); }
#endif
};

// A small world for the fake service: one user and a few tasks.
inline bwfake::Fixture smallFixture()
{
    bwfake::Fixture fixture;
    fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}, {"display_name", "Ada"}});
    for (const char* id : {"t1", "a/b", "t/9"})
        fixture.tasks.append(QJsonObject{{"id", id}, {"title", "Task"}, {"due_date", "2026-12-16"}, {"status", "todo"}});
    fixture.reviewItems.append(QJsonObject{{"id", "r1"}, {"review_status", "pending"}});
    return fixture;
}
