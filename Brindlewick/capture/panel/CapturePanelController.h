#pragma once

#include "Brindlewick/capture/send/CaptureUploading.h"
#include "platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class BrindlewickAPI;
class CapturePanel;
class QuickCaptureModel;
class VoiceRecording;

// What the panel needs from the rest of the application, handed in by its
// owner so that this layer depends on no window or service of its own.
struct CapturePanelHooks {
    // The REST client as the capture's uploader; none while signed out.
    std::function<std::shared_ptr<CaptureUploading>()> uploader;
    // Whether a session is stored.
    std::function<bool()> isSignedIn;
    // The REST client the capture preference is fetched through; none
    // before the refresher is attached.
    std::function<std::shared_ptr<BrindlewickAPI>()> client;
    // After the service accepted a capture: a forced snapshot refresh, then
    // the web app told that captures changed.
    std::function<void()> refreshSnapshot;
    std::function<void()> capturesChanged;
    // Shows the main window at the sign-in page.
    std::function<void()> openSignIn;
};

// Builds the capture panel ahead of use, shows it on the screen under the
// pointer, fits its height to the card, handles Esc, Ctrl+W and Return
// while recording, hides it when it loses focus (unless busy), and loads
// the user's capture preference (5 s after launch and at every show).
class CapturePanelController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds refocusWindow{750};
    static constexpr std::chrono::milliseconds modalWatchPeriod{200};
    static constexpr std::chrono::milliseconds preferenceDelay{5000};
    // How often a panel that lost the focus to a pressed button looks again.
    static constexpr std::chrono::milliseconds dragWatchPeriod{50};

    CapturePanelController(CapturePanelHooks hooks, std::shared_ptr<VoiceRecording> recorder,
                           std::shared_ptr<platform::Clock> clock = platform::Clock::system(),
                           QObject* parent = nullptr);
    ~CapturePanelController() override;

    // Builds the panel, prepares it one turn later (see
    // CapturePanel::prepare) and loads the preference `preferenceDelay`
    // later.
    void prewarm();
    // `mode` as the model takes it ("voice", "file", anything else: the
    // editor). `userTime` is the X server's time of the key press that asked
    // for the panel (0: none), which lets the panel take the focus.
    void show(std::optional<QString> mode = std::nullopt, quint32 userTime = 0);
    // Keeps the unsent text and attachments.
    void hide();
    // Hides a visible, focused panel; shows it otherwise.
    void toggle(quint32 userTime = 0);
    // Rebuilds the card when the look of the moment differs from the card's
    // (checked on every show and after each theme change).
    void applyTheme();
    // Esc: stops a recording that runs, else hides (also when the recorder
    // failed while the phase still read recording).
    void handleCancel();
    // The panel lost the focus: runs one turn later. A pointer button held
    // at that moment (a drag from another window) keeps the panel until it
    // is let go.
    void checkResignedKey();
    void openFileDialog();
    // Fetches the capture preference (nothing without a client or a stored
    // session; a failure changes nothing). The first preference loaded for
    // a show without a mode starts a recording when it asks for one and the
    // capture is still empty.
    void loadPreference(bool fromShowWithoutMode);
    bool hasPreference() const { return m_hasPreference; }

    QuickCaptureModel* model();
    CapturePanel* panel() const { return m_panel; }
    int contentHeight() const { return m_contentHeight; }
    bool isModalWatchRunning() const { return m_modalWatch.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makePanel();
    void scheduleFit();
    void fitToContent();
    void modalWatchTick();
    void dragWatchTick();
    bool isModalUp() const;
    void bringForward();
    static QCoro::Task<> fetchPreference(QPointer<CapturePanelController> self, std::shared_ptr<BrindlewickAPI> api,
                                         bool firstLoad, bool fromShowWithoutMode);

    CapturePanelHooks m_hooks;
    std::shared_ptr<VoiceRecording> m_recorder;
    std::shared_ptr<platform::Clock> m_clock;
    std::unique_ptr<QuickCaptureModel> m_model;
    QPointer<CapturePanel> m_panel;
    QTimer m_modalWatch;
    QTimer m_dragWatch;
    // Where the card was placed at the last show and fitted since; kept
    // until the user moves the panel.
    QRect m_cardFrame;
    bool m_movedByUser = false;
    int m_contentHeight = 0;
    int m_reportedHeight = 0;
    bool m_fitScheduled = false;
    bool m_keysInstalled = false;
    bool m_hasPreference = false;
    platform::Instant m_shownAt;
};
