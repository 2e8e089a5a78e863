#include "Brindlewick/service/client/BrindlewickAPI.h"

#include "Brindlewick/service/api/BWAPIRefreshResponse.h"
#include "Brindlewick/service/api/BWDecodeReply.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWJWT.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

#include <cmath>
#include <cstring>
#include <limits>

using platform::Instant;

namespace {

// Renew when the token has less than this left.
constexpr double renewalMargin = 30;

bool expiresSoon(const BWSession& session, Instant now)
{
    return session.expiresAt && session.expiresAt->secondsSince(now) < renewalMargin;
}

// JSON has no place for NaN or infinity: such a body cannot be encoded.
bool isEncodable(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& element) { return isEncodable(element); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue& member) { return isEncodable(member); });
    }
    return true;
}

} // namespace

QByteArray BrindlewickAPI::encodeBody(const QJsonObject& body)
{
    if (!isEncodable(body))
        throw BWEncodingError("request body holds a number JSON cannot express");
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

namespace {

// Query text: names and values percent-encoded so that no character of theirs
// can act as a delimiter; "+" travels as %2B, a space as %20.
QByteArray encodeQueryPart(const QString& text)
{
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("!$'()*,;:@/?"));
}

// A failure of the transfer itself: the connection, a time-out or abort of
// ours, the proxy, or a body broken off mid-way. Such a reply did not
// complete even when its status arrived. Refused redirects keep their status.
bool isTransferFailure(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError)
        return false;
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Requests that may be sent twice without harm.
bool isIdempotent(const QByteArray& method)
{
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS";
}

// A request body that can be read once only. The network layer resends a
// request by itself when its connection closes before any reply; it must
// rewind the body for that, and this one refuses, so the request fails
// instead of reaching the service a second time unknown to the caller.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

QNetworkReply* send(QNetworkAccessManager& manager, QNetworkRequest request, const BWPreparedRequest& prepared)
{
    if (isIdempotent(prepared.method)) {
        return prepared.body ? manager.sendCustomRequest(request, prepared.method, *prepared.body)
                             : manager.sendCustomRequest(request, prepared.method);
    }
    // Even without a body: an empty one-shot body keeps the request from
    // being resent.
    auto* body = new OneShotBody(prepared.body.value_or(QByteArray()));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->bytesAvailable());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply* reply = manager.sendCustomRequest(request, prepared.method, body);
    body->setParent(reply);
    return reply;
}

} // namespace

BrindlewickAPI::BrindlewickAPI(QUrl base, std::shared_ptr<BWURLSession> session,
                               std::shared_ptr<BWSessionStore> sessionStore, std::optional<BWSnapshot> seed,
                               std::shared_ptr<platform::Clock> clockSource)
    : m_baseURL(std::move(base))
    , m_urlSession(std::move(session))
    , m_store(std::move(sessionStore))
    , m_clock(std::move(clockSource))
    , m_refresher(std::make_shared<BWTokenRefresher>())
    , m_cache(std::move(seed))
{
}

std::optional<QUrl> BrindlewickAPI::makeURL(const QString& path, const Query& query) const
{
    if (!m_baseURL.isValid() || m_baseURL.isRelative())
        return std::nullopt;
    // A "." or ".." segment would be merged away on the way out and send the
    // request to another endpoint; escaping the dots does not stop every
    // server from doing the same.
    const QStringList segments = path.split(QLatin1Char('/'));
    if (segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral("..")))
        return std::nullopt;
    QByteArray text = m_baseURL.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!text.endsWith('/'))
        text.append('/');
    text.append(path.toUtf8());
    if (!query.isEmpty()) {
        QByteArrayList items;
        for (auto item = query.cbegin(); item != query.cend(); ++item)
            items.append(encodeQueryPart(item.key()) + '=' + encodeQueryPart(item.value()));
        text.append('?').append(items.join('&'));
    }
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

BWPreparedRequest BrindlewickAPI::prepare(const QUrl& url, const QString& method, std::optional<QByteArray> body) const
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // Bodies travel as they are, so the length the headers announce is the
    // length that must arrive.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(static_cast<int>(m_urlSession->requestTimeout.count()));
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return BWPreparedRequest{request, method.toLatin1(), std::move(body)};
}

