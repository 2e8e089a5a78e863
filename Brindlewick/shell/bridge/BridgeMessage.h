#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

class BWWebView;

// One accepted message from the web page.
struct BridgeMessage {
    QString type;
    // Empty when the page sent none, or something that is not an object.
    QVariantMap payload;
    // The view whose page sent it; it may be gone by the time a subscriber looks.
    QPointer<BWWebView> webView;
};
