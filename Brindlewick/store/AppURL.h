#pragma once

#include <QUrl>

// The web app's URL: "BWAppURL" from the user defaults when it is a usable
// absolute URL, else the built-in origin. Read afresh on every call.
QUrl sharedAppURL();

// The built-in origin of the web app.
QUrl builtInAppURL();

// The REST API's base: the web app's scheme, host and port with the path "/api".
QUrl apiBaseURL(const QUrl& appURL);

// True for "localhost" and loopback addresses: the only hosts that plain
// HTTP may reach.
bool isLoopbackHost(const QString& host);

// The origin of a URL as a page serialises it, or an empty string for a URL
// without a host or a scheme other than http and https.
QString originOf(const QUrl& url);

// The rule sharedAppURL applies to an override's text.
QUrl appURLFromOverride(const std::optional<QString>& override);
