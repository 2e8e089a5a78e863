#pragma once

#include "platform/Instant.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

// One attachment of a quick capture: its whole content in memory, with the
// name, MIME type and kind the service is told. Two attachments are equal when
// every field is; an attachment is identified by its id.
struct CaptureAttachment {
    // What the content is; the raw values are the service's words.
    enum class Kind { image, audio, file, text };
    // Where the content came from.
    enum class Source { upload, clipboard, recording };

    QUuid id;
    QString filename;
    QString mimeType;
    QByteArray data;
    Kind kind = Kind::file;
    Source source = Source::upload;
    // Whole seconds; recordings only.
    std::optional<qint64> durationSeconds;
    // A file whose content is still being read: `data` is empty until it
    // arrives, and the attachment is never sent meanwhile.
    bool contentPending = false;

    bool operator==(const CaptureAttachment&) const = default;

    static QString rawValue(Kind kind);
    static QString rawValue(Source source);
    // Nothing for a text that is none of the raw values (exact match).
    static std::optional<Kind> kindFromRawValue(const QString& raw);
    static std::optional<Source> sourceFromRawValue(const QString& raw);

    // A file the user chose, dropped or pasted, named by its last path
    // component; MIME type and kind follow the name's extension alone.
    static CaptureAttachment upload(const QString& filename, QByteArray data);
    // An image pasted into the capture, as PNG bytes: "clipboard-<ms>.png".
    static CaptureAttachment clipboardImage(QByteArray png, platform::Instant time);
    // A finished voice recording (AAC in MP4): "recording_<ms>.m4a".
    static CaptureAttachment recording(QByteArray data, double durationSeconds, platform::Instant time);

    // The MIME type the system gives the name's extension; never a guess from
    // the whole name or the content. "application/octet-stream" when the name
    // has no extension or the extension is unknown.
    static QString mimeTypeForFileName(const QString& filename);
    // image/*, audio/* and text/* by prefix; anything else is a file.
    static Kind kindForMimeType(const QString& mimeType);
    // A recording's length as the service is told it: rounded to the nearest
    // second, halves away from zero, and never less than 1.
    static qint64 wholeSeconds(double duration);
    // Milliseconds since 1970, truncated toward zero (never rounded up).
    static qint64 wholeMilliseconds(platform::Instant time);
};
