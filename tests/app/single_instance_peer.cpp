// A process that claims the single instance on the socket given as its first
// argument, as the program does, and prints what it receives, one line each:
// "primary", "forwarded" or "unanswered" (exit status 3) first, then
// "link <link> <token>", "dock <action> <token>" or "reopen <token>".
#include "Brindlewick/app/SingleInstance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    SingleInstance instance(arguments.at(1));
    const LaunchRequest request = LaunchRequest::fromArguments(arguments.mid(1));
    auto say = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    switch (instance.claim(request)) {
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
        say(QStringLiteral("primary"));
        break;
    }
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
