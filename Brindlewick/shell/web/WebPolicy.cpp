/*
 * Decides what the web view may do: where it navigates, what goes to the system instead, which
 * downloads and permissions are granted, and how the end of a load is reported. URLs are sorted by
 * scheme and host; one that must not load in the view goes to the deep link handler, the
 * interceptor or the opener, as a rule only after the page has confirmed the user's action. That
 * answer arrives asynchronously, so the engine gets its refusal first and the hand-over follows.
 * The handlers are static and shared by all instances.
 */
#include "Brindlewick/shell/web/WebPolicy.h"

#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/MainFrameGesture.h"
#include "Brindlewick/shell/web/WebDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>

namespace {

const QLatin1String OwnScheme("brindlewick");

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isExternalScheme(const QString& scheme)
{
    return isWebScheme(scheme) || scheme == QLatin1String("mailto");
}

bool isAbout(const QUrl& url, QLatin1String page)
{
    return url.scheme() == QLatin1String("about") && url.path() == page;
}

enum class Reservation { Made, Taken, Impossible };

// Creates `path` empty, unless anything is there already (a dangling link
// included); the name is then ours until the download writes it.
Reservation reserve(const QString& path)
{
    // NewOnly checks and creates in one step, so two downloads cannot both take the same free
    // name.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Reservation::Made;
    // Something in the way means that another name may work. With nothing there the folder itself
    // cannot take the file, and trying further names would never end.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() ? Reservation::Taken : Reservation::Impossible;
}

} // namespace

WebPolicy::DeepLinkHandler& WebPolicy::deepLinkHandler()
{
    // Empty until one is assigned, so it is tested before it is called.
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

WebPolicy::Navigation WebPolicy::navigationFor(const QUrl& url, bool isMainFrame)
{
    if (url.isEmpty() || !url.isValid())
        return Navigation::Refuse;
    const QString scheme = url.scheme();
    if (!isMainFrame) {
        // A frame may show any web page, but never open a link that leaves
        // the engine, nor one of ours: those act on the whole application.
        const bool emptyDocument = isAbout(url, QLatin1String("blank")) || isAbout(url, QLatin1String("srcdoc"));
        return isWebScheme(scheme) || emptyDocument ? Navigation::Allow : Navigation::Refuse;
    }
    if (scheme == OwnScheme)
        return Navigation::HandOver;
    // The app's host must be asked before the external schemes: a web URL of the app would
    // otherwise count as external and leave the view.
    if (isAppHost(url) || isAbout(url, QLatin1String("blank")))
        return Navigation::Allow;
    // blob:, data: and other local documents would put a page of anyone's
    // making in the application's window.
    return isExternalScheme(scheme) ? Navigation::HandOver : Navigation::Refuse;
}

// True lets the engine load the URL. A hand-over also returns false, since the URL is then dealt
// with outside this navigation.
bool WebPolicy::decideNavigationAction(const QUrl& url, bool isMainFrame, bool typedByUs)
{
    switch (navigationFor(url, isMainFrame)) {
    case Navigation::Allow:
        return true;
    case Navigation::Refuse:
        return false;
    case Navigation::HandOver:
        break;
    }
    // A navigation of our own has no user action in the page behind it, so asking the page would
    // only drop it.
    if (typedByUs)
        handOver(url);
    else
        whenTheAppAsked(url, [this, url] { handOver(url); });
    return false;
}

void WebPolicy::openNewWindow(const QUrl& url, bool userInitiated)
{
    // The engine's flag alone is not enough, as it does not tell which frame the user acted in;
    // the page is asked as well.
    if (url.isEmpty() || !url.isValid() || !userInitiated)
        return;
    whenTheAppAsked(url, [this, url] { openInPlaceOfWindow(url); });
}

void WebPolicy::handOver(const QUrl& url)
{
    // Our own scheme ends here even when no handler is set, and so never reaches the interceptor
    // or the system.
    if (url.scheme() == OwnScheme) {
        if (deepLinkHandler())
            deepLinkHandler()(url);
        return;
    }
    // An interceptor that returns true has dealt with the URL; otherwise the opener gets its turn.
    if (navigationInterceptor() && navigationInterceptor()(url, m_view))
        return;
    // A new window's URL arrives here without passing navigationFor, so the scheme is checked
    // again: a data: URL, for example, goes no further.
    if (isExternalScheme(url.scheme()) && urlOpener())
        urlOpener()(url);
}

void WebPolicy::openInPlaceOfWindow(const QUrl& url)
{
    // No second window is made: an in-app target replaces the document in this view.
    if (isAppHost(url)) {
        if (m_view)
            m_view->load(url);
        return;
    }
    handOver(url);
}

void WebPolicy::whenTheAppAsked(const QUrl& url, std::function<void()> then)
{
    if (!m_view)
        return;
    // The callbacks passed in capture this object, so they may run only while it still exists.
    const QPointer<WebPolicy> guard(this);
    MainFrameGesture::takeAsked(m_view->page(), url, [guard, then = std::move(then)](bool asked) {
        if (guard && asked)
            then();
    });
}

bool WebPolicy::grantsMediaCapture(const QUrl& securityOrigin)
{
    return isAppHost(securityOrigin);
}

QString WebPolicy::downloadFileName(const QString& suggestedName)
{
    // The engine's suggestion comes from the server: keep only a file name,
    // so that no download lands outside the folder.
    const QString last = suggestedName.section(QLatin1Char('/'), -1);
    QString name;
    // Goes by whole code points, so a character stored as a surrogate pair is judged once. Format
    // characters are dropped because some, such as the right-to-left override, make a name read
    // differently from what it is. A suggestion ending in "/" gives an empty name.
    for (const char32_t c : last.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            continue;
        default:
            name.append(QString::fromUcs4(&c, 1));
        }
    }
    return name;
}