QCoro::Task<BWHTTPReply> BrindlewickAPI::sendRequest(BWPreparedRequest prepared, std::optional<QString> token,
                                                     std::stop_token stop)
{
    if (stop.stop_requested())
        throw BWCancelledError();
    QNetworkRequest request = prepared.request;
    if (token) {
        // A token of any other form could end the header early.
        if (!BWSession::isWellFormedToken(*token))
            throw BWDataError::signedOut();
        request.setRawHeader("Authorization", "Bearer " + token->toLatin1());
    }

    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(send(*m_urlSession->manager, request, prepared));

    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    limit.start(m_urlSession->resourceTimeout);

    QNetworkReply* raw = reply.get();
    // Aborts later on the main thread, never inside request_stop().
    std::stop_callback onStop(stop,
                              [raw] { QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection); });

    // The body is read as it arrives and given up once it is announced or
    // has grown past the limit, so an oversized reply costs no more than the
    // limit. The network thread reads ahead only a little of what we took.
    // A reply the caller does not keep is read and dropped at any size.
    bool tooLarge = false;
    QByteArray body;
    qint64 received = 0;
    const bool keeps = prepared.keepsReply;
    const qint64 limitBytes = keeps ? m_urlSession->maximumReplySize : std::numeric_limits<qint64>::max();
    raw->setReadBufferSize(256 * 1024);
    const auto giveUp = [raw, &tooLarge] {
        tooLarge = true;
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto takeData = [raw, limitBytes, keeps, &body, &received, &tooLarge, giveUp] {
        if (tooLarge)
            return;
        const QByteArray chunk = raw->readAll();
        received += chunk.size();
        if (keeps)
            body.append(chunk);
        if (body.size() > limitBytes)
            giveUp();
    };
    const auto checkAnnounced = [limitBytes, &tooLarge, giveUp](qint64, qint64 total) {
        if (!tooLarge && total > limitBytes)
            giveUp();
    };
    const QMetaObject::Connection reading = QObject::connect(raw, &QNetworkReply::readyRead, raw, takeData);
    const QMetaObject::Connection announced =
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, checkAnnounced);

    if (!reply->isFinished())
        co_await reply.get();
    // Both refer to this frame.
    QObject::disconnect(reading);
    QObject::disconnect(announced);

    if (reply->error() == QNetworkReply::OperationCanceledError && stop.stop_requested())
        throw BWCancelledError();
    if (tooLarge)
        throw BWDataError::decoding();
    // Whether or not the headers came: a transfer that did not complete is
    // no answer, and its body is not the service's.
    if (isTransferFailure(reply->error()))
        throw BWDataError::offline();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (keeps)
            body.append(rest);
        if (body.size() > limitBytes)
            throw BWDataError::decoding();
        // A reset connection can end a reply early without any error.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() != received)
            throw BWDataError::offline();
        co_return BWHTTPReply{std::move(body), status.toInt()};
    }
    // No HTTP answer at all: TLS, a scheme that is not HTTP …
    if (reply->error() != QNetworkReply::NoError)
        throw BWDataError::offline();
    body.append(reply->readAll());
    co_return BWHTTPReply{std::move(body), 0};
}

QCoro::Task<BWSession> BrindlewickAPI::renew(QString staleToken, std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await, and by the refresh it starts
    BWTokenRefresher::Operation operation = [keepAlive, staleToken] { return keepAlive->performRefresh(staleToken); };
    co_return co_await m_refresher->refresh(std::move(operation), stop);
}

QCoro::Task<QByteArray> BrindlewickAPI::performRequest(QString method, QString path, Query query,
                                                       std::optional<QJsonObject> body, std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    std::optional<QByteArray> encoded;
    if (body)
        encoded = encodeBody(*body);
    co_return co_await performEncodedRequest(std::move(method), std::move(path), std::move(query), std::move(encoded),
                                             true, stop);
}

