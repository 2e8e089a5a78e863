#pragma once

#include <QString>
#include <QUrl>
#include <memory>

// The failure of a main-frame load as the web view reports it. The engine
// reports Chromium's network error codes (negative) in one of its error
// domains; our own load time-out has a domain of its own. An error may carry
// the error underneath it, so that whoever classifies errors can walk the
// chain.
struct WebLoadError {
    enum class Domain {
        Engine, // `code` is a Chromium network error code, `engineDomain` its Qt domain
        HttpStatus, // `code` is the HTTP status of a page the engine would not show
        LoadTimeout // our own time-out: the load took longer than the view allows
    };

    Domain domain = Domain::Engine;
    int engineDomain = 0;
    int code = 0;
    QString description;
    // The URL whose load failed, when known.
    QUrl failingURL;
    std::shared_ptr<const WebLoadError> underlying;

    // Chromium's "aborted": a newer navigation replaced the load, a rule
    // cancelled it or the response became a download.
    static constexpr int Aborted = -3;

    static WebLoadError loadTimeout();
};