QString WebPolicy::shownFileName(const QString& name, qsizetype maxLength)
{
    // Lengths are in UTF-16 units. With a limit of 9, a name of 20 keeps its first 4 and, from
    // index 16, its last 4, with the ellipsis between them. A cut that would split a pair drops
    // the half, so the result can be slightly shorter.
    if (name.size() <= maxLength)
        return name;
    const QChar ellipsis(0x2026);
    // The extension and as much of the end of the stem as the half allows.
    const qsizetype tail = maxLength / 2;
    const qsizetype head = maxLength - tail - 1;
    qsizetype headEnd = head;
    qsizetype tailStart = name.size() - tail;
    // Never split a surrogate pair.
    if (headEnd > 0 && name.at(headEnd - 1).isHighSurrogate())
        --headEnd;
    if (tailStart < name.size() && name.at(tailStart).isLowSurrogate())
        ++tailStart;
    return name.left(headEnd) + ellipsis + name.mid(tailStart);
}

std::optional<QString> WebPolicy::downloadDestination(const QString& folder, const QString& suggestedName)
{
    const QString name = downloadFileName(suggestedName);
    // The two dot names mean the folder itself and its parent, not a file in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    // A leading dot names a hidden file, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" splits into "a.tar" and ".gz", so its second copy is "a.tar 1.gz". ".profile" and
    // "notes." count as having no extension, and the number goes at their end.
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QDir dir(folder);
    // Tries "photo.jpg", "photo 1.jpg", "photo 2.jpg" and so on. On success the empty file already
    // exists, and the caller has to fill it or remove it.
    for (int n = 0;; ++n) {
        const QString candidate =
            dir.filePath(n == 0 ? name : stem + QLatin1Char(' ') + QString::number(n) + extension);
        switch (reserve(candidate)) {
        case Reservation::Made:
            return candidate;
        case Reservation::Impossible:
            return std::nullopt;
        case Reservation::Taken:
            break;
        }
    }
}

bool WebPolicy::downloadsSilently(const QUrl& url)
{
    // A blob's URL holds the origin of the document that made it.
    return isAppHost(url) || (url.scheme() == QLatin1String("blob") && isAppHost(QUrl(url.path())));
}

