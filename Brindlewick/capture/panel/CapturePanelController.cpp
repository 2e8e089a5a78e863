#include "Brindlewick/capture/panel/CapturePanelController.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelPlacement.h"
#include "Brindlewick/capture/panel/CapturePanelX11.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWSessionStore.h"
#include "Brindlewick/style/theme/ThemeController.h"
#include "platform/Compositing.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QScreen>

#include <cmath>

namespace {

QList<CapturePanelPlacement::Screen> screens()
{
    QList<CapturePanelPlacement::Screen> all;
    for (QScreen* screen : QGuiApplication::screens())
        all.append({screen->geometry(), screen->availableGeometry()});
    return all;
}

int primaryIndex()
{
    return int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
}

} // namespace

CapturePanelController::CapturePanelController(CapturePanelHooks hooks, std::shared_ptr<VoiceRecording> recorder,
                                               std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_recorder(std::move(recorder))
    , m_clock(std::move(clock))
    , m_shownAt(platform::Instant::fromSecondsSince1970(0))
{
    m_modalWatch.setInterval(modalWatchPeriod);
    connect(&m_modalWatch, &QTimer::timeout, this, &CapturePanelController::modalWatchTick);
    m_dragWatch.setInterval(dragWatchPeriod);
    connect(&m_dragWatch, &QTimer::timeout, this, &CapturePanelController::dragWatchTick);
}

CapturePanelController::~CapturePanelController()
{
    if (m_keysInstalled)
        qApp->removeEventFilter(this);
    // No filter may see the panel while it is taken apart.
    if (CapturePanel* panel = m_panel.data()) {
        panel->removeEventFilter(this);
        m_panel.clear();
        delete panel;
    }
}

QuickCaptureModel* CapturePanelController::model()
{
    if (m_model)
        return m_model.get();
    auto sender = std::make_shared<CaptureSender>([hooks = m_hooks]() -> std::shared_ptr<CaptureUploading> {
        return hooks.uploader ? hooks.uploader() : nullptr;
    });
    QPointer<CapturePanelController> self(this);
    sender->onDelivered = [self] {
        if (!self)
            return;
        if (self->m_hooks.refreshSnapshot)
            self->m_hooks.refreshSnapshot();
        if (self->m_hooks.capturesChanged)
            self->m_hooks.capturesChanged();
    };
    m_model = std::make_unique<QuickCaptureModel>(
        sender, m_recorder, [self] { return self && self->m_hooks.isSignedIn && self->m_hooks.isSignedIn(); });
    m_model->onClose = [self] {
        if (self)
            self->hide();
    };
    m_model->onPickFiles = [self] {
        if (self)
            self->openFileDialog();
    };
    m_model->onFilesDropped = [self] {
        if (self)
            self->bringForward();
    };
    m_model->onSignIn = [self] {
        if (!self)
            return;
        self->hide();
        if (self->m_hooks.openSignIn)
            self->m_hooks.openSignIn();
    };
    connect(m_model.get(), &QuickCaptureModel::changed, this, &CapturePanelController::scheduleFit);
    return m_model.get();
}

void CapturePanelController::makePanel()
{
    if (m_panel)
        return;
    m_panel = new CapturePanel;
    QPointer<CapturePanelController> self(this);
    m_panel->onCancel = [self] {
        if (self)
            self->handleCancel();
    };
    m_panel->onUserMove = [self] {
        if (self)
            self->m_movedByUser = true;
    };
    m_panel->installEventFilter(this);
    connect(model(), &QuickCaptureModel::changed, m_panel, &CapturePanel::cardChanged);
    applyTheme();
    connect(&ThemeController::shared(), &ThemeController::effectiveAppearanceChanged, this,
            &CapturePanelController::applyTheme);
}

void CapturePanelController::applyTheme()
{
    if (!m_panel)
        return;
    // The card is kept while the look stays: a show costs no rebuild.
    const GlanceTheme theme = glanceThemeCurrent();
    if (m_panel->view() && m_panel->view()->theme() == theme)
        return;
    auto* view = new QuickCaptureView(model(), theme);
    connect(view, &QuickCaptureView::heightChanged, this, [this](int height) {
        m_reportedHeight = height;
        scheduleFit();
    });
    m_panel->setView(view);
    m_reportedHeight = view->height();
    scheduleFit();
}

void CapturePanelController::prewarm()
{
    makePanel();
    QPointer<CapturePanelController> self(this);
    // One turn later, so that what called this is done first: what the
    // first show would do besides the map, so that the first press only
    // maps the panel.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_panel)
            return;
        // For the screen as it is (a compositor or none), as the show will
        // find it: the picture drawn now is then the one the first show
        // puts up, not drawn again on the way from the press to the map.
        self->m_panel->setCompositing(platform::Compositing::isActive());
        self->m_panel->prepare();
    });
    QTimer::singleShot(preferenceDelay, this, [self] {
        if (self)
            self->loadPreference(false);
    });
}

