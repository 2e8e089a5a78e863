#include "Brindlewick/service/client/BWTokenRefresher.h"

QCoro::Task<BWSession> BWTokenRefresher::refresh(Operation operation, std::stop_token stop)
{
    // Nothing may suspend between looking at m_inFlight and setting it.
    std::shared_ptr<SharedOutcome<BWSession>> outcome = m_inFlight;
    if (!outcome) {
        outcome = SharedOutcome<BWSession>::create();
        m_inFlight = outcome;
        run(shared_from_this(), std::move(operation), outcome);
    }
    co_return co_await outcome->wait(stop);
}

QCoro::Task<> BWTokenRefresher::run(std::shared_ptr<BWTokenRefresher> self, Operation operation,
                                    std::shared_ptr<SharedOutcome<BWSession>> outcome)
{
    std::optional<BWSession> session;
    std::exception_ptr error;
    try {
        session = co_await operation();
    } catch (...) {
        error = std::current_exception();
    }
    // The renewal clears its own slot before anyone hears the outcome, so a
    // finished renewal is never handed to a later caller.
    if (self->m_inFlight == outcome)
        self->m_inFlight.reset();
    if (error)
        outcome->fail(error);
    else
        outcome->fulfil(std::move(*session));
}
