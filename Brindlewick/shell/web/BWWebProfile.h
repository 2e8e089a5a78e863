#pragma once

#include <QString>

class QWebEngineProfile;

// The web engine profile of the application: named, so that cookies and the
// web app's storage persist across restarts (the engine's default profile
// keeps nothing), with our user agent. Created on first use, owned by the
// application object; every page must be gone before the application is.
namespace BWWebProfile {

QWebEngineProfile* shared();

// The text the web view adds to the engine's own user agent.
QString userAgentSuffix();

} // namespace BWWebProfile