void CapturePanelController::show(std::optional<QString> mode, quint32 userTime)
{
    makePanel();
    loadPreference(!mode.has_value());
    applyTheme();
    // A compositor may have come or gone since the last show.
    m_panel->setCompositing(platform::Compositing::isActive());
    const int height = std::max(CapturePanel::panelMinimumHeight, m_contentHeight);
    const QRect available = CapturePanelPlacement::availableAreaUnderPointer(screens(), QCursor::pos(), primaryIndex());
    m_cardFrame = CapturePanelPlacement::panelFrame(CapturePanel::panelWidth, height, available);
    m_movedByUser = false;
    m_panel->setCardGeometry(m_cardFrame);
    // The key press's time for the map or the activation below.
    CapturePanelX11::noteUserTime(userTime);
    // A panel put away keeps these from its first show.
    if (!m_panel->isVisible())
        CapturePanelX11::markAsFloatingHelper(m_panel);
    m_panel->bringBack();
    bringForward();
    m_shownAt = m_clock->now();
    if (!m_keysInstalled) {
        qApp->installEventFilter(this);
        m_keysInstalled = true;
    }
    model()->begin(mode);
    scheduleFit();
}

void CapturePanelController::hide()
{
    m_modalWatch.stop();
    m_dragWatch.stop();
    if (m_keysInstalled) {
        qApp->removeEventFilter(this);
        m_keysInstalled = false;
    }
    if (m_panel)
        m_panel->putAway();
    model()->panelDidHide();
}

void CapturePanelController::toggle(quint32 userTime)
{
    if (m_panel && m_panel->isOnScreen() && m_panel->isActiveWindow())
        hide();
    else
        show(std::nullopt, userTime);
}

void CapturePanelController::bringForward()
{
    if (!m_panel)
        return;
    m_panel->raise();
    m_panel->activateWindow();
}

void CapturePanelController::handleCancel()
{
    // A recorder that failed (or reached its limit) since the last meter
    // tick records nothing: that recording ends first, and Esc closes as it
    // does whenever nothing records.
    model()->takeRecorderEnd();
    if (model()->phase() == QuickCaptureModel::Phase::recording)
        model()->stopRecording();
    else
        hide();
}

void CapturePanelController::scheduleFit()
{
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    QMetaObject::invokeMethod(this, &CapturePanelController::fitToContent, Qt::QueuedConnection);
}

void CapturePanelController::fitToContent()
{
    m_fitScheduled = false;
    if (!m_panel)
        return;
    const int height = m_reportedHeight;
    if (height <= 0)
        return;
    m_contentHeight = height;
    // Grown or shrunk from where the placement (or the user) put it, never
    // from a position the window system reported on the way: while a window
    // is being mapped or restyled that can read as the screen's corner.
    const QRect card = m_movedByUser || m_cardFrame.isNull() ? m_panel->cardGeometry() : m_cardFrame;
    const QRect fitted = CapturePanelPlacement::fittedFrame(card, height);
    if (!m_cardFrame.isNull())
        m_cardFrame = fitted;
    if (m_panel->cardGeometry() != fitted)
        m_panel->setCardGeometry(fitted);
}

