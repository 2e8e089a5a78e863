#pragma once

#include "Brindlewick/service/client/BWAPICache.h"
#include "Brindlewick/service/client/BWTokenRefresher.h"
#include "Brindlewick/service/client/BWURLSession.h"
#include "Brindlewick/store/BWDataSource.h"
#include "Brindlewick/store/BWSessionStore.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Clock.h"

#ifndef BW_WIDGET_EXTENSION
#include "Brindlewick/service/snapshot/BWSnapshotParts.h"
#endif

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// A request ready to send, without its bearer token.
struct BWPreparedRequest {
    QNetworkRequest request;
    QByteArray method;
    std::optional<QByteArray> body;
    // False: the reply's body is read and dropped, at any size (the caller
    // needs only its status).
    bool keepsReply = true;
};

// What came back: the body and the HTTP status (0 when the reply was not HTTP).
struct BWHTTPReply {
    QByteArray body;
    int status = 0;
};

// The client of the service's REST API. Every authorised request goes through
// performRequest, which signs it with the stored session, renews the token
// when it is about to expire or is refused, and turns failures into
// BWDataError (or BWCancelledError when the caller stopped it).
// Lives on the main thread; hold it in a shared_ptr.
//
// The members live by aspect: the request pipeline and token renewal in
// client/BrindlewickAPI.cpp, the task, approval and capture operations in
// client/BrindlewickAPIMutations.cpp, the six part fetchers in
// snapshot/BrindlewickAPIFetchers.cpp and the assembly of the day in
// snapshot/BrindlewickAPISnapshot.cpp (the last two in the application only).
class BrindlewickAPI : public std::enable_shared_from_this<BrindlewickAPI>
#ifndef BW_WIDGET_EXTENSION
    ,
                       public BWDataSource
