#include "Brindlewick/shell/web/WebPolicy.h"

#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>

namespace {

const QLatin1String OwnScheme("brindlewick");

bool isExternalScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

WebPolicy::DeepLinkHandler& WebPolicy::deepLinkHandler()
{
    static DeepLinkHandler handler;
    return handler;
}

WebPolicy::NavigationInterceptor& WebPolicy::navigationInterceptor()
{
    static NavigationInterceptor interceptor;
    return interceptor;
}

WebPolicy::URLOpener& WebPolicy::urlOpener()
{
    static URLOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

WebPolicy::WebPolicy(BWWebView* view)
    : QObject(view)
    , m_view(view)
{
}

bool WebPolicy::decideNavigationAction(const QUrl& url, bool isMainFrame, const QUrl& documentURL)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == OwnScheme) {
        // Deep links act on the whole application: only the web app's own
        // main frame may follow one, never a frame it embeds.
        if (isMainFrame && isAppHost(documentURL) && deepLinkHandler())
            deepLinkHandler()(url);
        return false;
    }
    if (!isMainFrame)
        return true;
    if (isAppHost(url))
        return true;
    if (scheme == QLatin1String("about") || scheme == QLatin1String("blob") || scheme == QLatin1String("data"))
        return true;
    if (navigationInterceptor() && navigationInterceptor()(url, m_view))
        return false;
    if (isExternalScheme(scheme) && urlOpener())
        urlOpener()(url);
    return false;
}

void WebPolicy::openNewWindow(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return;
    if (isAppHost(url)) {
        if (m_view)
            m_view->load(url);
        return;
    }
    if (navigationInterceptor() && navigationInterceptor()(url, m_view))
        return;
    const QString scheme = url.scheme();
    if (scheme == OwnScheme) {
        // A new window is asked for by the page's main frame; the same rule
        // as for in-place navigations applies to the page it shows.
        if (m_view && isAppHost(m_view->page()->url()) && deepLinkHandler())
            deepLinkHandler()(url);
        return;
    }
    if (isExternalScheme(scheme) && urlOpener())
        urlOpener()(url);
}

bool WebPolicy::grantsMediaCapture(const QUrl& securityOrigin)
{
    return isAppHost(securityOrigin);
}

std::optional<QString> WebPolicy::downloadDestination(const QString& folder, const QString& suggestedName)
{
    // The engine's suggestion comes from the server: keep only a file name,
    // so that no download lands outside the folder.
    const QString name = suggestedName.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    if (!exists(candidate))
        return candidate;

    // A leading dot names a hidden file, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot + 1) : QString();
    for (int n = 1;; ++n) {
        QString next = stem + QLatin1Char(' ') + QString::number(n);
        if (hasExtension)
            next += QLatin1Char('.') + extension;
        candidate = dir.filePath(next);
        if (!exists(candidate))
            return candidate;
    }
}

bool WebPolicy::isIgnoredLoadError(const WebLoadError& error)
{
    return error.domain == WebLoadError::Domain::Engine && error.code == WebLoadError::Aborted;
}

void WebPolicy::loadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (onDidFinish)
            onDidFinish();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        // The server answered and the page shows its answer: a finished load.
        if (onDidFinish)
            onDidFinish();
        return;
    }
    WebLoadError error;
    error.domain = WebLoadError::Domain::Engine;
    error.engineDomain = info.errorDomain();
    error.code = info.errorCode();
    error.description = info.errorString();
    error.failingURL = info.url();
    reportFailure(error);
}

void WebPolicy::loadTimedOut()
{
    WebLoadError error = WebLoadError::loadTimeout();
    if (m_view)
        error.failingURL = m_view->page()->requestedUrl();
    reportFailure(error);
}

void WebPolicy::reportFailure(const WebLoadError& error)
{
    if (isIgnoredLoadError(error))
        return;
    if (onDidFail)
        onDidFail(error);
}

void WebPolicy::downloadRequested(QWebEngineDownloadRequest* download)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const std::optional<QString> destination =
        folder.isEmpty() ? std::nullopt : downloadDestination(folder, download->suggestedFileName());
    if (!destination || !QDir().mkpath(folder)) {
        download->cancel();
        return;
    }
    const QFileInfo target(*destination);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
}

void WebPolicy::featurePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature)
{
    if (!m_view)
        return;
    bool grant = false;
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
    case QWebEnginePage::MediaVideoCapture:
    case QWebEnginePage::MediaAudioVideoCapture:
        grant = grantsMediaCapture(securityOrigin);
        break;
    default:
        break;
    }
    m_view->page()->setFeaturePermission(securityOrigin, feature,
                                         grant ? QWebEnginePage::PermissionGrantedByUser
                                               : QWebEnginePage::PermissionDeniedByUser);
}

void WebPolicy::renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status)
{
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    // Not from inside the engine's own notification.
    QTimer::singleShot(0, this, [this] {
        if (m_view)
            m_view->reload();
    });
}

QStringList WebPolicy::chooseFiles(QWebEnginePage::FileSelectionMode mode)
{
    WebDialogs::FileMode fileMode = WebDialogs::FileMode::OpenOne;
    if (mode == QWebEnginePage::FileSelectOpenMultiple)
        fileMode = WebDialogs::FileMode::OpenMany;
    else if (mode == QWebEnginePage::FileSelectUploadFolder)
        fileMode = WebDialogs::FileMode::Folder;
    return WebDialogs::current().chooseFiles(m_view, fileMode);
}

void WebPolicy::alert(const QString& message)
{
    WebDialogs::current().alert(m_view, message);
}

bool WebPolicy::confirm(const QString& message)
{
    return WebDialogs::current().confirm(m_view, message);
}
