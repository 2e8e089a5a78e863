#pragma once

#include "Brindlewick/capture/send/CaptureAttachment.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUuid>

#include <optional>

// The thumbnails of image attachments, decoded at chip size away from the
// GUI thread and kept per attachment id, so that a photo is decoded once
// however often the chips are laid out again.
class QThreadPool;

class ChipThumbnails : public QObject {
    Q_OBJECT
public:
    explicit ChipThumbnails(QObject* parent = nullptr);

    // The decoded thumbnail: none while it is still being decoded (or was
    // never asked for); a null image when the data does not decode.
    std::optional<QImage> thumbnail(const QUuid& id) const;
    // Starts decoding `attachment` unless it is decoded or under way;
    // `ready` follows once it is done.
    void request(const CaptureAttachment& attachment);

    // `image` scaled to fill a square of `side` pixels (aspect ratio kept,
    // overflow cut), decoding no more pixels than that needs; a null image
    // when it does not decode. Safe on any thread.
    static QImage decode(const QByteArray& data, int side);

Q_SIGNALS:
    void ready(const QUuid& id);

private:
    static QThreadPool* decoders();

    QHash<QUuid, QImage> m_done;
    QHash<QUuid, bool> m_pending;
};
