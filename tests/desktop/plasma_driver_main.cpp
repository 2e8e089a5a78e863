// Serves input and screenshots of the Plasma test desktop on the session bus
// (PlasmaDriver); started by scripts/lib/with-plasma.sh, runs until killed.

#include "FakeInput.h"
#include "KWinScreenshot.h"
#include "PlasmaDriver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<QList<uint>>();
    FakeInput input;
    if (!input.connect()) {
        std::fprintf(stderr, "plasma-driver: %s\n", qPrintable(input.error()));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    KWinScreenshot screenshot(bus);
    PlasmaDriver driver(input, screenshot);
    if (!bus.registerObject(QStringLiteral("/org/brindlewick/TestDesktop"), &driver,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.brindlewick.TestDesktop"))) {
        std::fprintf(stderr, "plasma-driver: cannot serve on the session bus\n");
        return 1;
    }
    return app.exec();
}
