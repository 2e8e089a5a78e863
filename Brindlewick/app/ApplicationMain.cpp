#include "Brindlewick/app/ApplicationMain.h"

#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/app/AppDelegate.h"
#include "Brindlewick/app/DrawingPath.h"
#include "Brindlewick/app/LaunchRequest.h"
#include "Brindlewick/app/QuitOnSignal.h"
#include "Brindlewick/app/SingleInstance.h"
#include "Brindlewick/app/StartupTrace.h"
#include "Brindlewick/app/StyleKitTheme.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int runApplication(int argc, char** argv, int claimedLock)
{
    StartupTrace::mark("main");
    // Read before the application object exists: the window system's
    // platform takes the launch's startup id out of the environment as it
    // starts.
    const LaunchRequest request = LaunchRequest::fromCommandLine(argc, argv);
    SingleInstance instance(InstanceClaim::defaultSocketPath(), claimedLock);

    DrawingPath::apply(DrawingPath::detect());
    platform::WindowSystem::choose();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    StartupTrace::mark("qapplication");
    StartupTrace::watchGuiThread();
    QApplication::setApplicationName(QStringLiteral("Brindlewick"));
    QApplication::setDesktopFileName(QStringLiteral("brindlewick"));
    // The windows carry the icon themselves, also where none is installed.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brindlewick/resources/brindlewick.svg")));
    // Closing the last window never quits.
    QApplication::setQuitOnLastWindowClosed(false);

    // Later launches wait for this while the instance starts.
    if (!instance.holdsClaim() || !instance.listen())
        qWarning("Brindlewick: another launch could not be handed over; running on its own");
    quitOnTerminationSignals();

    AppCoordinator& coordinator = AppCoordinator::shared();
    AppDelegate delegate(coordinator);
    delegate.follow(instance);

    // The bundled faces and the stored theme before the first window.
    Typefaces::registerBundled();
    ShellTheme::install(std::make_shared<StyleKitTheme>());
    StartupTrace::mark("fonts_style");
    delegate.applicationWillFinishLaunching();
    StartupTrace::mark("will_finish_launching");
    QTimer::singleShot(0, &delegate, [&delegate, request] {
        delegate.applicationDidFinishLaunching();
        if (request.link)
            delegate.handleURLEvent(*request.link);
        if (request.dockAction)
            delegate.handleDockAction(*request.dockAction);
    });
    const int status = QApplication::exec();
    // Pages go before the engine's profile, which the application object owns.
    AppCoordinator::shutdownShared();
    return status;
}