bool CapturePanelController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel && event->type() == QEvent::WindowDeactivate) {
        QMetaObject::invokeMethod(this, &CapturePanelController::checkResignedKey, Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::KeyPress || !m_panel)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_panel || isModalUp())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_W && modifiers == Qt::ControlModifier) {
        hide();
        return true;
    }
    const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (isReturn && model()->phase() == QuickCaptureModel::Phase::recording) {
        model()->submit();
        return true;
    }
    return false;
}

bool CapturePanelController::isModalUp() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void CapturePanelController::checkResignedKey()
{
    if (!m_panel || !m_panel->isOnScreen() || m_panel->isActiveWindow())
        return;
    if (isModalUp()) {
        if (!m_modalWatch.isActive())
            m_modalWatch.start();
        return;
    }
    if (m_clock->now().secondsSince(m_shownAt) < std::chrono::duration<double>(refocusWindow).count()) {
        bringForward();
        return;
    }
    if (model()->isBusy())
        return;
    // The user pressed the button in another window to drag something in:
    // stay until the button is let go (a drop brings the panel forward).
    if (CapturePanelX11::isPointerButtonHeld()) {
        if (!m_dragWatch.isActive())
            m_dragWatch.start();
        return;
    }
    hide();
}

void CapturePanelController::dragWatchTick()
{
    if (!m_panel || !m_panel->isOnScreen() || m_panel->isActiveWindow()) {
        m_dragWatch.stop();
        return;
    }
    if (CapturePanelX11::isPointerButtonHeld() || m_panel->view()->isDropTargeted())
        return;
    m_dragWatch.stop();
    // Let go elsewhere: the focus left for good.
    checkResignedKey();
}

void CapturePanelController::modalWatchTick()
{
    if (!m_panel || !m_panel->isOnScreen()) {
        m_modalWatch.stop();
        return;
    }
    if (isModalUp())
        return;
    m_modalWatch.stop();
    if (!m_panel->isActiveWindow())
        bringForward();
}

void CapturePanelController::openFileDialog()
{
    if (!m_panel)
        return;
    auto* dialog = new QFileDialog(m_panel, tr("Attach files to your capture"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CapturePanelController> self(this);
    connect(dialog, &QFileDialog::finished, this, [self, dialog](int result) {
        if (!self)
            return;
        self->bringForward();
        self->model()->begin(QStringLiteral("note"));
        if (result == QDialog::Accepted)
            self->model()->addFiles(dialog->selectedUrls());
    });
    dialog->open();
}

void CapturePanelController::loadPreference(bool fromShowWithoutMode)
{
    std::shared_ptr<BrindlewickAPI> api = m_hooks.client ? m_hooks.client() : nullptr;
    // No request while signed out.
    if (!api || !api->store() || !api->store()->load())
        return;
    fetchPreference(QPointer<CapturePanelController>(this), std::move(api), !m_hasPreference, fromShowWithoutMode);
}

QCoro::Task<> CapturePanelController::fetchPreference(QPointer<CapturePanelController> self,
                                                      std::shared_ptr<BrindlewickAPI> api, bool firstLoad,
                                                      bool fromShowWithoutMode)
{
    BWCapturePreference preference;
    try {
        preference = co_await api->fetchCapturePreference();
    } catch (...) {
        co_return; // a failed load is left unsaid
    }
    if (!self)
        co_return;
    self->m_hasPreference = true;
    QuickCaptureModel* model = self->model();
    if (model->preference() == preference)
        co_return;
    model->setPreference(preference);
    // The first show's preference arrives after the panel is up: start the
    // recording that begin() would have started had it been known.
    const bool startsNow = firstLoad && fromShowWithoutMode && self->m_panel && self->m_panel->isOnScreen()
        && model->isEmpty() && model->phase() == QuickCaptureModel::Phase::editing && preference.startsWithVoice
        && preference.autoStartRecording;
    if (startsNow)
        co_await model->startRecording();
}
