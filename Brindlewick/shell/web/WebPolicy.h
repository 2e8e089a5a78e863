#pragma once

#include "Brindlewick/shell/web/WebDialogs.h"
#include "Brindlewick/shell/web/WebLoadError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>
#include <optional>

class BWWebView;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;

// What the web app may do inside the main window and what leaves it: which
// navigations stay in the view, go to the user's browser or mail client,
// become deep links or a browser sign-in; where downloads go; who may use the
// camera and microphone; the page's dialogs; and the end of each main-frame
// load, reported to whoever watches the view. One per `BWWebView`, owned by it.
class WebPolicy : public QObject {
    Q_OBJECT
public:
    // Process-wide hooks, installed by the coordinator's start.
    using DeepLinkHandler = std::function<void(const QUrl&)>;
    using NavigationInterceptor = std::function<bool(const QUrl&, BWWebView*)>;
    using URLOpener = std::function<void(const QUrl&)>;
    // Receives `brindlewick:` URLs the web app navigates to.
    static DeepLinkHandler& deepLinkHandler();
    // Takes sign-in URLs over; true when it did.
    static NavigationInterceptor& navigationInterceptor();
    // Hands http, https and mailto URLs to the desktop (the user's browser or
    // mail client). Tests put their own in place so nothing leaves the test.
    static URLOpener& urlOpener();

    explicit WebPolicy(BWWebView* view);

    // Set by the launch overlay; a sign-in may wrap `onDidFinish` for one load.
    std::function<void()> onDidFinish;
    std::function<void(const WebLoadError&)> onDidFail;

    // What becomes of a navigation, by its URL and the frame it moves.
    enum class Navigation {
        Allow,
        Refuse,
        // Refused in the page; the URL is handed over (deep link, sign-in,
        // browser or mail client) when the web app's main frame asked for it.
        HandOver,
    };
    Q_ENUM(Navigation)
    // Embedded frames stay within http(s) pages (and the engine's empty
    // documents); the main frame shows the web app or about:blank. Links of
    // our own scheme and http, https and mailto links of the main frame are
    // handed over; everything else is refused.
    static Navigation navigationFor(const QUrl& url, bool isMainFrame);

    // A navigation of the page: true lets it go ahead. A URL to hand over is
    // handed over at once for a load of our own (`typedByUs`), and otherwise
    // only once `MainFrameGesture` confirms that the user's own action in the
    // web app's main frame asked for that very URL, since the engine does not
    // name the frame that started it.
    bool decideNavigationAction(const QUrl& url, bool isMainFrame, bool typedByUs);
    // A link or script asked for a new window. None is ever made, and only a
    // request the user's action in the web app's main frame made goes anywhere:
    // the web app's own pages load in this view, the rest is handed over as
    // a navigation's would be.
    void openNewWindow(const QUrl& url, bool userInitiated);
    // Where a URL the web app's main frame asked for goes: deep links to the
    // deep-link hook, sign-in URLs to the interceptor, http, https and mailto
    // to the desktop; anything else is dropped.
    void handOver(const QUrl& url);
    // A new window's URL the web app's main frame asked for: its own pages
    // load in the view, the rest is handed over.
    void openInPlaceOfWindow(const QUrl& url);

    // Camera and microphone: only for the web app's origins.
    static bool grantsMediaCapture(const QUrl& securityOrigin);
    // The name a download is saved and shown under: the last path component
    // of the server's suggestion, without the control and format characters
    // (line breaks, direction overrides) that would make it read otherwise
    // than it is. Empty when nothing is left.
    static QString downloadFileName(const QString& suggestedName);
    // A file name as a prompt shows it: whole up to `maxLength` characters,
    // else elided in the middle so that its extension stays in view.
    static QString shownFileName(const QString& name, qsizetype maxLength = 60);
    // Where a download named `suggestedName` goes in `folder`: its
    // `downloadFileName`, with " 1", " 2" … before the extension while a
    // file of that name exists. The name is reserved at once by creating the
    // file, empty and exclusively, so no other download can be given it.
    // Nothing for an empty name, "." or "..", or a folder we cannot write.
    static std::optional<QString> downloadDestination(const QString& folder, const QString& suggestedName);
    // Downloads of the web app's own origin (its pages and blobs) are saved
    // without a word; the user is asked about any other, by a guarded
    // question. No download is left runnable.
    static bool downloadsSilently(const QUrl& url);
    // Cancellations, which the overlay must not read as failures.
    static bool isIgnoredLoadError(const WebLoadError& error);

    // The engine's reports, forwarded by the view.
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void loadTimedOut();
    void downloadRequested(QWebEngineDownloadRequest* download);
    void featurePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature);
    void renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status);
    QStringList chooseFiles(QWebEnginePage::FileSelectionMode mode);
    // A page's alert or question, from a document of `securityOrigin`: those
    // of other origins than the web app's say which site asks.
    void alert(const QUrl& securityOrigin, const QString& message);
    bool confirm(const QUrl& securityOrigin, const QString& message);

private:
    // The web app's main frame's origin speaks for itself; any other is named.
    WebDialogs::Asker askerFor(const QUrl& securityOrigin) const;
    void reportFailure(const WebLoadError& error);
    // Runs `then` when `MainFrameGesture` confirms that the user's action in
    // the web app's main frame asked for `url` (and uses that up); never
    // without a view.
    void whenTheAppAsked(const QUrl& url, std::function<void()> then);

    QPointer<BWWebView> m_view;
};
