#pragma once

#include "Brindlewick/shell/web/WebPolicy.h"

#include <QStringList>
#include <QUrl>

// What the web views hand over through the process-wide hooks of
// `WebPolicy`, kept here instead of leaving the test: URLs for the desktop,
// deep links, and the sign-in URLs (path "/signin") the interceptor takes.
struct HandOverLog {
    QStringList opened;
    QStringList deepLinks;
    QStringList intercepted;

    // Points the hooks at this log, which must outlive their use.
    void install()
    {
        WebPolicy::urlOpener() = [this](const QUrl& url) { opened.append(url.toString()); };
        WebPolicy::deepLinkHandler() = [this](const QUrl& url) { deepLinks.append(url.toString()); };
        WebPolicy::navigationInterceptor() = [this](const QUrl& url, BWWebView*) {
            if (url.path() != QLatin1String("/signin"))
                return false;
            intercepted.append(url.toString());
            return true;
        };
    }

    void clear()
    {
        opened.clear();
        deepLinks.clear();
        intercepted.clear();
    }

    // The hooks without a log; URLs for the desktop go nowhere.
    static void uninstall()
    {
        WebPolicy::urlOpener() = [](const QUrl&) {};
        WebPolicy::deepLinkHandler() = nullptr;
        WebPolicy::navigationInterceptor() = nullptr;
    }
};
