// The application's attach: the REST client as the application runs it.
#include "Brindlewick/service/client/BWURLSession.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/store/AppURL.h"
#include "Brindlewick/store/SharedSessionStore.h"
#include "Brindlewick/store/SnapshotFile.h"

void SnapshotRefresher::attach(const BridgeFactory& makeBridge)
{
    if (isAttached())
        return;
    const std::shared_ptr<BWSessionStore> store = sharedSessionStore();
    std::shared_ptr<SessionBridging> bridge = makeBridge ? makeBridge(store) : nullptr;
    const QUrl baseURL = apiBaseURL(sharedAppURL());
    std::shared_ptr<BWURLSession> urlSession = makeURLSession();
    // The day last written is the base of the first fetch; a missing or
    // unreadable file just means starting from nothing.
    std::optional<BWSnapshot> last = readSnapshot(snapshotFileURL());
    auto api = std::make_shared<BrindlewickAPI>(baseURL, std::move(urlSession), store, std::move(last), m_clock);

    Attachment attachment;
    attachment.client = api;
    attachment.api = api;
    attachment.bridge = std::move(bridge);
    attachment.store = store;
    attach(std::move(attachment));
}
