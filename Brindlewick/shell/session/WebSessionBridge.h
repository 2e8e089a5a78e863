#pragma once

#include "Brindlewick/service/refresh/SnapshotRefresher.h"

class QWebEngineView;

// What the snapshot refresher attaches: a web-session sync on the web view's
// page, kept in step with the store it is given. None once the view is gone.
SnapshotRefresher::BridgeFactory webSessionBridgeFor(QWebEngineView* view);
