#include "tools/fake-service/FakeService.h"

#include "tools/fake-service/Connections.h"
#include "tools/fake-service/ListenThread.h"
#include "tools/fake-service/RawTarget.h"
#include "tools/fake-service/Router.h"
#include "tools/fake-service/ServiceClock.h"
#include "tools/fake-service/ServiceState.h"
#include "tools/fake-service/WebApp.h"

#include <QCoreApplication>
#include <QThread>

#include <httplib.h>
#include <sys/socket.h>

#include <thread>

namespace bwfake {

namespace {

const std::string host = "127.0.0.1";
constexpr size_t workerThreads = 64; // held replies must never starve the others

RecordedRequest recordOf(const httplib::Request& request)
{
    RecordedRequest recorded;
    recorded.method = QByteArray::fromStdString(request.method);
    recorded.target = QByteArray::fromStdString(request.target);
    for (const auto& [name, value] : request.headers)
        recorded.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    recorded.body = QByteArray::fromStdString(request.body);

    RawTarget target = RawTarget::parse(recorded.target);
    recorded.underApi = target.rawPath.startsWith("/api/");
    if (recorded.underApi)
        target.segments.removeFirst();
    recorded.segments = std::move(target.segments);
    recorded.query = std::move(target.query);
    return recorded;
}

void writeReply(const Reply& reply, httplib::Response& response)
{
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name.toStdString(), value.toStdString());
    if (!reply.body.isEmpty())
        response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

} // namespace

struct FakeService::Impl {
    explicit Impl(Fixture fixture)
        : state(std::move(fixture))
        , tokens(clock)
    {
    }

    void handle(const httplib::Request& request, httplib::Response& response);
    bool startServer(quint16 wantedPort);
    bool startForeignServer();
    void stopForeignServer();
    WebAppConfig webAppConfig();

    ServiceClock clock;
    ServiceState state;
    TokenAuthority tokens;
    ScriptBook scripts;
    RequestLog log;
    Router router;
    Connections connections;

    mutable std::mutex serverMutex; // guards the three below
    std::unique_ptr<httplib::Server> server;
    std::thread serverThread;
    quint16 port = 0;

    // The second origin: the web app's pages on another port, for frames and
    // pages of a site that is not the web app's. It keeps running while the
    // service's own origin stops answering, until the fake is destroyed.
    std::unique_ptr<httplib::Server> foreignServer; // guarded by serverMutex
    std::thread foreignThread;
    quint16 wantedForeignPort = 0;

