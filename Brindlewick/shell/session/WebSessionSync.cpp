/*
 * Carries sessions between the web page and the store through scripts run in the page. Page
 * signals, messages and the repeating timer all restart m_pending, whose time-out begins a sync
 * unless one is running; syncNow() skips that delay. A sync reads the page, loads the store, asks
 * decide() and carries out the answer, while pushToWeb() waits for a running sync before it
 * writes. Since the object can be destroyed while a coroutine is suspended, each one holds its own
 * copy of m_alive and checks it before touching members again.
 */
#include "Brindlewick/shell/session/WebSessionSync.h"

#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/store/AppURL.h"
#include "Brindlewick/store/BWMirroredSessionStore.h"
#include "platform/Logging.h"

#include <QRandomGenerator>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto afterLoad = 500ms;
constexpr auto afterURLChange = 1500ms;
constexpr auto afterMessage = 1000ms;

// Two missing IDs count as the same user, a missing and a present one as different, so a session
// whose user becomes known is reported as a change.
bool differentUser(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a != b;
}

} // namespace

WebSessionSync::WebSessionSync(SessionPage* page, std::shared_ptr<BWSessionStore> store)
    : WebSessionSync(page, std::move(store), Options{})
{
}

WebSessionSync::WebSessionSync(SessionPage* page, std::shared_ptr<BWSessionStore> store, Options options)
    : m_page(page)
    , m_store(std::move(store))
    , m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = platform::Clock::system();
    if (!m_options.jitter) {
        m_options.jitter = []() -> qint64 {
            const int tolerance = int(TimerTolerance.count());
            // The upper bound is exclusive, so the + 1 lets the offset reach +20000 as well as
            // -20000.
            return QRandomGenerator::global()->bounded(-tolerance, tolerance + 1);
        };
    }
    if (!m_options.subscribeToMessages) {
        m_options.subscribeToMessages = [](std::function<void()> handler) {
            DesktopBridge::shared().appendHandler([handler = std::move(handler)](const BridgeMessage&) { handler(); });
        };
    }
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, &WebSessionSync::beginSyncIfIdle);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Goes through the pending timer like other requests, so it also replaces a longer delay
        // still waiting. The repeating timer is single-shot, and arming it again draws a new
        // jitter for the next period.
        scheduleSync(0ms);
        armTimer();
    });
}

WebSessionSync::~WebSessionSync()
{
    *m_alive = false;
    // A wait on a script the page never answers would keep its coroutines
    // suspended for good once the time-out below is gone with this object.
    m_stop.request_stop();
}

void WebSessionSync::start()
{
    if (m_started || !m_page)
        return;
    m_started = true;
    installSeedScript();
    connect(m_page, &SessionPage::loadingChanged, this, [this](bool loading) {
        if (!loading)
            scheduleSync(afterLoad);
    });
    connect(m_page, &SessionPage::urlChanged, this, [this] { scheduleSync(afterURLChange); });
    // The subscription takes a handler but returns nothing to cancel it with, so the handler may
    // be called after this object is gone and has to check.
    m_options.subscribeToMessages([self = QPointer<WebSessionSync>(this)] {
        if (self)
            self->scheduleSync(afterMessage);
    });
    armTimer();
}

void WebSessionSync::armTimer()
{
    // Clamped because the jitter function can be supplied from outside: an offset of 50000 becomes
    // 20000, which keeps each period between 160 and 200 s.
    const qint64 jitter = std::clamp<qint64>(m_options.jitter(), -TimerTolerance.count(), TimerTolerance.count());
    m_timer.start(std::chrono::milliseconds(TimerInterval.count() + jitter));
}

void WebSessionSync::scheduleSync(std::chrono::milliseconds delay)
{
    // Restarting the one pending timer replaces a request that has not run.
    m_pending.start(delay);
}

void WebSessionSync::beginSyncIfIdle()
{
    // A request that falls due during a sync is dropped, not queued; a later signal or the
    // repeating timer asks again.
    if (!m_syncing)
        beginSync();
}

std::shared_ptr<SharedOutcome<Done>> WebSessionSync::syncNow()
{
    // Callers that arrive during a sync share its outcome instead of starting a second read of the
    // page.
    return m_syncing ? m_syncing : beginSync();
}

std::shared_ptr<SharedOutcome<Done>> WebSessionSync::beginSync()
{
    auto outcome = SharedOutcome<Done>::create();
    // Set before runSync(), which runs at once up to its first suspension and may even finish
    // there, clearing m_syncing again. That is also why the local outcome is returned and not the
    // member.
    m_syncing = outcome;
    runSync(outcome);
    return outcome;
}

QCoro::Task<> WebSessionSync::runSync(std::shared_ptr<SharedOutcome<Done>> outcome)
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await sync();
    } catch (...) {
        // A sync never fails its waiters: the store keeps what it had.
    }
    // The flag is tested first, since m_syncing is gone with the object. Clearing it before the
    // outcome is fulfilled lets a resumed waiter, such as the loop in pushToWeb(), find no sync
    // running.
    if (*alive && m_syncing == outcome)
        m_syncing.reset();
    outcome->fulfil(Done{});
}

bool WebSessionSync::isOnAppHost() const
{
    if (!m_page)
        return false;
    const QUrl url = m_page->url();
    const QString origin = originOf(url);
    // Two empty origins would compare equal, so a page without a host or origin is ruled out
    // before the comparison.
    return !url.host().isEmpty() && !origin.isEmpty() && origin == originOf(sharedAppURL()) && isAppHost(url);
}

