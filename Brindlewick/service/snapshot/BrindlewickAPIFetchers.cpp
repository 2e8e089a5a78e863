// The requests behind the six parts of a snapshot, and the capture preference.
#include "Brindlewick/service/api/BWAPI.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/client/PathEncoding.h"
#include "Brindlewick/service/mapping/BWApprovalMapping.h"
#include "Brindlewick/service/mapping/BWDates.h"
#include "Brindlewick/service/mapping/BWTaskMapping.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWJsonValue.h"
#include "Brindlewick/store/ISO8601.h"

#include <QJsonObject>

using platform::Instant;

namespace {

// A child's stop: requested by its own source or by its parent's stop.
class ChildStop {
public:
    // Links the child to its parent with a callback. If the parent has already been stopped, the
    // callback runs inside this constructor, so the child starts out stopped. Stopping the child
    // never reaches the parent, which is why fetchTasks can drop one request without ending the
    // rest of the refresh.
    explicit ChildStop(std::stop_token parent)
        : m_link(parent, [this] { m_source.request_stop(); })
    {
    }
    std::stop_token token() const { return m_source.get_token(); }
    void requestStop() { m_source.request_stop(); }

private:
    std::stop_source m_source;
    // Must stay declared after m_source. The callback uses m_source and may fire while m_link is
    // being constructed, and since members are destroyed in reverse order, the link is gone before
    // the source it points to.
    std::stop_callback<std::function<void()>> m_link;
};

// Reads a list missing from a reply as an empty one, so callers can loop over the result without a
// check. It returns a copy, which stays valid independently of the decoded reply.
template <typename T>
QList<T> elementsOf(const std::optional<BWLossyArray<T>>& list)
{
    return list ? list->elements : QList<T>();
}

const QString get = QStringLiteral("GET");

// How much the parts ask for, and how far they page.
constexpr int completedTasksLimit = 50;
constexpr int reviewItemsLimit = 100;
// Limits only the approvals carried in the snapshot, not the count shown beside them: with 35
// pending items in the reply, fetchApprovals keeps 20 and counts 35.
constexpr qsizetype approvalsKept = 20;
constexpr int inboxPageSize = 100;
// Together with the page size this bounds one inbox fetch at 3 requests for 100 items each, 300 in
// all, however long the inbox is.
constexpr int inboxPagesAtMost = 3;
constexpr int capturePageSize = 100;
constexpr int capturePagesAtMost = 5;
// The statuses by which the service says a feature is not there for this
// user: no calendar on the plan, no review feature.
constexpr int noCalendarStatus = 402;
constexpr int noReviewsStatus = 404;

// The body of a GET, or nothing when the service answers `emptyStatus`: for
// this endpoint a status that means "nothing here", which is an answer and
// not a failure. Every other failure is thrown.
QCoro::Task<std::optional<QByteArray>> getUnlessEmpty(std::shared_ptr<BrindlewickAPI> api, QString path,
                                                      BrindlewickAPI::Query query, int emptyStatus,
                                                      std::stop_token stop)
{
    std::optional<QByteArray> body;
    try {
        body = co_await api->performRequest(get, path, query, std::nullopt, stop);
    } catch (const BWDataError& error) {
        // Only the exact status the caller named is absorbed, leaving the body empty. With 402
        // given, a 404 or a 500 is still rethrown, and so is a failure that is not a BWDataError,
        // since this handler does not catch it.
        if (!(error == BWDataError::server(emptyStatus)))
            throw;
    }
    co_return body;
}

} // namespace

// Hands back the raw body; fetchTasks decodes it. The parameters are taken by value, as in the
// other coroutines here, because the coroutine goes on using them after it has suspended and the
// caller's own variables may be gone by then.
QCoro::Task<QByteArray> BrindlewickAPI::fetchDashboard(QString dayKey, std::stop_token stop)
{
    const Query query{{QStringLiteral("date"), dayKey}, {QStringLiteral("paged"), QStringLiteral("1")}};
    const QString path = QStringLiteral("tasks/dashboard");
    co_return co_await performRequest(get, path, query, std::nullopt, stop);
}

// Never passes a failure on: an error of any kind, a requested stop included, comes back as an
// empty result. fetchTasks relies on this when it awaits the task without a try block.
QCoro::Task<std::optional<QByteArray>> BrindlewickAPI::fetchCompletedTasks(std::stop_token stop)
{
    const Query query{{QStringLiteral("limit"), QString::number(completedTasksLimit)}};
    const QString path = QStringLiteral("tasks/completed");
    std::optional<QByteArray> body;
    try {
        body = co_await performRequest(get, path, query, std::nullopt, stop);
    } catch (...) {
        // The day is shown without its completed tasks.
    }
    co_return body;
}