    // Read by server threads, which must never take serverMutex (stop()
    // holds it while it waits for them).
    std::mutex configMutex;
    WebAppConfig webApp;
};

WebAppConfig FakeService::Impl::webAppConfig()
{
    WebAppConfig config;
    {
        std::lock_guard lock(configMutex);
        config = webApp;
    }
    config.demoUserID = demoUserID(state);
    config.now = clock.now().secondsSince1970();
    return config;
}

void FakeService::Impl::handle(const httplib::Request& request, httplib::Response& response)
{
    connections.track(request);
    const RecordedRequest recorded = recordOf(request);
    log.append(recorded);

    const std::optional<Script> script = recorded.underApi ? scripts.take(recorded.method, recorded.segments)
                                                           : std::nullopt;
    scripts.wait(script);

    if (script && script->drop) {
        if (connections.dropCurrent(request))
            return;
        response.status = 500;
        response.set_content(R"({"error":"the connection could not be dropped"})", "application/json");
        return;
    }

    Reply reply;
    if (!recorded.underApi) {
        if (WebApp::isNeverAnswered(recorded))
            scripts.wait(Script{.hold = true});
        reply = WebApp::serve(recorded, webAppConfig());
    } else if (script && (script->status || script->body))
        reply = Reply{script->status.value_or(200), script->body.value_or(QByteArray())};
    else
        reply = router.dispatch(recorded, state, tokens, clock.now());

    writeReply(reply, response);
}

bool FakeService::Impl::startServer(quint16 wantedPort)
{
    auto fresh = std::make_unique<httplib::Server>();
    fresh->new_task_queue = [this] { return connections.newTaskQueue(workerThreads); };
    // Only SO_REUSEADDR, so a restart can take its old port at once, but a
    // second fake can never share a port with a running one.
    fresh->set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    fresh->set_keep_alive_max_count(100000);
    // Headers and body go out in separate writes: without this, Nagle's
    // algorithm and the client's delayed ACK add tens of milliseconds to every
    // reply, which a real service does not.
    fresh->set_tcp_nodelay(true);
    fresh->set_payload_max_length(maxBodyBytes);

    // A request without Content-Length or chunked transfer has no body, but
    // cpp-httplib would wait for one until the read time-out for POST, PUT,
    // PATCH and DELETE (a PATCH .../complete carries none). Such requests are
    // answered before it tries to read.
    fresh->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (request.has_header("Content-Length") || request.has_header("Transfer-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        handle(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    // The others, once their body is read, reach one catch-all per method:
    // the routes are matched here on the raw target, which cpp-httplib's own
    // router (on the decoded path) cannot do.
    const std::string everything = R"([\s\S]*)";
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    fresh->Get(everything, handler);
    fresh->Post(everything, handler);
    fresh->Put(everything, handler);
    fresh->Patch(everything, handler);
    fresh->Delete(everything, handler);
    fresh->Options(everything, handler);
    fresh->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        response.set_content(R"({"error":"internal"})", "application/json");
    });

    const int bound = wantedPort == 0 ? fresh->bind_to_any_port(host)
                                      : (fresh->bind_to_port(host, wantedPort) ? wantedPort : -1);
    if (bound <= 0)
        return false;

    scripts.restart();
    httplib::Server* raw = fresh.get();
    if (!startListening(*raw, serverThread))
        return false;
    server = std::move(fresh);
    port = static_cast<quint16>(bound);
    std::lock_guard lock(configMutex);
    webApp.appOrigin = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    return true;
}

bool FakeService::Impl::startForeignServer()
{
    auto fresh = std::make_unique<httplib::Server>();
    fresh->set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // One request per connection, so that stopping never waits for an idle
    // keep-alive connection.
    fresh->set_keep_alive_max_count(1);
    fresh->set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        const RecordedRequest recorded = recordOf(request);
        writeReply(recorded.underApi ? errorReply(404, QStringLiteral("not_found"))
                                     : WebApp::serve(recorded, webAppConfig()),
                   response);
    };
    fresh->Get(R"([\s\S]*)", handler);

    const int bound = wantedForeignPort == 0 ? fresh->bind_to_any_port(host)
                                             : (fresh->bind_to_port(host, wantedForeignPort) ? wantedForeignPort : -1);
    if (bound <= 0)
        return false;
    httplib::Server* raw = fresh.get();
    if (!startListening(*raw, foreignThread))
        return false;
    foreignServer = std::move(fresh);
    // Another host as well as another port: a different site by any rule.
    std::lock_guard lock(configMutex);
    webApp.foreignOrigin = QUrl(QStringLiteral("http://localhost:%1").arg(bound));
    return true;
}

void FakeService::Impl::stopForeignServer()
{
    if (!foreignServer)
        return;
    foreignServer->stop();
    foreignThread.join();
    foreignServer.reset();
}

FakeService::FakeService(Fixture fixture)
    : m_impl(std::make_unique<Impl>(std::move(fixture)))
{
}

FakeService::~FakeService()
{
    stop();
    std::lock_guard lock(m_impl->serverMutex);
    m_impl->stopForeignServer();
}

bool FakeService::start(quint16 port)
{
    std::lock_guard lock(m_impl->serverMutex);
    if (m_impl->server)
        return false;
    if (!m_impl->foreignServer && !m_impl->startForeignServer())
        return false;
    return m_impl->startServer(port);
}

