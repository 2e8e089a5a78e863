#include "Brindlewick/capture/send/APICaptureUploader.h"

#include "Brindlewick/service/client/BrindlewickAPI.h"

APICaptureUploader::APICaptureUploader(std::shared_ptr<BrindlewickAPI> api)
    : m_api(std::move(api))
{
}

QCoro::Task<QByteArray> APICaptureUploader::performRequest(QString method, QString path, QMap<QString, QString> query,
                                                           QByteArray json)
{
    const std::shared_ptr<BrindlewickAPI> api = m_api; // held across co_await
    std::optional<QByteArray> body = std::move(json);
    // The service may answer with the whole capture, attachments and all:
    // only its acceptance matters here, so that reply is not kept (nor
    // refused for its size after the capture was saved).
    co_await api->performEncodedRequest(std::move(method), std::move(path), std::move(query), std::move(body), false);
    co_return QByteArray();
}

CaptureSender::Uploader APICaptureUploader::uploaderFor(std::function<std::shared_ptr<BrindlewickAPI>()> api)
{
    return [api = std::move(api)]() -> std::shared_ptr<CaptureUploading> {
        std::shared_ptr<BrindlewickAPI> client = api ? api() : nullptr;
        if (!client)
            return nullptr;
        return std::make_shared<APICaptureUploader>(std::move(client));
    };
}