#endif
{
public:
    // Query items by name; a QMap keeps them sorted by name.
    using Query = QMap<QString, QString>;

    BrindlewickAPI(QUrl baseURL, std::shared_ptr<BWURLSession> urlSession, std::shared_ptr<BWSessionStore> store,
                   std::optional<BWSnapshot> seed, std::shared_ptr<platform::Clock> clock = platform::Clock::system());
    virtual ~BrindlewickAPI() = default;

    using SessionSync = std::function<QCoro::Task<>()>;
    using SessionRefreshed = std::function<void(const BWSession&, const std::optional<QString>&)>;

    // How long the overnight captures and the first name stay cached, and
    // how soon a meeting must start for its preparation to be fetched (s).
    static constexpr double overnightTTL = 900;
    static constexpr double profileTTL = 21600;
    static constexpr double prepLookahead = 43200;

    const QUrl& baseURL() const
    {
        return m_baseURL;
    }
    const std::shared_ptr<BWURLSession>& urlSession() const
    {
        return m_urlSession;
    }
    const std::shared_ptr<BWSessionStore>& store() const
    {
        return m_store;
    }
    const std::shared_ptr<platform::Clock>& clock() const
    {
        return m_clock;
    }

    // Awaited at the start of every token renewal: lets the web app's session
    // reach the store first.
    void setSessionSync(SessionSync sync)
    {
        m_sessionSync = std::move(sync);
    }
    const SessionSync& sessionSync() const
    {
        return m_sessionSync;
    }
    // Told of every renewed session and the refresh token that was spent.
    // Must not wait for anything.
    void setOnSessionRefreshed(SessionRefreshed hook)
    {
        m_onSessionRefreshed = std::move(hook);
    }
    const SessionRefreshed& onSessionRefreshed() const
    {
        return m_onSessionRefreshed;
    }
    // Whether an expired or refused token may be renewed with the service;
    // without, the client answers signedOut.
    void setAllowsTokenRefresh(bool allows)
    {
        m_allowsTokenRefresh = allows;
    }
    bool allowsTokenRefresh() const
    {
        return m_allowsTokenRefresh;
    }

    // Forgets every cached value and the last snapshot, for example when the
    // user changes.
    void clearCache()
    {
        m_cache.clear();
    }
    // The last snapshot assembled (or the seed), the base of the next one.
    const std::optional<BWSnapshot>& lastSnapshot() const
    {
        return m_cache.last();
    }

    // For tests: the cache and the token refresher themselves.
    BWAPICache& cacheForTesting()
    {
        return m_cache;
    }
    BWTokenRefresher& refresherForTesting()
    {
        return *m_refresher;
    }

    // The absolute URL of `path` (relative, identifier segments already
    // encoded) with the query items sorted by name; nothing when no URL forms
    // or when a segment of the path is "." or "..".
    std::optional<QUrl> makeURL(const QString& path, const Query& query = {}) const;

    // Sends the request, signed with `token` when one is given. A token that
    // is not well-formed (BWSession::isWellFormedToken) is never sent: the
    // request fails with signedOut.
    QCoro::Task<BWHTTPReply> sendRequest(BWPreparedRequest prepared, std::optional<QString> token,
                                         std::stop_token stop = {});

    // The body of a 2xx reply. A body with a number JSON cannot express
    // (NaN, infinity) fails with BWEncodingError unsent.
    QCoro::Task<QByteArray> performRequest(QString method, QString path, Query query = {},
                                           std::optional<QJsonObject> body = std::nullopt, std::stop_token stop = {});
    // The same with a body already encoded as JSON (encodeBody), for a body
    // too large to encode on the main thread. With `keepsReply` false the
    // reply's body is dropped as it arrives, whatever its size, and the
    // answer is empty (a capture needs only to be accepted).
    QCoro::Task<QByteArray> performEncodedRequest(QString method, QString path, Query query,
                                                  std::optional<QByteArray> json, bool keepsReply = true,
                                                  std::stop_token stop = {});
    // `body` as compact JSON; throws BWEncodingError when it holds a number
    // JSON cannot express. Pure: any thread may call it.
    static QByteArray encodeBody(const QJsonObject& body);

    // The session to continue with after `staleToken` expired or was refused.
    // A token reply whose tokens are not well-formed fails with decoding.
    QCoro::Task<BWSession> performRefresh(QString staleToken);

#ifdef BW_WIDGET_EXTENSION
    // Marks a task done or not done.
    QCoro::Task<> setTaskCompleted(QString taskID, bool completed, std::stop_token stop = {});
#else
    // The day from the service: six parts fetched at once, laid over the last
    // snapshot so that a part that fails keeps its previous values.
    QCoro::Task<BWSnapshot> fetchSnapshot(std::stop_token stop = {}) override;
    // Marks a task done or not done.
    QCoro::Task<> setTaskCompleted(QString taskID, bool completed, std::stop_token stop = {}) override;
    QCoro::Task<> approve(BWApproval approval, std::stop_token stop = {}) override;
    QCoro::Task<> reject(BWApproval approval, std::stop_token stop = {}) override;
    // Sends a text capture; a blank text fails with server(400) unsent.
    QCoro::Task<> captureText(QString text, std::stop_token stop = {}) override;

    // The user's calendar: Gregorian, in the clock's time zone.
    BWCalendar calendar() const
    {
        return BWCalendar::fromClock(*m_clock);
    }

    // The six parts of a snapshot and their helpers. Each works with the one
    // `now` of the assembly that calls it.
    QCoro::Task<BWTasksPart> fetchTasks(platform::Instant now, BWCalendar calendar, std::stop_token stop = {});
    QCoro::Task<QByteArray> fetchDashboard(QString dayKey, std::stop_token stop = {});
    // Nothing on any failure.
    QCoro::Task<std::optional<QByteArray>> fetchCompletedTasks(std::stop_token stop = {});
    QCoro::Task<BWMeetingPlan> fetchMeetings(platform::Instant now, BWCalendar calendar, std::stop_token stop = {});
    // Never fails: nothing when the preparation cannot be had.
    QCoro::Task<std::optional<BWAPICache::Prep>> fetchMeetingPrep(QString eventID, std::stop_token stop = {});
    QCoro::Task<BWApprovalsPart> fetchApprovals(std::stop_token stop = {});
    QCoro::Task<BWInboxSummary> fetchInboxSummary(platform::Instant now, BWCalendar calendar,
                                                  std::stop_token stop = {});
    QCoro::Task<std::optional<BWOvernight>> fetchOvernightCaptures(platform::Instant now, BWCalendar calendar,
                                                                   std::stop_token stop = {});
    QCoro::Task<std::optional<QString>> fetchFirstName(platform::Instant now, std::stop_token stop = {});
    QCoro::Task<BWCapturePreference> fetchCapturePreference(std::stop_token stop = {});
#endif

private:
    const QUrl m_baseURL;
    const std::shared_ptr<BWURLSession> m_urlSession;
    const std::shared_ptr<BWSessionStore> m_store;
    const std::shared_ptr<platform::Clock> m_clock;
    const std::shared_ptr<BWTokenRefresher> m_refresher;
    BWAPICache m_cache;
    SessionSync m_sessionSync;
    SessionRefreshed m_onSessionRefreshed;
    bool m_allowsTokenRefresh = true;

    BWPreparedRequest prepare(const QUrl& url, const QString& method, std::optional<QByteArray> body) const;
    QCoro::Task<BWSession> renew(QString staleToken, std::stop_token stop);
};