void FakeService::stop()
{
    std::lock_guard lock(m_impl->serverMutex);
    if (!m_impl->server)
        return;
    m_impl->scripts.stop();
    m_impl->server->stop();
    // Idle keep-alive connections would otherwise hold the workers for
    // their whole time-out.
    m_impl->connections.shutdownAll();
    m_impl->serverThread.join();
    m_impl->server.reset();
}

bool FakeService::isRunning() const
{
    std::lock_guard lock(m_impl->serverMutex);
    return m_impl->server != nullptr;
}

quint16 FakeService::port() const
{
    std::lock_guard lock(m_impl->serverMutex);
    return m_impl->port;
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void FakeService::setForeignPort(quint16 port)
{
    std::lock_guard lock(m_impl->serverMutex);
    m_impl->wantedForeignPort = port;
}

QUrl FakeService::foreignBaseUrl() const
{
    std::lock_guard lock(m_impl->configMutex);
    return m_impl->webApp.foreignOrigin;
}

void FakeService::setAutoSignIn(bool on)
{
    std::lock_guard lock(m_impl->configMutex);
    m_impl->webApp.autoSignIn = on;
}

QUrl FakeService::controlsUrl() const
{
    return QUrl(baseUrl().toString() + QLatin1String(WebApp::controlsPath));
}

QUrl FakeService::apiUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port()));
}

void FakeService::setFixture(Fixture fixture)
{
    m_impl->state.replace(std::move(fixture));
}

Fixture FakeService::fixture() const
{
    return m_impl->state.copy();
}

void FakeService::setClock(std::shared_ptr<const platform::Clock> clock)
{
    m_impl->clock.setClock(std::move(clock));
}

void FakeService::setNow(platform::Instant now)
{
    m_impl->clock.setNow(now);
}

platform::Instant FakeService::now() const
{
    return m_impl->clock.now();
}

void FakeService::setAccessTokenLifetime(double seconds)
{
    m_impl->tokens.setAccessTokenLifetime(seconds);
}

MintedSession FakeService::mintSession(const QString& userID)
{
    return m_impl->tokens.mintSession(userID);
}

QString FakeService::mintExpiredAccessToken(const QString& userID)
{
    return m_impl->tokens.mintExpiredAccessToken(userID);
}

void FakeService::invalidateAllTokens()
{
    m_impl->tokens.invalidateAll();
}

bool FakeService::keepTokensIn(const QString& path, QString* error)
{
    return m_impl->tokens.keepIn(path, error);
}

void FakeService::script(const QByteArray& method, const QString& route, Script script)
{
    m_impl->scripts.add(RoutePattern(method, route), std::move(script));
}

void FakeService::clearScripts()
{
    m_impl->scripts.clear();
}

void FakeService::setDefaultDelay(std::chrono::milliseconds delay)
{
    m_impl->scripts.setDefaultDelay(delay);
}

int FakeService::heldCount() const
{
    return m_impl->scripts.heldCount();
}

bool FakeService::releaseOne()
{
    return m_impl->scripts.releaseOne();
}

void FakeService::releaseAll()
{
    m_impl->scripts.releaseAll();
}

int FakeService::requestCount() const
{
    return m_impl->log.count();
}

int FakeService::requestCount(const QByteArray& method, const QString& route) const
{
    return m_impl->log.count(RoutePattern(method, route));
}

QList<RecordedRequest> FakeService::requests() const
{
    return m_impl->log.all();
}

QList<RecordedRequest> FakeService::requests(const QByteArray& method, const QString& route) const
{
    return m_impl->log.matching(RoutePattern(method, route));
}

void FakeService::clearRequests()
{
    m_impl->log.clear();
}

bool FakeService::waitForRequests(int count, int timeoutMs) const
{
    std::function<void()> processEvents;
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher())
        processEvents = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };
    return m_impl->log.waitForCount(count, timeoutMs, processEvents);
}

} // namespace bwfake