// The dashboard is required and the completed tasks are optional: a dashboard that fails or cannot
// be decoded fails the whole part, while missing completed tasks only leave `done` empty for
// mapTasks.
QCoro::Task<BWTasksPart> BrindlewickAPI::fetchTasks(Instant now, BWCalendar calendar, std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    const QString key = dayKey(now, calendar);
    ChildStop completedStop(stop);
    // Both requests are out before either is awaited.
    QCoro::Task<QByteArray> dashboard = fetchDashboard(key, stop);
    // A QCoro task starts running when it is called, so this request goes out beside the
    // dashboard's. It gets the child's token so that it can be stopped alone, while a stop of the
    // whole refresh still reaches it through the parent.
    QCoro::Task<std::optional<QByteArray>> completed = fetchCompletedTasks(completedStop.token());

    std::optional<BWAPI::DashboardPage> page;
    std::exception_ptr failure;
    try {
        const QByteArray body = co_await std::move(dashboard);
        page = BWAPI::decodeReply<BWAPI::DashboardPage>(body);
    } catch (...) {
        // The exception is kept and dealt with after the handler because C++ does not allow
        // co_await inside a catch block, and the other request has to be awaited before this
        // function may leave.
        failure = std::current_exception();
    }
    if (failure) {
        // Without the dashboard the completed tasks are of no use, so their request is stopped
        // rather than waited out. It is still awaited, so that it has ended before completedStop
        // is destroyed; then the dashboard's own error goes to the caller.
        completedStop.requestStop();
        co_await std::move(completed);
        std::rethrow_exception(failure);
    }

    std::optional<BWAPI::CompletedTasks> done;
    if (const std::optional<QByteArray> body = co_await std::move(completed)) {
        try {
            done = BWAPI::decodeReply<BWAPI::CompletedTasks>(*body);
        } catch (const BWDataError&) {
            // Mapped without the completed tasks, as if the request had failed.
        }
    }
    BWTasksPart part;
    part.tasks = mapTasks(*page, done, key, now, calendar);
    part.overdueCount = overdueCount(*page);
    co_return part;
}

QCoro::Task<BWMeetingPlan> BrindlewickAPI::fetchMeetings(Instant now, BWCalendar calendar, std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    const Instant start = calendar.startOfDay(now);
    // The range covers today and tomorrow by calendar days, which need not be 24 hours long when
    // the clocks change. At 15:00 on a Monday it runs from Monday 00:00 to Wednesday 00:00. If the
    // calendar cannot work out the end, 172800 seconds (48 hours) from now stand in, here
    // Wednesday 15:00.
    const Instant end = calendar.addingDays(start, 2).value_or(now.addingSeconds(172800));
    const Query query{{QStringLiteral("start"), ISO8601::formatUTC(start)},
                      {QStringLiteral("end"), ISO8601::formatUTC(end)}};
    const QString path = QStringLiteral("calendar/events/range");

    // No calendar on the user's plan: no meetings, and that is an answer.
    const std::optional<QByteArray> body = co_await getUnlessEmpty(keepAlive, path, query, noCalendarStatus, stop);
    if (!body) {
        BWMeetingPlan none;
        co_return none;
    }
    const BWAPI::CalendarEvents reply = BWAPI::decodeReply<BWAPI::CalendarEvents>(*body);
    const QList<BWAPI::CalendarEvent> events = elementsOf(reply.events);
    BWMeetingPlan plan = mapMeetings(events, now, calendar);
    if (!plan.next)
        co_return plan;

    // The reply's event is looked up again by id because its source is needed to decide whether to
    // ask for a preparation. An event without a source passes that test; only a different source
    // rules it out.
    const auto event = std::find_if(events.begin(), events.end(), [&](const BWAPI::CalendarEvent& candidate) {
        return candidate.id == plan.next->id;
    });
    if (event == events.end())
        co_return plan;
    // Preparations exist only for the calendar the service reads itself.
    if (event->source && *event->source != QLatin1String("google_calendar"))
        co_return plan;
    // A preparation is asked for only when the meeting starts less than prepLookahead from now;
    // one exactly that far off must wait for a later refresh. A meeting already under way has a
    // negative distance and passes.
    if (!(plan.next->startAt.secondsSince(now) < prepLookahead))
        co_return plan;

    // This cannot fail the part: fetchMeetingPrep turns its errors into an empty result, and the
    // meeting is then returned with what mapMeetings gave it.
    const std::optional<BWAPICache::Prep> prep = co_await fetchMeetingPrep(plan.next->id, stop);
    if (prep) {
        plan.next->sayFirst = prep->line;
        plan.next->sourceCount = prep->sourceCount;
    }
    co_return plan;
}