QCoro::Task<std::optional<QVariant>> WebSessionSync::evaluate(QString script)
{
    // Shared by the page's callback, the time-out and this coroutine, so it stays valid for
    // whichever of them comes last.
    auto answer = SharedOutcome<std::optional<QVariant>>::create();
    if (m_page) {
        m_page->evaluate(script,
                         [answer](const QVariant& value) { answer->fulfil(SessionPageScripts::unwrap(value)); });
    } else {
        answer->fulfil(std::nullopt);
    }
    // The engine may never answer (page gone, renderer stuck): a script that
    // takes too long counts as failed, so that nobody waiting on a sync hangs.
    QTimer::singleShot(m_options.scriptTimeout, this, [answer] { answer->fulfil(std::nullopt); });
    try {
        co_return co_await answer->wait(m_stop.get_token());
    } catch (const BWCancelledError&) {
        // This object is gone: the caller finds out and ends.
        co_return std::nullopt;
    }
}

QCoro::Task<> WebSessionSync::sync()
{
    const std::shared_ptr<bool> alive = m_alive;
    // A page still loading is left alone; once started, the end of the load asks for a sync again.
    if (!m_page || !isOnAppHost() || m_page->isLoading())
        co_return;
    const std::optional<QVariant> value = co_await evaluate(SessionPageScripts::readScript());
    if (!*alive)
        co_return;
    if (!value) {
        qCCritical(lcSession) << "Could not read the web session";
        co_return;
    }
    const WebSessionReading reading = WebSessionReading::interpret(*value);
    // Undecided differs from a reading without a session, which decide() may turn into clearing
    // the store.
    if (reading.kind == WebSessionReading::Kind::undecided)
        co_return;
    // Loaded after the script has answered, so that the decision sees a session renewed during the
    // wait.
    const std::optional<BWSession> stored = m_store->load();
    const SessionSyncLogic::Action action = SessionSyncLogic::decide(reading.session, stored, m_options.clock->now());
    switch (action.kind) {
    case SessionSyncLogic::Action::Kind::save: {
        const BWSession& session = *action.session;
        try {
            m_store->save(session);
        } catch (const BWMirrorError& error) {
            // Held for this process only: reported, and the session still
            // takes effect, since the store now answers with it.
            qCCritical(lcSession, "Could not save the session to the Keychain: %s", error.what());
        } catch (const std::exception& error) {
            qCCritical(lcSession, "Could not save the session to the Keychain: %s", error.what());
            co_return;
        }
        // Renewed tokens of the same user are stored without calling onSessionChange; a first
        // session or another user is announced.
        if (!stored || differentUser(stored->userID, session.userID)) {
            qCInfo(lcSession) << "Session stored from the web app";
            if (onSessionChange)
                onSessionChange(session);
        }
        break;
    }
    case SessionSyncLogic::Action::Kind::pushToWeb:
        // Calls writeBack() directly: pushToWeb() would wait for m_syncing, which is this very
        // sync, and neither would end.
        co_await writeBack(*action.session);
        break;
    case SessionSyncLogic::Action::Kind::none:
        break;
    case SessionSyncLogic::Action::Kind::clear:
        m_store->clear();
        qCInfo(lcSession) << "Web app signed out; session cleared";
        if (onSessionChange)
            onSessionChange(std::nullopt);
        break;
    }
}

QCoro::Task<> WebSessionSync::pushToWeb(BWSession session)
{
    const std::shared_ptr<bool> alive = m_alive;
    // A sync suspended in its read would otherwise decide on the page's older
    // tokens after this write and store them again: let it finish first.
    while (m_syncing) {
        // The local copy keeps the outcome alive when runSync() resets the member. The loop tests
        // again after each wait because another sync may have begun by then.
        const std::shared_ptr<SharedOutcome<Done>> running = m_syncing;
        co_await running->wait();
        if (!*alive)
            co_return;
    }
    co_await writeBack(std::move(session));
}

QCoro::Task<> WebSessionSync::writeBack(BWSession session)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_page || !isOnAppHost())
        co_return;
    const std::optional<QVariant> value = co_await evaluate(
        SessionPageScripts::writeBackScript(session.accessToken, session.refreshToken, session.userID));
    if (!*alive)
        co_return;
    if (!value) {
        qCCritical(lcSession) << "Could not write the refreshed session back to the web app";
        co_return;
    }
    // Any answer but "ok" leaves the store as it was, so a later sync still sees the session as
    // not yet taken over by the page.
    if (value->typeId() != QMetaType::QString || value->toString() != QLatin1String("ok"))
        co_return;
    BWSession confirmed = session;
    // Marked as the web's, so the next sync that reads these same tokens from the page decides on
    // doing nothing.
    confirmed.origin = BWSession::Origin::web;
    confirmed.updatedAt = m_options.clock->now();
    try {
        m_store->save(confirmed);
    } catch (const std::exception& error) {
        qCCritical(lcSession, "Written back to the web app, but could not save the session: %s", error.what());
        co_return;
    }
    qCInfo(lcSession) << "Refreshed session written back to the web app";
}

void WebSessionSync::installSeedScript()
{
    // The script carries the session as stored at start(); sessions renewed later reach the page
    // through writeBack().
    const std::optional<BWSession> stored = m_store->load();
    if (!stored)
        return;
    const std::optional<QString> source = SessionPageScripts::seedScript(*stored, originOf(sharedAppURL()));
    if (source)
        m_page->addDocumentStartScript(QStringLiteral("brindlewick-session-seed"), *source);
}
