/*
 * Runs one update check at a time, on a timer or at the user's request, and reports the outcome
 * through one signal. Both ways in meet in runCheck, which awaits check and then decides from
 * m_userWaiting and m_lastToldVersion whether the user hears of it. check vets the feed address,
 * fetches a bounded body, has UpdateFeed verify and read it, and compares versions. The object can
 * be destroyed while a fetch is suspended, so both coroutines hold a QPointer to it and test that
 * before going on.
 */
#include "Brindlewick/shell/update/UpdateChecker.h"

#include "Brindlewick/store/AppURL.h"
#include "platform/Logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <qcoro/qcoronetworkreply.h>

namespace {

UpdateCheckResult failure(const QString& reason)
{
    return UpdateCheckResult{UpdateCheckResult::Outcome::failed, std::nullopt, reason};
}

QString problemText(UpdateFeed::Problem problem)
{
    switch (problem) {
    case UpdateFeed::Problem::unusableKey:
        return QStringLiteral("the update signing key is not an Ed25519 public key in base64");
    case UpdateFeed::Problem::badSignature:
        return QStringLiteral("the feed's signature does not match the update signing key");
    case UpdateFeed::Problem::malformed:
        return QStringLiteral("the signed feed is not a release description");
    }
    return {};
}

// A coroutine may resume from inside one of the reply's own signals, where deleting the reply
// outright would pull it from under the emitting code, so deletion waits for the event loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

UpdateChecker::UpdateChecker(UpdaterConfiguration configuration, QString runningVersion, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_runningVersion(std::move(runningVersion))
    , m_network(std::make_shared<QNetworkAccessManager>())
{
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        // The timer is single-shot, so each firing arms the next: the first comes 60 seconds after
        // startUpdater, later ones 24 hours apart. Checks the user starts do not shift this.
        m_schedule.start(CheckInterval);
        checkInBackground();
    });
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::startUpdater()
{
    if (m_started)
        return;
    m_started = true;
    m_schedule.start(FirstCheckDelay);
}

void UpdateChecker::checkForUpdates()
{
    // Set before the test, so that a background check already under way finds the flag when it
    // ends and answers the user.
    m_userWaiting = true;
    if (!m_checking)
        runCheck();
}

void UpdateChecker::checkInBackground()
{
    if (!m_checking)
        runCheck();
}

QCoro::Task<> UpdateChecker::runCheck()
{
    const QPointer<UpdateChecker> guard(this);
    m_checking = true;
    UpdateCheckResult result;
    // An exception escaping here would leave m_checking true and block every later check.
    try {
        result = co_await check();
    } catch (...) {
        result = failure(QStringLiteral("unexpected error"));
    }
    if (!guard)
        co_return;
    // Both flags are reset before the signal, so a slot may start another check.
    m_checking = false;
    const bool userStarted = std::exchange(m_userWaiting, false);
    bool tellUser = userStarted;
    if (result.outcome == UpdateCheckResult::Outcome::newerVersion) {
        // With 1.5.0 already told, a background check that finds 1.5.0 again stays silent, while
        // one that finds 1.5.1 speaks up. The version is kept in memory only, so a restart tells
        // it again.
        tellUser = userStarted || result.release->version != m_lastToldVersion;
        if (tellUser)
            m_lastToldVersion = result.release->version;
    }
    if (result.outcome == UpdateCheckResult::Outcome::failed)
        qCWarning(lcUpdates) << "Update check failed:" << result.reason;
    Q_EMIT checkFinished(result, tellUser);
}

QCoro::Task<UpdateCheckResult> UpdateChecker::check()
{
    const QPointer<UpdateChecker> guard(this);
    const std::shared_ptr<QNetworkAccessManager> network = m_network; // held across co_await
    const UpdaterConfiguration configuration = m_configuration;
    const QString runningVersion = m_runningVersion;

    const QUrl url(configuration.feedURL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https") && !url.host().isEmpty();
    const bool loopback = scheme == QLatin1String("http") && isLoopbackHost(url.host());
    if (!url.isValid() || (!secure && !loopback))
        co_return failure(QStringLiteral("the update feed URL is neither https nor http on this machine"));

    QNetworkRequest request(url);
    request.setTransferTimeout(int(FetchTimeout.count()));
    // A redirect to another scheme, host or port fails the reply, so the address test above also
    // holds for the place the feed finally comes from.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));
    QNetworkReply* raw = reply.get();
    // The network thread reads ahead only this far, so an endless reply
    // costs no more than the largest feed we accept.
    raw->setReadBufferSize(UpdateFeed::MaximumSize + 1);
    bool tooLarge = false;
    QByteArray body;
    const auto giveUp = [raw, &tooLarge] {
        // The flag goes first because abort can emit signals at once, and the handlers must then
        // find it set and return.
        tooLarge = true;
        raw->abort();
    };
    // Read as it arrives, so that the buffer above drains and a reply that
    // runs on past the limit is seen and ended.
    const auto take = [raw, &body, &tooLarge, giveUp] {
        if (tooLarge)
            return;
        body.append(raw->readAll());
        if (body.size() > UpdateFeed::MaximumSize)
            giveUp();
    };
    const auto announced = [&tooLarge, giveUp](qint64, qint64 total) {
        // The total is -1 when the server announces no length; then only the count in take
        // applies.
        if (!tooLarge && total > UpdateFeed::MaximumSize)
            giveUp();
    };
    const QMetaObject::Connection reading = QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    const QMetaObject::Connection progress = QObject::connect(raw, &QNetworkReply::downloadProgress, raw, announced);
    if (!reply->isFinished())
        co_await reply.get();
    // Both refer to this frame.
    QObject::disconnect(reading);
    QObject::disconnect(progress);
    // Collects bytes that arrived after the last readyRead was handled.
    take();
    if (!guard)
        co_return failure(QStringLiteral("the updater went away"));

    // Tested before the reply's error, since abort sets one that would hide the real reason.
    if (tooLarge)
        co_return failure(QStringLiteral("the feed is larger than allowed"));
    if (reply->error() != QNetworkReply::NoError)
        co_return failure(QStringLiteral("the feed could not be fetched: ") + reply->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        co_return failure(QStringLiteral("the feed answered with status %1").arg(status));

    const std::variant<UpdateRelease, UpdateFeed::Problem> read = UpdateFeed::read(body, configuration.publicKey);
    if (const auto* problem = std::get_if<UpdateFeed::Problem>(&read))
        co_return failure(problemText(*problem));
    const UpdateRelease release = std::get<UpdateRelease>(read);
    const std::optional<int> order = UpdateFeed::compareVersions(release.version, runningVersion);
    // UpdateFeed::read has already accepted the release's version, so a missing order can only
    // come from the running one.
    if (!order)
        co_return failure(QStringLiteral("the running version cannot be compared"));
    UpdateCheckResult result;
    result.outcome = *order > 0 ? UpdateCheckResult::Outcome::newerVersion : UpdateCheckResult::Outcome::upToDate;
    result.release = release;
    co_return result;
}
