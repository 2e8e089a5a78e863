#pragma once

#include "Brindlewick/capture/send/CaptureAttachment.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ChipThumbnails;

// One attachment of the capture as a small rounded chip: a thumbnail or a
// symbol, the title (shortened in the middle) and a remove button.
class AttachmentChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int visualSize = 22;
    static constexpr int maximumTitleWidth = 180;
    static constexpr int removeSize = 16;
    static constexpr int spacing = 6;
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 5;
    static constexpr qreal cornerRadius = 8;
    static constexpr qreal thumbnailCornerRadius = 4;

    // "Voice note · M:SS" for a recorded voice note, else the file name.
    static QString title(const CaptureAttachment& attachment);

    // An image's thumbnail comes from `thumbnails` once it is decoded (a
    // quiet square stands in meanwhile, as it does while a file's content
    // is still being read); without `thumbnails`, the chip shows the symbol.
    AttachmentChip(CaptureAttachment attachment, GlancePalette palette, std::function<void()> onRemove,
                   ChipThumbnails* thumbnails = nullptr, QWidget* parent = nullptr);

    const CaptureAttachment& attachment() const { return m_attachment; }
    // The same attachment with its content read: the thumbnail is asked for.
    void setAttachment(const CaptureAttachment& attachment);
    QString title() const { return title(m_attachment); }
    // The title as drawn: shortened in the middle to at most 180 wide.
    QString shownTitle() const;
    // Whether the leading visual is the image's thumbnail (else a symbol).
    bool showsThumbnail() const { return m_thumbnail && !m_thumbnail->isNull(); }
    // The file's content is still being read, or the image's thumbnail
    // decoded.
    bool isThumbnailPending() const
    {
        return m_attachment.contentPending || (m_attachment.kind == CaptureAttachment::Kind::image && !m_thumbnail);
    }
    // The symbol drawn when there is no thumbnail, and its colour.
    QString symbol() const;
    QColor symbolColor() const;
    QAbstractButton* removeButton() const { return m_remove; }

    void setGlancePalette(const GlancePalette& palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect visualRect() const;
    QRect titleRect() const;
    int titleWidth() const;

    void takeThumbnail();

    CaptureAttachment m_attachment;
    GlancePalette m_palette;
    // None while an image's thumbnail is decoded; a null image: no thumbnail.
    std::optional<QImage> m_thumbnail;
    QAbstractButton* m_remove = nullptr;
    QPointer<ChipThumbnails> m_thumbnails;
};