QCoro::Task<std::optional<BWAPICache::Prep>> BrindlewickAPI::fetchMeetingPrep(QString eventID, std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    // A hit may carry no value, meaning it is already known that this event has no usable
    // preparation. Testing `hit` instead of the value keeps such an event from being requested at
    // every refresh.
    const BWAPICache::Lookup<BWAPICache::Prep> cached = m_cache.cachedPrep(eventID);
    if (cached.hit)
        co_return cached.value;

    const QString path = QStringLiteral("calendar/events/") + encodePathSegment(eventID) + QStringLiteral("/prep");
    std::optional<BWAPICache::Prep> prep;
    std::exception_ptr failure;
    try {
        const QByteArray body = co_await performRequest(get, path, {}, std::nullopt, stop);
        const BWAPI::MeetingPrepResponse reply = BWAPI::decodeReply<BWAPI::MeetingPrepResponse>(body);
        const BWPrepLine line = prepSayFirst(reply.prep);
        prep = BWAPICache::Prep{line.line, line.sourceCount};
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        m_cache.storePrep(eventID, prep);
        co_return prep;
    }
    // Only an answer of the service settles the question. A failure that may
    // pass (no network, a cancelled refresh, a session being renewed) is asked
    // again next time instead of hiding the preparation for good.
    const std::optional<BWDataError> error = BWDataError::from(failure);
    // An exception that does not convert to a BWDataError leaves `error` empty and counts as
    // unsettled, so nothing is stored for it.
    const bool settled = error
        && (error->kind() == BWDataError::Kind::server || error->kind() == BWDataError::Kind::decoding);
    if (settled)
        m_cache.storePrep(eventID, std::nullopt);
    co_return std::nullopt;
}

QCoro::Task<BWApprovalsPart> BrindlewickAPI::fetchApprovals(std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    const Query query{{QStringLiteral("limit"), QString::number(reviewItemsLimit)},
                      {QStringLiteral("status"), QStringLiteral("pending")}};
    const QString path = QStringLiteral("review/items");
    // No review feature for this user: nothing waits.
    const std::optional<QByteArray> body = co_await getUnlessEmpty(keepAlive, path, query, noReviewsStatus, stop);
    if (!body) {
        BWApprovalsPart none;
        co_return none;
    }
    const BWAPI::ReviewItems reply = BWAPI::decodeReply<BWAPI::ReviewItems>(*body);
    BWApprovalsPart part;
    for (const BWAPI::ReviewItem& item : elementsOf(reply.items)) {
        // The request already asks for pending items, and this checks the reply as well. An item
        // that carries no status is taken as pending; one with another status is neither counted
        // nor kept.
        if (item.reviewStatus && *item.reviewStatus != QLatin1String("pending"))
            continue;
        ++part.pendingCount;
        if (part.approvals.size() < approvalsKept)
            part.approvals.append(mapApproval(item));
    }
    co_return part;
}

// Reads the inbox page by page until inboxPagesDone says the window since `since` is covered or
// the page limit is reached, then summarizes everything collected in one go.
QCoro::Task<BWInboxSummary> BrindlewickAPI::fetchInboxSummary(Instant now, BWCalendar calendar, std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    const Instant since = inboxWindowStart(now, calendar);
    const QString path = QStringLiteral("inbox");
    QList<BWAPI::InboxItem> collected;
    Query query{{QStringLiteral("limit"), QString::number(inboxPageSize)},
                {QStringLiteral("status"), QStringLiteral("active")}};
    for (int pages = 0;; ++pages) {
        std::optional<BWAPI::InboxList> page;
        // What counts here is whether any items were collected, not which page failed. A failure
        // with nothing collected fails the part; otherwise the summary covers the items so far. A
        // stop in mid-paging can end the same way, and fetchSnapshot then discards the result
        // through its own check.
        try {
            const QByteArray body = co_await performRequest(get, path, query, std::nullopt, stop);
            page = BWAPI::decodeReply<BWAPI::InboxList>(body);
        } catch (...) {
            // A later page that fails still leaves the pages already read.
            if (collected.isEmpty())
                throw;
            break;
        }
        collected.append(elementsOf(page->items));
        // `pages` counts from 0, so the limit of 3 is met at pages == 2, after the third page has
        // been added.
        if (inboxPagesDone(page->items, page->hasMore, page->nextCursor, since) || pages + 1 == inboxPagesAtMost)
            break;
        query.insert(QStringLiteral("cursor"), page->nextCursor.value_or(QString()));
    }
    co_return summarizeInbox(collected, since);
}

