#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/style/theme/ThemeController.h"

#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/bridge/WeakScriptMessageHandler.h"
#include "Brindlewick/shell/web/AppFrameGuard.h"
#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/web/BWWebPage.h"
#include "Brindlewick/shell/web/BWWebProfile.h"
#include "Brindlewick/shell/web/DocumentShownWatch.h"
#include "Brindlewick/shell/web/MainFrameGesture.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "Brindlewick/shell/window/ShellTheme.h"
#include "platform/NotificationCenter.h"

#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

BWWebView::BWWebView(const QString& path, QWidget* parent)
    : QWebEngineView(parent)
    , m_policy(new WebPolicy(this))
{
    QWebEngineProfile* profile = BWWebProfile::shared();
    m_page = new BWWebPage(profile, m_policy, this);

    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // Links of schemes the engine cannot load (mailto:, tel:, our own) reach
    // the policy's navigation decision only when the user started them, and
    // the engine hands one to the desktop only when that decision lets it
    // through, which the policy never does: it hands links over itself.
    // (Refusing them all in the engine would keep them from the policy too.)
    // Our scheme is left unregistered so that it takes this road.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);

    for (const QWebEngineScript& script : DesktopBridge::userScripts())
        m_page->scripts().insert(script);
    m_page->scripts().insert(MainFrameGesture::userScripts());
    m_page->scripts().insert(DocumentShownWatch::userScript());
    auto* shownWatch = new DocumentShownWatch(m_page);
    connect(shownWatch, &DocumentShownWatch::shown, this, &BWWebView::documentShown);
    auto* channel = new QWebChannel(m_page);
    channel->registerObject(DesktopBridge::channelObjectName(),
                            new WeakScriptMessageHandler(&DesktopBridge::shared(), this, channel));
    m_page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    m_page->setUrlRequestInterceptor(new AppFrameGuard(m_page));

    setPage(m_page);

    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(DefaultLoadTimeout);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        m_loading = false;
        m_page->triggerAction(QWebEnginePage::Stop);
        m_policy->loadTimedOut();
    });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this, shownWatch](const QWebEngineLoadingInfo& info) {
        shownWatch->loadingChanged(info);
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            m_loading = true;
            m_loadTimer.start();
        } else {
            m_loading = false;
            m_loadTimer.stop();
        }
        m_policy->loadingChanged(info);
    });
    // The time limit is for the main document's answer alone: once the main
    // frame shows the new document, its images and frames may take as long
    // as they take. The engine tells of that document by the page's address
    // changing, or by its progress moving past the value every load starts at.
    connect(m_page, &QWebEnginePage::urlChanged, this, [this] { m_loadTimer.stop(); });
    connect(m_page, &QWebEnginePage::loadProgress, this, [this, shownWatch](int percent) {
        if (percent <= StartingLoadProgress)
            return;
        m_loadTimer.stop();
        shownWatch->documentArrived();
    });
    connect(m_page, &QWebEnginePage::newWindowRequested, m_policy, [this](QWebEngineNewWindowRequest& request) {
        m_policy->openNewWindow(request.requestedUrl(), request.isUserInitiated());
    });
    connect(m_page, &QWebEnginePage::featurePermissionRequested, m_policy, &WebPolicy::featurePermissionRequested);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, m_policy,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                m_loading = false;
                m_loadTimer.stop();
                m_policy->renderProcessTerminated(status);
            });
    connect(m_page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        request.accept();
        QWidget* top = window();
        if (request.toggleOn()) {
            if (!m_elementFullScreen)
                m_stateBeforeElementFullScreen = top->windowState() & ~Qt::WindowMinimized;
            m_elementFullScreen = true;
            top->showFullScreen();
            return;
        }
        if (!m_elementFullScreen)
            return;
        top->setWindowState(m_stateBeforeElementFullScreen);
        m_elementFullScreen = false;
    });
    connect(profile, &QWebEngineProfile::downloadRequested, m_policy, [this](QWebEngineDownloadRequest* download) {
        if (download->page() == m_page)
            m_policy->downloadRequested(download);
    });

    applyThemeBackground();
    platform::NotificationCenter::defaultCenter().observe(ThemeController::didChangeNotification, this,
                                                          [this](const QVariant&) { applyThemeBackground(); });

    load(urlForPath(path));
}

BWWebView::~BWWebView()
{
    // The page goes before the view's other children that it refers to.
    setPage(nullptr);
    delete m_page;
}

void BWWebView::setLoadTimeout(std::chrono::milliseconds timeout)
{
    m_loadTimer.setInterval(timeout);
}

std::chrono::milliseconds BWWebView::loadTimeout() const
{
    return m_loadTimer.intervalAsDuration();
}

void BWWebView::applyThemeBackground()
{
    m_page->setBackgroundColor(ShellTheme::current().backgroundColor());
}
