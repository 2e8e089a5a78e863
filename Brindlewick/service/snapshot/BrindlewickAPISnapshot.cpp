// The snapshot of the user's day, assembled from six parts fetched at once.
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWDataError.h"

using platform::Instant;

namespace {

// Runs one part to its end and keeps its outcome; never fails.
template <typename T>
QCoro::Task<BWAttempt<T>> attempt(QCoro::Task<T> part)
{
    // Holding the error as a value lets fetchSnapshot await the six parts one after another
    // without an early failure skipping the rest. For a part whose own result is optional, an
    // empty outer value means it failed and an empty inner one means it answered with nothing.
    BWAttempt<T> outcome;
    try {
        outcome.value = co_await std::move(part);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace

QCoro::Task<BWSnapshot> BrindlewickAPI::fetchSnapshot(std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    if (!m_store->load())
        throw BWDataError::signedOut();
    // One instant serves all the parts, so they agree on which day it is even if midnight passes
    // during the fetch. It also becomes fetchedAt, which therefore marks the start of the fetch,
    // not its end.
    const Instant now = m_clock->now();
    const BWCalendar days = calendar();
    const std::optional<BWSnapshot> base = m_cache.last();

    // All six are on their way before the first is awaited.
    QCoro::Task<BWAttempt<BWTasksPart>> tasksPart = attempt(fetchTasks(now, days, stop));
    QCoro::Task<BWAttempt<BWMeetingPlan>> meetingsPart = attempt(fetchMeetings(now, days, stop));
    QCoro::Task<BWAttempt<BWApprovalsPart>> approvalsPart = attempt(fetchApprovals(stop));
    QCoro::Task<BWAttempt<BWInboxSummary>> inboxPart = attempt(fetchInboxSummary(now, days, stop));
    QCoro::Task<BWAttempt<std::optional<BWOvernight>>> overnightPart = attempt(fetchOvernightCaptures(now, days, stop));
    QCoro::Task<BWAttempt<std::optional<QString>>> namePart = attempt(fetchFirstName(now, stop));

    const BWAttempt<BWTasksPart> tasks = co_await std::move(tasksPart);
    const BWAttempt<BWMeetingPlan> meetings = co_await std::move(meetingsPart);
    const BWAttempt<BWApprovalsPart> approvals = co_await std::move(approvalsPart);
    const BWAttempt<BWInboxSummary> inbox = co_await std::move(inboxPart);
    const BWAttempt<std::optional<BWOvernight>> overnight = co_await std::move(overnightPart);
    const BWAttempt<std::optional<QString>> name = co_await std::move(namePart);

    // A stopped assembly would mix fresh and stale parts under a new time.
    if (stop.stop_requested())
        throw BWCancelledError();

    std::vector<std::exception_ptr> errors;
    for (const std::exception_ptr& error :
         {tasks.error, meetings.error, approvals.error, inbox.error, overnight.error, name.error}) {
        if (error)
            errors.push_back(error);
    }
    // A signed-out error in any part outweighs the success of the others: even with five good
    // parts no snapshot is made.
    for (const std::exception_ptr& error : errors) {
        if (BWDataError::from(error) == BWDataError::signedOut())
            throw BWDataError::signedOut();
    }
    // Only a failure of all six parts fails the fetch. The first error in the order above that
    // converts to a BWDataError is thrown, or the very first error if none does.
    if (errors.size() == 6) {
        for (const std::exception_ptr& error : errors) {
            if (const std::optional<BWDataError> dataError = BWDataError::from(error))
                throw *dataError;
        }
        std::rethrow_exception(errors.front());
    }

    // Parts that failed keep the values of the last snapshot, or of the placeholder if there is
    // none. If only the inbox fails, the new snapshot has five fresh parts and the earlier inbox.
    BWSnapshot snapshot = base.value_or(placeholderSnapshot());
    snapshot.fetchedAt = now;
    if (tasks.value) {
        snapshot.tasksToday = tasks.value->tasks;
        snapshot.overdueCount = tasks.value->overdueCount;
    }
    if (meetings.value) {
        snapshot.nextMeeting = meetings.value->next;
        snapshot.upcomingMeetings = meetings.value->upcoming;
    }
    if (approvals.value) {
        snapshot.approvals = approvals.value->approvals;
        snapshot.approvalsCount = approvals.value->pendingCount;
    }
    if (inbox.value)
        snapshot.inbox = *inbox.value;
    if (overnight.value) {
        // An answer of "nothing captured" clears the earlier count and source; only a failed part
        // leaves them standing.
        snapshot.capturedOvernightCount = *overnight.value ? std::optional((*overnight.value)->count) : std::nullopt;
        snapshot.capturedOvernightSource = *overnight.value ? std::optional((*overnight.value)->source) : std::nullopt;
    }
    // A profile without a name keeps the name the day already has.
    if (name.value && *name.value)
        snapshot.userFirstName = *name.value;

    // The result becomes the base of the next fetch. A stopped or failed fetch never gets here and
    // leaves the earlier base in place.
    m_cache.setLast(snapshot);
    co_return snapshot;
}