bool WebPolicy::isIgnoredLoadError(const WebLoadError& error)
{
    // The domain is compared too, because the code is a Chromium error only in the engine's
    // domain.
    return error.domain == WebLoadError::Domain::Engine && error.code == WebLoadError::Aborted;
}

void WebPolicy::loadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
    // A stopped load is reported neither as finished nor as failed.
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
    // This is the URL the load was asked for, before any redirect.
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

// The order matters: ask, make the folder, reserve a name, set the target, connect, and accept
// last, because the engine takes no new folder or name once a download is accepted. Each refusal
// or failure on the way cancels the download.
void WebPolicy::downloadRequested(QWebEngineDownloadRequest* download)
{
    // Asked before a name is reserved, so that a refusal leaves no file.
    if (!downloadsSilently(download->url())) {
        const QUrl source = download->url();
        const QString name = shownFileName(downloadFileName(download->suggestedFileName()));
        // The empty site leaves out the "says" line, as the question is the application's own, yet
        // it is still guarded. A source without a host, such as a data: URL, is named by its
        // scheme.
        if (!WebDialogs::current().confirm(m_view,
                                           tr("Save \u201C%1\u201D from %2 to your Downloads folder?")
                                               .arg(name, source.host().isEmpty() ? source.scheme() : source.host()),
                                           WebDialogs::Asker{QString(), true})) {
            download->cancel();
            return;
        }
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // mkpath also succeeds when the folder is already there.
    const std::optional<QString> destination = folder.isEmpty() || !QDir().mkpath(folder)
        ? std::nullopt
        : downloadDestination(folder, download->suggestedFileName());
    if (!destination) {
        download->cancel();
        return;
    }
    const QFileInfo target(*destination);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    // A download that ends without its file gives the reserved name back;
    // one that ends with it is never left runnable.
    const QString reserved = *destination;
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [download, reserved] {
        if (!download->isFinished())
            return;
        if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
            const QFile::Permissions runnable =
                QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
            // Only the execute bits are cleared: 0755 becomes 0644.
            QFile::setPermissions(reserved, QFile::permissions(reserved) & ~runnable);
        } else if (QFileInfo(reserved).size() == 0) {
            // Reached only for an empty or missing file, so a partly written one stays. Removing a
            // missing file just fails.
            QFile::remove(reserved);
        }
    });
    download->accept();
}

void WebPolicy::featurePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature)
{
    if (!m_view)
        return;
    // Features not named below keep this refusal, and the engine is given an answer either way.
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
    // Any other end, such as a crash or a kill, leaves the view without its page, so it is loaded
    // again.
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
    // Modes other than the two tested below fall back to choosing a single existing file.
    WebDialogs::FileMode fileMode = WebDialogs::FileMode::OpenOne;
    if (mode == QWebEnginePage::FileSelectOpenMultiple)
        fileMode = WebDialogs::FileMode::OpenMany;
    else if (mode == QWebEnginePage::FileSelectUploadFolder)
        fileMode = WebDialogs::FileMode::Folder;
    return WebDialogs::current().chooseFiles(m_view, fileMode);
}

WebDialogs::Asker WebPolicy::askerFor(const QUrl& securityOrigin) const
{
    // An app origin is not enough by itself. If the page now in the view has a different origin,
    // the asker is named and guarded like any other site.
    if (isAppHost(securityOrigin) && m_view && originOf(m_view->page()->url()) == originOf(securityOrigin))
        return {};
    const QString origin = originOf(securityOrigin);
    if (!origin.isEmpty())
        return {origin, true};
    // Without a usable origin the dialog still names something: a general label for an empty URL,
    // otherwise the URL as it stands.
    return {securityOrigin.isEmpty() ? tr("An embedded page") : securityOrigin.toString(), true};
}

void WebPolicy::alert(const QUrl& securityOrigin, const QString& message)
{
    WebDialogs::current().alert(m_view, message, askerFor(securityOrigin));
}

bool WebPolicy::confirm(const QUrl& securityOrigin, const QString& message)
{
    // Guarded only when askerFor says so, unlike the download question, which always is.
    return WebDialogs::current().confirm(m_view, message, askerFor(securityOrigin));
}
