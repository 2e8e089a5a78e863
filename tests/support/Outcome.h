#pragma once

#include "Brindlewick/store/BWDataError.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <type_traits>

// How an awaited operation ended, for asserting on from a test.
struct Outcome {
    bool ok = false;
    bool cancelled = false;
    std::optional<BWDataError> error;
    QByteArray body; // the result, when the operation answers bytes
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
#define QVERIFY_OK(expression)                                                                                         \
    do {                                                                                                               \
        const Outcome outcome_ = (expression);                                                                         \
        QVERIFY2(outcome_.ok, qPrintable(outcome_.describe()));                                                        \
    } while (false)

// Awaits `task` and tells how it ended; its result goes to `*value` when given.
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

// Runs `task` to its end, processing events meanwhile.
template <typename T>
Outcome run(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

// How an operation started in the background ended; `done` turns true at the
// end, so tests wait on it with QTRY_VERIFY.
template <typename T>
struct Settled {
    bool done = false;
    Outcome outcome;
    std::optional<T> value;

    bool ok() const { return done && outcome.ok; }
    std::optional<BWDataError> dataError() const { return outcome.error; }
    bool failedWith(const BWDataError& expected) const { return outcome.isError(expected); }
};

template <>
struct Settled<void> {
    bool done = false;
    Outcome outcome;

    bool ok() const { return done && outcome.ok; }
    std::optional<BWDataError> dataError() const { return outcome.error; }
    bool failedWith(const BWDataError& expected) const { return outcome.isError(expected); }
};

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Settled<T>> out)
{
    if constexpr (std::is_void_v<T>) {
        out->outcome = co_await capture(std::move(task));
    } else {
        T result{};
        out->outcome = co_await capture(std::move(task), &result);
        if (out->outcome.ok)
            out->value = std::move(result);
    }
    out->done = true;
}

// Starts `task` and records how it ends, without waiting for it.
template <typename T>
std::shared_ptr<Settled<T>> inBackground(QCoro::Task<T> task)
{
    auto out = std::make_shared<Settled<T>>();
    settle(std::move(task), out);
    return out;
}
