#pragma once

#include "Brindlewick/store/BWDataError.h"

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace SharedOutcomeDetail {

// One suspended waiter. Resumed at most once, by the outcome or by its stop.
struct Waiter {
    std::coroutine_handle<> handle;
    bool resumed = false;
};

// Resumes the waiter from the event loop, never from inside the code that
// finished the work or requested the stop: that code must not find itself
// running the waiter's continuation (which may destroy what it is using).
inline void resumeLater(const std::shared_ptr<Waiter>& waiter)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [waiter] {
            if (waiter->resumed || !waiter->handle)
                return;
            waiter->resumed = true;
            waiter->handle.resume();
        },
        Qt::QueuedConnection);
}

} // namespace SharedOutcomeDetail

// The outcome of one piece of work that any number of callers await: every
// waiter gets the same value or the same exception. A waiter that is stopped
// gives up with BWCancelledError without affecting the work or other waiters.
// Main thread only.
template <typename T>
class SharedOutcome : public std::enable_shared_from_this<SharedOutcome<T>> {
public:
    static std::shared_ptr<SharedOutcome> create() { return std::shared_ptr<SharedOutcome>(new SharedOutcome); }

    bool isFinished() const { return m_finished; }

    void fulfil(T value)
    {
        if (m_finished)
            return;
        m_value = std::move(value);
        finish();
    }

    void fail(std::exception_ptr error)
    {
        if (m_finished)
            return;
        m_error = std::move(error);
        finish();
    }

    QCoro::Task<T> wait(std::stop_token stop = {})
    {
        // Keeps the outcome alive while this waiter is suspended.
        const std::shared_ptr<SharedOutcome> self = this->shared_from_this();
        if (!m_finished && !stop.stop_requested()) {
            auto waiter = std::make_shared<SharedOutcomeDetail::Waiter>();
            std::stop_callback onStop(stop, [waiter] { SharedOutcomeDetail::resumeLater(waiter); });
            // A named awaiter: g++ 12 destroys aggregate temporaries of a
            // co_await expression twice.
            Suspend suspend{this, waiter};
            co_await suspend;
        }
        if (!m_finished)
            throw BWCancelledError();
        if (m_error)
            std::rethrow_exception(m_error);
        // Every waiter gets its own copy: QCoro moves from a non-const lvalue
        // handed to co_return, which would empty the shared value.
        T copy = *m_value;
        co_return copy;
    }

private:
    struct Suspend {
        SharedOutcome* outcome;
        std::shared_ptr<SharedOutcomeDetail::Waiter> waiter;
        bool await_ready() const noexcept { return outcome->m_finished; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            waiter->handle = handle;
            outcome->m_waiters.push_back(waiter);
        }
        void await_resume() const noexcept { }
    };

    SharedOutcome() = default;

    void finish()
    {
        m_finished = true;
        for (const auto& waiter : std::exchange(m_waiters, {}))
            SharedOutcomeDetail::resumeLater(waiter);
    }

    bool m_finished = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::vector<std::shared_ptr<SharedOutcomeDetail::Waiter>> m_waiters;
};

// For work that yields nothing.
struct Done { };
