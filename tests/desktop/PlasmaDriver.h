#pragma once

#include "FakeInput.h"
#include "KWinScreenshot.h"

#include <QDBusContext>
#include <QList>
#include <QObject>

// Input and screenshots on the Plasma test desktop, served on the session bus
// as org.brindlewick.TestDesktop at /org/brindlewick/TestDesktop, the same
// interface as the GNOME desktop's driver (see tests/README.md): keys by
// keysym, the pointer at a point of the screen, buttons by evdev code
// (0x110 left, 0x111 right), the whole screen as a PNG.
class PlasmaDriver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.brindlewick.TestDesktop")
public:
    PlasmaDriver(FakeInput& input, KWinScreenshot& screenshot, QObject* parent = nullptr);

public Q_SLOTS:
    void Ready();
    void Keys(const QList<uint>& keysyms);
    void Key(uint keysym, bool pressed);
    void MoveTo(double x, double y);
    void Button(uint button, bool pressed);
    void Click(uint button);
    bool Screenshot(const QString& path);
    bool OverviewActive();

private:
    // Turns a failed step into the caller's D-Bus error.
    void check(bool ok);

    FakeInput& m_input;
    KWinScreenshot& m_screenshot;
};
