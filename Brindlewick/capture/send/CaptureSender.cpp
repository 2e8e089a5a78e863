/*
 * Sends a capture in three steps: obtain an uploader, encode the body on a worker thread, then
 * post it and report the delivery. The JSON builders are static and work on their arguments alone,
 * which is what lets encodeBody run off the main thread. An encoding failure comes back from the
 * worker as an empty value and becomes an exception again in send, where it reaches the caller
 * like any other failure.
 */
#include "Brindlewick/capture/send/CaptureSender.h"

#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWDataError.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorosignal.h>

CaptureSender::CaptureSender(Uploader uploader)
    : m_uploader(std::move(uploader))
{
}

QString CaptureSender::captureType(const QString& text, const QList<CaptureAttachment>& attachments)
{
    // Text wins over attachments: a note with a photo is "text". Text of blanks alone counts as
    // empty, so the same photo with only spaces typed is "image".
    if (!text.trimmed().isEmpty() || attachments.isEmpty())
        return QStringLiteral("text");
    switch (attachments.first().kind) {
    case CaptureAttachment::Kind::image:
        return QStringLiteral("image");
    case CaptureAttachment::Kind::audio:
        return QStringLiteral("audio");
    case CaptureAttachment::Kind::file:
    case CaptureAttachment::Kind::text:
        break;
    }
    return QStringLiteral("file");
}

QJsonObject CaptureSender::makeBody(const QString& text, const QList<CaptureAttachment>& attachments)
{
    const QString type = captureType(text, attachments);
    QJsonObject body{
        {QStringLiteral("content"), text.trimmed()},
        {QStringLiteral("type"), type},
        {QStringLiteral("status"), QStringLiteral("pending")},
    };
    if (!attachments.isEmpty()) {
        const CaptureAttachment& first = attachments.first();
        body.insert(QStringLiteral("filename"), first.filename);
        // A recording sent along with text has the type "text" and gets no duration here; its
        // length then appears only in its own attachment record.
        if (type == QLatin1String("audio") && first.durationSeconds)
            body.insert(QStringLiteral("duration"), *first.durationSeconds);
    }
    QJsonArray records;
    for (qsizetype position = 0; position < attachments.size(); ++position)
        records.append(attachmentRecord(position, attachments.at(position)));
    // Inserted even when empty, so the key is present in every body.
    body.insert(QStringLiteral("attachments"), records);
    return body;
}

QJsonObject CaptureSender::attachmentRecord(qsizetype position, const CaptureAttachment& attachment)
{
    // Base64 turns every 3 bytes into 4 characters, so this string is about a third longer than
    // the content; size_bytes below counts the raw bytes.
    const QByteArray dataURL = "data:" + attachment.mimeType.toUtf8() + ";base64," + attachment.data.toBase64();
    QJsonObject record{
        {QStringLiteral("content"), QString::fromLatin1(dataURL)},
        {QStringLiteral("attachment_type"), CaptureAttachment::rawValue(attachment.kind)},
        {QStringLiteral("filename"), attachment.filename},
        {QStringLiteral("mime_type"), attachment.mimeType},
        {QStringLiteral("size_bytes"), static_cast<qint64>(attachment.data.size())},
        {QStringLiteral("source_kind"), CaptureAttachment::rawValue(attachment.source)},
        {QStringLiteral("display_order"), static_cast<qint64>(position)},
        {QStringLiteral("is_primary"), position == 0},
    };
    if (attachment.durationSeconds)
        record.insert(QStringLiteral("duration_seconds"), *attachment.durationSeconds);
    return record;
}

std::optional<QByteArray> CaptureSender::encodeBody(const QString& text, const QList<CaptureAttachment>& attachments)
{
    try {
        return BrindlewickAPI::encodeBody(makeBody(text, attachments));
    } catch (const BWEncodingError&) {
        return std::nullopt;
    }
}

QCoro::Task<> CaptureSender::send(QString text, QList<CaptureAttachment> attachments)
{
    // Asked for once per send and held in the coroutine, so the uploader stays alive across both
    // awaits.
    const std::shared_ptr<CaptureUploading> uploader = m_uploader ? m_uploader() : nullptr;
    if (!uploader)
        throw BWDataError::signedOut();
    // Base64 of every attachment and the JSON around it take long enough
    // with large photos to freeze the window: built on a worker thread.
    // Watched rather than awaited directly, so the rest always runs from the
    // event loop.
    QFutureWatcher<std::optional<QByteArray>> encoding;
    // The worker gets its own copies of the arguments, which share their data, and uses nothing of
    // this object.
    encoding.setFuture(QtConcurrent::run(&CaptureSender::encodeBody, text, attachments));
    // The watcher delivers finished through this thread's event loop, so even a worker that is
    // done at once cannot signal before the await is in place.
    co_await qCoro(&encoding, &QFutureWatcher<std::optional<QByteArray>>::finished);
    std::optional<QByteArray> body = encoding.result();
    if (!body)
        throw BWEncodingError("capture holds a number JSON cannot express");
    const QString method = QStringLiteral("POST");
    const QString path = QStringLiteral("captures");
    const QMap<QString, QString> query;
    co_await uploader->performRequest(method, path, query, std::move(*body));
    // Read after the last await: this object must still exist then, and a callback replaced during
    // the send is the one that runs.
    if (onDelivered)
        onDelivered();
}