QCoro::Task<std::optional<BWOvernight>> BrindlewickAPI::fetchOvernightCaptures(Instant now, BWCalendar calendar,
                                                                               std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    const Instant windowStart = overnightWindowStart(now, calendar);
    // As with preparations, a hit without a value is an answer: nothing was captured in the
    // window. It is returned as such, without a request.
    const BWAPICache::Lookup<BWAPICache::Overnight> cached = m_cache.cachedOvernight(windowStart, now, overnightTTL);
    if (cached.hit) {
        std::optional<BWOvernight> value;
        if (cached.value)
            value = BWOvernight{cached.value->count, cached.value->source};
        co_return value;
    }

    const QString path = QStringLiteral("captures");
    QList<BWAPI::Capture> collected;
    // The offset grows by a full page each time: 0, 100, 200, 300, 400, so at most 500 captures
    // are read. Newest first matters, because it lets capturePagesDone end the loop once a page
    // reaches back to windowStart. Unlike in the inbox, a failure on any page fails the part, and
    // nothing is cached from a partial count.
    for (int pages = 0; pages < capturePagesAtMost;) {
        const Query query{{QStringLiteral("limit"), QString::number(capturePageSize)},
                          {QStringLiteral("offset"), QString::number(pages * capturePageSize)},
                          {QStringLiteral("sort_by"), QStringLiteral("created_at")},
                          {QStringLiteral("sort_direction"), QStringLiteral("desc")},
                          {QStringLiteral("view"), QStringLiteral("summary")}};
        const QByteArray body = co_await performRequest(get, path, query, std::nullopt, stop);
        const BWAPI::CaptureList page = BWAPI::decodeReply<BWAPI::CaptureList>(body);
        collected.append(elementsOf(page.data));
        if (capturePagesDone(page.data, page.pagination, windowStart))
            break;
        ++pages;
    }
    const std::optional<BWOvernight> value = summarizeOvernight(collected, windowStart);
    std::optional<BWAPICache::Overnight> stored;
    if (value)
        stored = BWAPICache::Overnight{value->count, value->source};
    m_cache.storeOvernight(windowStart, now, stored);
    co_return value;
}

QCoro::Task<std::optional<QString>> BrindlewickAPI::fetchFirstName(Instant now, std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    const std::optional<BWSession> session = m_store->load();
    const std::optional<QString> userID = session ? session->userID : std::nullopt;
    // Lookup and store use the same userID, so that a name is tied to the user it was fetched for
    // and is not shown to the next one who signs in.
    const BWAPICache::Lookup<QString> cached = m_cache.cachedFirstName(userID, now, profileTTL);
    if (cached.hit)
        co_return cached.value;

    const QString path = QStringLiteral("profile");
    const QByteArray body = co_await performRequest(get, path, {}, std::nullopt, stop);
    const BWAPI::Profile profile = BWAPI::decodeReply<BWAPI::Profile>(body);
    const std::optional<QString> name = profileFirstName(profile.fullName, profile.displayName);
    // A profile without a name is stored too, so it is not requested again while the entry is
    // within profileTTL.
    m_cache.storeFirstName(userID, now, name);
    co_return name;
}

// Body that is not JSON fails with a decoding error, while valid JSON without these keys gives the
// defaults, both false.
QCoro::Task<BWCapturePreference> BrindlewickAPI::fetchCapturePreference(std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    const QString path = QStringLiteral("preferences");
    const QByteArray body = co_await performRequest(get, path, {}, std::nullopt, stop);
    const std::optional<QJsonValue> document = BWJson::parseValue(body);
    if (!document)
        throw BWDataError::decoding();
    // Any JSON that is not an object reads as an empty one.
    const QJsonObject object = document->isObject() ? document->toObject() : QJsonObject();
    BWCapturePreference preference;
    // Both comparisons are strict about type and value: only the string "audio" selects voice, and
    // only a JSON true starts recording. The string "true", the number 1 or a missing key all read
    // as false.
    preference.startsWithVoice = object.value(QStringLiteral("quick_capture_default_mode"))
        == QJsonValue(QStringLiteral("audio"));
    preference.autoStartRecording = object.value(QStringLiteral("quick_capture_audio_auto_start")) == QJsonValue(true);
    co_return preference;
}
