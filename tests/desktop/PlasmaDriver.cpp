/*
 * Forwards D-Bus calls to FakeInput and KWinScreenshot, which the driver borrows and which must
 * outlive it. Input slots pass their result to check(), which answers the caller with an error if
 * a step failed.
 */
#include "PlasmaDriver.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QImage>

PlasmaDriver::PlasmaDriver(FakeInput& input, KWinScreenshot& screenshot, QObject* parent)
    : QObject(parent)
    , m_input(input)
    , m_screenshot(screenshot)
{
}

void PlasmaDriver::check(bool ok)
{
    // An error reply needs a D-Bus message to answer; a direct C++ call has none.
    if (!ok && calledFromDBus())
        sendErrorReply(QDBusError::Failed, m_input.error());
}

// Plasma starts on the plain desktop: nothing to leave.
void PlasmaDriver::Ready() {}

void PlasmaDriver::Keys(const QList<uint>& keysyms)
{
    bool ok = true;
    // Pressing stops at the first failure, but every key is released, last first: Ctrl, C goes
    // down in that order and comes up C, Ctrl.
    for (const uint keysym : keysyms)
        ok = ok && m_input.key(keysym, true);
    for (auto it = keysyms.crbegin(); it != keysyms.crend(); ++it)
        ok = m_input.key(*it, false) && ok;
    check(ok);
}

void PlasmaDriver::Key(uint keysym, bool pressed)
{
    check(m_input.key(keysym, pressed));
}

void PlasmaDriver::MoveTo(double x, double y)
{
    check(m_input.moveTo({x, y}));
}

void PlasmaDriver::Button(uint button, bool pressed)
{
    check(m_input.button(button, pressed));
}

void PlasmaDriver::Click(uint button)
{
    const bool down = m_input.button(button, true);
    // The release comes first in the condition so that it is sent even if the press failed.
    check(m_input.button(button, false) && down);
}

bool PlasmaDriver::Screenshot(const QString& path)
{
    const QImage image = m_screenshot.captureWorkspace();
    if (image.isNull()) {
        sendErrorReply(QDBusError::Failed, m_screenshot.error());
        return false;
    }
    return image.save(path, "PNG");
}

bool PlasmaDriver::OverviewActive()
{
    return false;
}