QCoro::Task<QByteArray> BrindlewickAPI::performEncodedRequest(QString method, QString path, Query query,
                                                              std::optional<QByteArray> json, bool keepsReply,
                                                              std::stop_token stop)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    std::optional<BWSession> session = m_store->load();
    if (!session)
        throw BWDataError::signedOut();
    if (expiresSoon(*session, m_clock->now()))
        session = co_await renew(session->accessToken, stop);

    const std::optional<QUrl> url = makeURL(path, query);
    if (!url)
        throw std::invalid_argument("no URL can be formed for the request");
    BWPreparedRequest prepared = prepare(*url, method, std::move(json));
    prepared.keepsReply = keepsReply;

    BWHTTPReply reply = co_await sendRequest(prepared, session->accessToken, stop);
    if (reply.status == 401) {
        session = co_await renew(session->accessToken, stop);
        reply = co_await sendRequest(prepared, session->accessToken, stop);
        if (reply.status == 401)
            throw BWDataError::signedOut();
    }
    if (reply.status < 200 || reply.status > 299)
        throw BWDataError::server(reply.status);
    co_return reply.body;
}

QCoro::Task<BWSession> BrindlewickAPI::performRefresh(QString staleToken)
{
    const auto keepAlive = shared_from_this(); // held across co_await
    if (m_sessionSync)
        co_await m_sessionSync();

    const std::optional<BWSession> stored = m_store->load();
    if (!stored)
        throw BWDataError::signedOut();
    // Someone (the web app, another renewal) already brought a newer session.
    if (stored->accessToken != staleToken && !expiresSoon(*stored, m_clock->now()))
        co_return *stored;

    if (!m_allowsTokenRefresh || !stored->refreshToken || stored->refreshToken->isEmpty())
        throw BWDataError::signedOut();
    const QString refreshToken = *stored->refreshToken;
    if (m_refresher->isDead(refreshToken))
        throw BWDataError::signedOut();

    const std::optional<QUrl> url = makeURL(QStringLiteral("auth/refresh"));
    if (!url)
        throw std::invalid_argument("no URL can be formed for the token request");
    const QByteArray body = encodeBody(QJsonObject{{QStringLiteral("refresh_token"), refreshToken}});
    const BWPreparedRequest request = prepare(*url, QStringLiteral("POST"), body);
    const BWHTTPReply reply = co_await sendRequest(request, std::nullopt);

    if (reply.status == 400 || reply.status == 401 || reply.status == 403) {
        m_refresher->markDead(refreshToken);
        throw BWDataError::signedOut();
    }
    if (reply.status < 200 || reply.status > 299)
        throw BWDataError::server(reply.status);

    const BWAPI::RefreshResponse response = BWAPI::decodeReply<BWAPI::RefreshResponse>(reply.body);
    if (!response.accessToken || !BWSession::isWellFormedToken(*response.accessToken))
        throw BWDataError::decoding();
    if (response.refreshToken && !response.refreshToken->isEmpty()
        && !BWSession::isWellFormedToken(*response.refreshToken))
        throw BWDataError::decoding();

    const std::optional<BWJWT::Claims> claims = BWJWT::decode(*response.accessToken);
    BWSession renewed;
    renewed.accessToken = *response.accessToken;
    renewed.refreshToken = response.refreshToken ? response.refreshToken : stored->refreshToken;
    renewed.expiresAt = claims ? claims->expiresAt : std::nullopt;
    renewed.userID = claims && claims->subject ? claims->subject : stored->userID;
    renewed.updatedAt = m_clock->now();
    renewed.origin = BWSession::Origin::native;

    // Never carry one user's session over to another.
    if (stored->userID) {
        std::optional<QString> vouched = claims ? claims->subject : std::nullopt;
        if (!vouched && response.user)
            vouched = response.user->id;
        if (vouched && *vouched != *stored->userID)
            throw BWDataError::signedOut();
    }

    try {
        m_store->save(renewed);
    } catch (...) {
        // The renewed session still serves this process.
    }
    if (m_onSessionRefreshed)
        m_onSessionRefreshed(renewed, refreshToken);
    co_return renewed;
}
