#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "Brindlewick/store/AppURL.h" // originOf

// Where the web app lives and which pages count as the web app's.
//
// An origin here is the whole of scheme, host and port: a page on another
// port of the same host is another program and gets neither the page bridge,
// nor the tokens, nor the camera.

// The web app's URL: the "BWAppURL" override when it is https, or http on
// this machine (the rule the REST client follows), else the built-in origin.
// Read afresh on every call.
QUrl appURL();

// The web app's origins, serialised as a page's `location.origin` is
// ("https://app.example.com", "http://127.0.0.1:8787"): the built-in origin
// and that of `appURL`. Computed afresh on every call.
QStringList allowedHosts();

// The absolute URL of an in-app path resolved against `appURL`; `appURL`
// itself when the path is not a URL reference.
QUrl urlForPath(const QString& path);

// True only for a URL whose origin is one of `allowedHosts`.
bool isAppHost(const QUrl& url);

// The application's short version, "0" when the build names none.
QString appVersion();
