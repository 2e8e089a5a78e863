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
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    SingleInstance instance(arguments.first());
    const LaunchRequest request = LaunchRequest::fromArguments(arguments);
    auto say = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    switch (instance.handOver(request)) {
    case SingleInstance::Claim::Forwarded:
        say(QStringLiteral("forwarded"));
        return 0;
    case SingleInstance::Claim::Unanswered:
        say(QStringLiteral("unanswered"));
        return 3;
    case SingleInstance::Claim::Failed:
        say(QStringLiteral("failed"));
        return 1;
    case SingleInstance::Claim::Primary:
        break;
    }
    QThread::msleep(qEnvironmentVariableIntValue("BW_PEER_LISTEN_DELAY_MS"));
    QCoreApplication app(argc, argv);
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
