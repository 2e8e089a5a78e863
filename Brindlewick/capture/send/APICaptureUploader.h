#pragma once

#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/capture/send/CaptureUploading.h"

#include <functional>
#include <memory>

class BrindlewickAPI;

// The REST client as the capture sender's uploader: the request is signed
// with the stored session and renews the token as every other request does.
class APICaptureUploader : public CaptureUploading {
public:
    explicit APICaptureUploader(std::shared_ptr<BrindlewickAPI> api);

    QCoro::Task<QByteArray> performRequest(QString method, QString path, QMap<QString, QString> query,
                                           QByteArray json) override;

    // The sender's uploader over whatever REST client `api` answers at the
    // time of each send (the refresher's, once the application attached it);
    // none while it answers none.
    static CaptureSender::Uploader uploaderFor(std::function<std::shared_ptr<BrindlewickAPI>()> api);

private:
    const std::shared_ptr<BrindlewickAPI> m_api;
};
