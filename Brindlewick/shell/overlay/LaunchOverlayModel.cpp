/*
 * Holds what the overlay shows, storing each new value before its signal so that directly
 * connected views read it back updated; an unchanged phase or theme emits nothing, while
 * nextLaunch() always does.
 */
#include "Brindlewick/shell/overlay/LaunchOverlayModel.h"

LaunchOverlayModel::LaunchOverlayModel(bool isDark, const QColor& background, QObject* parent)
    : QObject(parent)
    , m_isDark(isDark)
    , m_background(background)
{
}

void LaunchOverlayModel::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

void LaunchOverlayModel::nextLaunch()
{
    ++m_launchID;
    Q_EMIT launchIDChanged(m_launchID);
}

void LaunchOverlayModel::setTheme(bool isDark, const QColor& background)
{
    if (isDark == m_isDark && background == m_background)
        return;
    m_isDark = isDark;
    m_background = background;
    Q_EMIT themeChanged();
}
