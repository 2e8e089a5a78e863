/*
 * Builds attachments from their three origins and derives the metadata that goes with the bytes.
 * For an upload the chain runs from the file name's extension to a MIME type and from that to the
 * kind; clipboard images and recordings have fixed types and take their names from a time. The
 * content itself is moved in and never inspected. The enum conversions and the rounding helpers
 * are stateless.
 */
#include "Brindlewick/capture/send/CaptureAttachment.h"

#include <QMimeDatabase>

#include <algorithm>
#include <cmath>

namespace {

const QString octetStream = QStringLiteral("application/octet-stream");

// The text after the last dot of a file name; none for "README", "name." or
// a hidden file such as ".profile", whose leading dot starts no extension.
QString extensionOf(const QString& filename)
{
    // lastIndexOf gives -1 without a dot and 0 for a leading one, and both mean no extension.
    // "archive.tar.gz" yields "gz"; for "name." the text after the dot is empty.
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return filename.mid(dot + 1);
}

QString millisecondsText(platform::Instant time)
{
    return QString::number(CaptureAttachment::wholeMilliseconds(time));
}

} // namespace

QString CaptureAttachment::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::image:
        return QStringLiteral("image");
    case Kind::audio:
        return QStringLiteral("audio");
    case Kind::file:
        return QStringLiteral("file");
    case Kind::text:
        return QStringLiteral("text");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString CaptureAttachment::rawValue(Source source)
{
    switch (source) {
    case Source::upload:
        return QStringLiteral("upload");
    case Source::clipboard:
        return QStringLiteral("clipboard");
    case Source::recording:
        return QStringLiteral("recording");
    }
    return {};
}

std::optional<CaptureAttachment::Kind> CaptureAttachment::kindFromRawValue(const QString& raw)
{
    // Comparing through rawValue keeps both directions in step, but the list is written by hand: a
    // new kind must be added here as well, or its raw value will not be recognised.
    for (Kind kind : {Kind::image, Kind::audio, Kind::file, Kind::text}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::optional<CaptureAttachment::Source> CaptureAttachment::sourceFromRawValue(const QString& raw)
{
    // As with the kinds, a new source has to join this list to be readable from its raw value.
    for (Source source : {Source::upload, Source::clipboard, Source::recording}) {
        if (rawValue(source) == raw)
            return source;
    }
    return std::nullopt;
}

CaptureAttachment CaptureAttachment::upload(const QString& filename, QByteArray data)
{
    CaptureAttachment attachment;
    attachment.id = QUuid::createUuid();
    attachment.filename = filename;
    attachment.mimeType = mimeTypeForFileName(filename);
    attachment.data = std::move(data);
    // Derived from the MIME type set two lines above, so that assignment has to come first.
    attachment.kind = kindForMimeType(attachment.mimeType);
    attachment.source = Source::upload;
    return attachment;
}

CaptureAttachment CaptureAttachment::clipboardImage(QByteArray png, platform::Instant time)
{
    CaptureAttachment attachment;
    attachment.id = QUuid::createUuid();
    // Two images pasted in the same millisecond share this name; only their ids tell them apart.
    attachment.filename = QStringLiteral("clipboard-") + millisecondsText(time) + QStringLiteral(".png");
    attachment.mimeType = QStringLiteral("image/png");
    attachment.data = std::move(png);
    attachment.kind = Kind::image;
    attachment.source = Source::clipboard;
    return attachment;
}

CaptureAttachment CaptureAttachment::recording(QByteArray data, double durationSeconds, platform::Instant time)
{
    CaptureAttachment attachment;
    attachment.id = QUuid::createUuid();
    attachment.filename = QStringLiteral("recording_") + millisecondsText(time) + QStringLiteral(".m4a");
    attachment.mimeType = QStringLiteral("audio/mp4");
    attachment.data = std::move(data);
    attachment.kind = Kind::audio;
    attachment.source = Source::recording;
    attachment.durationSeconds = wholeSeconds(durationSeconds);
    return attachment;
}

QString CaptureAttachment::mimeTypeForFileName(const QString& filename)
{
    const QString extension = extensionOf(filename);
    if (extension.isEmpty())
        return octetStream;
    // A stand-in stem, so that whole-name patterns ("README", "Makefile")
    // can never match: only the extension decides.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    // An extension the database does not know yields its default type, which is folded into the
    // same fallback as a missing extension.
    if (!type.isValid() || type.isDefault() || type.name().isEmpty())
        return octetStream;
    return type.name();
}

// The prefixes are compared case-sensitively, so types are expected in lower case. "text/plain"
// becomes text, while "application/pdf" and the octet-stream fallback become file.
CaptureAttachment::Kind CaptureAttachment::kindForMimeType(const QString& mimeType)
{
    if (mimeType.startsWith(QLatin1String("image/")))
        return Kind::image;
    if (mimeType.startsWith(QLatin1String("audio/")))
        return Kind::audio;
    if (mimeType.startsWith(QLatin1String("text/")))
        return Kind::text;
    return Kind::file;
}

qint64 CaptureAttachment::wholeSeconds(double duration)
{
    // 2.5 gives 3, and 0.2 rounds to 0 and is raised to 1, so a very short recording never has
    // length zero.
    return std::max<qint64>(1, static_cast<qint64>(std::llround(duration)));
}

qint64 CaptureAttachment::wholeMilliseconds(platform::Instant time)
{
    const double milliseconds = time.secondsSince1970() * 1000.0;
    // An instant kept in a double sits a hair off its millisecond: 0.3 s is
    // 299.99999... ms. Snap what lies within a microsecond of a whole one.
    const double nearest = std::round(milliseconds);
    // The tolerance is in milliseconds: 299.9996 is 0.0004 away from 300 and becomes 300, while
    // 299.998 is 0.002 away and is truncated to 299.
    if (std::abs(milliseconds - nearest) < 1e-3)
        return static_cast<qint64>(nearest);
    return static_cast<qint64>(std::trunc(milliseconds));
}
