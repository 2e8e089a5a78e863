#pragma once

#include "tools/fake-service/routes/Routes.h"

#include <QString>
#include <QUrl>

namespace bwfake {

// What the pages of the web app need to know about the fake that serves them.
struct WebAppConfig {
    QUrl appOrigin; // http://127.0.0.1:PORT
    QUrl foreignOrigin; // the second origin, for frames of another site
    QString demoUserID; // the user the sign-in page signs in
    bool autoSignIn = false; // the sign-in page signs in without a click
    double now = 0; // the fake's clock, in seconds since 1970: the day the home page shows
};

// The small web app that the fake serves beside its REST API, from the
// resources under ":/fake-webapp": one page for every in-app route (the
// home shows the signed-in user's day, and the test controls have a route
// of their own), its script and style, a frame page for the second origin,
// a generated "/fake/config.js" and two zip downloads. Pure: the same
// request and configuration give the same reply.
class WebApp {
public:
    // The route of the page with the test controls.
    static constexpr char controlsPath[] = "/controls";

    // The reply to a request outside "/api/" (on either origin).
    static Reply serve(const RecordedRequest& request, const WebAppConfig& config);

    // The path that the fake never answers (until it stops or releases it).
    static bool isNeverAnswered(const RecordedRequest& request);
};

} // namespace bwfake
