// fake-service: runs the local stand-in of the service's REST API and web
// app until SIGINT or SIGTERM.
//
//   fake-service --port N --fixture FILE [--access-lifetime S]
//                [--foreign-port N] [--auto-sign-in] [--tokens FILE]
//                [--now YYYY-MM-DDTHH:MM:SS(Z|±HH:MM)] [--no-microphone]
//
// Prints "listening on http://127.0.0.1:PORT", then, when the fixture has
// users, a freshly minted token pair for the first one, then "foreign origin
// on http://localhost:PORT2". SIGUSR1 makes it stop answering (connections
// to PORT are refused, as when the service is unreachable); SIGUSR2 makes it
// answer again on the same port. With --tokens, the sessions handed out stay
// good when the program is started again with the same file. A fixture with
// "read_at" is served moved to the current day (FixtureMove.h); --now pins
// the fake's clock at a moment and moves the fixture to that moment instead.
// --no-microphone serves the preferences without the voice capture's
// auto-start, for a machine that has nothing to record with.

#include "tools/fake-service/FakeService.h"
#include "tools/fake-service/FixtureMove.h"
#include "tools/fake-service/ZonedTime.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "fake-service: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Block the stop signals before any server thread exists, so that every
    // thread inherits the mask and only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    sigaddset(&stopSignals, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the service's REST API, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption fixtureOption(QStringLiteral("fixture"), QStringLiteral("Fixture file (JSON) to serve."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption lifetimeOption(QStringLiteral("access-lifetime"),
                                            QStringLiteral("Lifetime of access tokens in seconds (default 3600)."),
                                            QStringLiteral("S"));
    const QCommandLineOption foreignPortOption(
        QStringLiteral("foreign-port"),
        QStringLiteral("Port of the second origin, for frames of another site (0: any free port)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption autoSignInOption(
        QStringLiteral("auto-sign-in"), QStringLiteral("The web app signs the fixture's first user in by itself."));
    const QCommandLineOption tokensOption(
        QStringLiteral("tokens"),
        QStringLiteral("File that keeps the tokens handed out, so that they stay good when started again."),
        QStringLiteral("FILE"));
    const QCommandLineOption nowOption(
        QStringLiteral("now"),
        QStringLiteral("Pins the clock at this moment (ISO 8601 with a zone) instead of the real time."),
        QStringLiteral("TIME"));
    const QCommandLineOption noMicrophoneOption(
        QStringLiteral("no-microphone"),
        QStringLiteral("This machine has no microphone: the preferences never start a recording by themselves."));
    parser.addOptions({portOption, fixtureOption, lifetimeOption, foreignPortOption, autoSignInOption, tokensOption,
                       nowOption, noMicrophoneOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        return fail(QStringLiteral("--port must be a number from 0 to 65535"));
    const uint foreignPort = parser.value(foreignPortOption).toUInt(&ok);
    if (!ok || foreignPort > 65535)
        return fail(QStringLiteral("--foreign-port must be a number from 0 to 65535"));
    if (!parser.isSet(fixtureOption))
        return fail(QStringLiteral("--fixture FILE is required"));

    QString error;
    std::optional<bwfake::Fixture> fixture = bwfake::Fixture::fromFile(parser.value(fixtureOption), &error);
    if (!fixture)
        return fail(error);
    if (parser.isSet(noMicrophoneOption))
        fixture->preferences.insert(QStringLiteral("quick_capture_audio_auto_start"), false);

    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (parser.isSet(nowOption)) {
        const std::optional<qint64> pinned = bwfake::zonedMsecs(parser.value(nowOption));
        if (!pinned)
            return fail(QStringLiteral("--now must be an ISO 8601 date-time with a zone"));
        now = *pinned;
    }
    // The client counts its days in the local time zone, on this machine as well.
    bwfake::FakeService service(bwfake::movedFixture(*fixture, QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime)));
    if (parser.isSet(nowOption))
        service.setNow(static_cast<double>(now) / 1000);
    if (parser.isSet(lifetimeOption)) {
        const double lifetime = parser.value(lifetimeOption).toDouble(&ok);
        if (!ok || lifetime <= 0)
            return fail(QStringLiteral("--access-lifetime must be a positive number of seconds"));
        service.setAccessTokenLifetime(lifetime);
    }
    if (parser.isSet(tokensOption) && !service.keepTokensIn(parser.value(tokensOption), &error))
        return fail(error);
    service.setForeignPort(static_cast<quint16>(foreignPort));
    service.setAutoSignIn(parser.isSet(autoSignInOption));
    if (!service.start(static_cast<quint16>(port)))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1 and %2").arg(port).arg(foreignPort));

    std::printf("listening on %s\n", qPrintable(service.baseUrl().toString()));
    if (!fixture->users.isEmpty()) {
        const QString userID = fixture->users.first().value(QStringLiteral("id")).toString();
        const bwfake::MintedSession session = service.mintSession(userID);
        std::printf("session for %s: access_token=%s refresh_token=%s\n", qPrintable(userID),
                    qPrintable(session.accessToken), qPrintable(session.refreshToken));
    }
    std::printf("foreign origin on %s\n", qPrintable(service.foreignBaseUrl().toString()));
    std::fflush(stdout);

    const quint16 boundPort = service.port();
    for (;;) {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (received == SIGUSR1) {
            service.stop();
        } else if (received == SIGUSR2) {
            if (!service.isRunning() && !service.start(boundPort))
                return fail(QStringLiteral("cannot listen on 127.0.0.1:%1 again").arg(boundPort));
        } else {
            break;
        }
    }
    service.stop();
    return 0;
}
