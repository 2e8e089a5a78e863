#pragma once

#include "Brindlewick/capture/send/CaptureAttachment.h"
#include "Brindlewick/capture/send/CaptureUploading.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Turns a capture (text and attachments) into the one JSON body the service
// takes at "captures", attachments inline as base64 data URLs, and sends it.
// Keeps no state between sends; the caller holds the sender while a send runs.
class CaptureSender {
public:
    // The uploader to send through now, or none while the application has no
    // REST client (the user then counts as signed out).
    using Uploader = std::function<std::shared_ptr<CaptureUploading>()>;

    explicit CaptureSender(Uploader uploader);

    // Run once for every capture the service accepted.
    std::function<void()> onDelivered;

    // "text" when the trimmed text is not empty or there are no attachments;
    // otherwise by the first attachment: "image", "audio" or "file" (text and
    // plain files both count as "file").
    static QString captureType(const QString& text, const QList<CaptureAttachment>& attachments);
    static QJsonObject makeBody(const QString& text, const QList<CaptureAttachment>& attachments);
    // One member of the body's "attachments", `position` counted from 0.
    static QJsonObject attachmentRecord(qsizetype position, const CaptureAttachment& attachment);
    // makeBody as compact JSON; nothing when a number in it has no JSON
    // form. Pure: runs on a worker thread.
    static std::optional<QByteArray> encodeBody(const QString& text, const QList<CaptureAttachment>& attachments);

    // Posts the capture, its body encoded on a worker thread. Fails with
    // BWDataError::signedOut when there is no uploader (before any work),
    // with BWEncodingError when the body cannot be encoded, and with the
    // uploader's failure unchanged otherwise; then onDelivered does not run.
    QCoro::Task<> send(QString text, QList<CaptureAttachment> attachments);

private:
    const Uploader m_uploader;
};
