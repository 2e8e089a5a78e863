#include "Brindlewick/capture/views/ChipThumbnails.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThreadPool>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

ChipThumbnails::ChipThumbnails(QObject* parent)
    : QObject(parent)
{
}

std::optional<QImage> ChipThumbnails::thumbnail(const QUuid& id) const
{
    const auto found = m_done.constFind(id);
    if (found == m_done.constEnd())
        return std::nullopt;
    return *found;
}

void ChipThumbnails::request(const CaptureAttachment& attachment)
{
    if (m_done.contains(attachment.id) || m_pending.contains(attachment.id))
        return;
    m_pending.insert(attachment.id, true);
    // Twice the chip's square, for screens at twice the density.
    constexpr int side = 44;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, id = attachment.id] {
        m_pending.remove(id);
        m_done.insert(id, watcher->result());
        watcher->deleteLater();
        Q_EMIT ready(id);
    });
    watcher->setFuture(QtConcurrent::run(decoders(), &ChipThumbnails::decode, attachment.data, side));
}

QThreadPool* ChipThumbnails::decoders()
{
    // One thread below normal priority: the panel's own thread keeps the
    // processor while photos are decoded one after another.
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool(QCoreApplication::instance());
        threads->setMaxThreadCount(1);
        threads->setThreadPriority(QThread::LowPriority);
        return threads;
    }();
    return pool;
}

QImage ChipThumbnails::decode(const QByteArray& data, int side)
{
    QByteArray bytes = data; // shared, read only
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            size.transpose();
        // The smallest size that still fills the square: formats that can
        // (JPEG) decode straight at it, the rest are scaled down here.
        const double scale = std::min(1.0, std::max(double(side) / size.width(), double(side) / size.height()));
        if (scale < 1.0) {
            QSize scaled(std::max(side, int(std::ceil(size.width() * scale))),
                         std::max(side, int(std::ceil(size.height() * scale))));
            if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
                scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const QImage filled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return filled.copy((filled.width() - side) / 2, (filled.height() - side) / 2, side, side);
}
