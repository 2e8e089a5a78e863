#pragma once

#include <QColor>
#include <QObject>
#include <functional>

// What the launch and offline overlay draws. The views redraw on its change
// signals and report back only through the two callbacks; every decision is
// the overlay controller's.
class LaunchOverlayModel : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        idle, // only the background colour
        launching, // the brand-mark animation
        offline // the offline notice
    };
    Q_ENUM(Phase)

    LaunchOverlayModel(bool isDark, const QColor& background, QObject* parent = nullptr);

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    // Grows by one with every launching phase; the views restart the
    // animation when it changes.
    int launchID() const { return m_launchID; }
    void nextLaunch();
    bool isDark() const { return m_isDark; }
    QColor background() const { return m_background; }
    void setTheme(bool isDark, const QColor& background);

    // "Try Again" was used.
    std::function<void()> onRetry = [] {};
    // The mark animation built under the given launch ID has ended.
    std::function<void(int launchID)> onAnimationFinished = [](int) {};

Q_SIGNALS:
    void phaseChanged(LaunchOverlayModel::Phase phase);
    void launchIDChanged(int launchID);
    void themeChanged();

private:
    Phase m_phase = Phase::idle;
    int m_launchID = 0;
    bool m_isDark;
    QColor m_background;
};
