// A process that claims the single instance on the socket given as its first
// argument, as the program does (the request handed over before the
// application object exists), and prints what it receives, one line each:
// "primary", "forwarded" or "unanswered" (exit status 3) first, then
// "link <link> <token>", "dock <action> <token>" or "reopen <token>".
// With BW_PEER_LISTEN_DELAY_MS, a first instance holds the claim that long
// before it listens, as one that is still starting.
#include "Brindlewick/app/SingleInstance.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QString socketPath = QString::fromLocal8Bit(argv[1]);
    // The socket's path stands where the program's name would.
    const LaunchRequest request = LaunchRequest::fromCommandLine(argc - 1, argv + 1);
    auto say = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    InstanceClaim claim(socketPath);
    switch (claim.handOver(request)) {
    case InstanceClaim::Result::Forwarded:
        say(QStringLiteral("forwarded"));
        return 0;
    case InstanceClaim::Result::Unanswered:
        say(QStringLiteral("unanswered"));
        return 3;
    case InstanceClaim::Result::Failed:
        say(QStringLiteral("failed"));
        return 1;
    case InstanceClaim::Result::Primary:
        break;
    }
    QThread::msleep(qEnvironmentVariableIntValue("BW_PEER_LISTEN_DELAY_MS"));
    QCoreApplication app(argc, argv);
    SingleInstance instance(socketPath, claim.release());
    if (!instance.listen()) {
        say(QStringLiteral("failed"));
        return 1;
    }
    say(QStringLiteral("primary"));
    QObject::connect(&instance, &SingleInstance::linkReceived, [&](const QString& link, const QString& token) {
        say(QStringLiteral("link ") + link + QLatin1Char(' ') + token);
    });
    QObject::connect(&instance, &SingleInstance::dockActionRequested,
                     [&](LaunchRequest::DockAction action, const QString& token) {
                         say(QStringLiteral("dock ") + QString::fromLatin1(LaunchRequest::wordFor(action))
                             + QLatin1Char(' ') + token);
                     });
    QObject::connect(&instance, &SingleInstance::reopenRequested,
                     [&](const QString& token) { say(QStringLiteral("reopen ") + token); });
    return QCoreApplication::exec();
}
