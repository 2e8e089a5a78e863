/*
 * Draws one attachment as a small card: a thumbnail or symbol, a shortened title and a remove
 * button. The constructor and setAttachment take in the data; a thumbnail comes from the shared
 * ChipThumbnails, at once if it is ready there and otherwise through its ready signal, which leads
 * to a repaint. Size hint, visual, title and button positions are computed separately from the
 * same constants and must agree. Removal is only reported through the callback; the chip does not
 * delete itself.
 */
#include "Brindlewick/capture/views/AttachmentChip.h"

#include "Brindlewick/capture/views/CaptureDurationText.h"
#include "Brindlewick/capture/views/ChipThumbnails.h"
#include "Brindlewick/style/buttons/GlanceShape.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The chip's remove button: a bold "xmark" centred in 16 by 16, all of
// which is the hit area; no hover look of its own (plain button).
class ChipRemoveButton : public QAbstractButton {
public:
    ChipRemoveButton(QWidget* parent, QColor colour)
        : QAbstractButton(parent)
        , m_colour(std::move(colour))
    {
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy, a click on the button leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(AttachmentChip::removeSize, AttachmentChip::removeSize);
    }
    void setColour(const QColor& colour)
    {
        m_colour = colour;
        update();
    }
    QSize sizeHint() const override { return {AttachmentChip::removeSize, AttachmentChip::removeSize}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 9-point glyph in its 16-point frame.
        const QRectF glyph(QRectF(rect()).center() - QPointF(4.5, 4.5), QSizeF(9, 9));
        GlanceIcons::paint(painter, glyph, QStringLiteral("xmark"), m_colour, QFont::Bold);
    }

private:
    QColor m_colour;
};

} // namespace

QString AttachmentChip::title(const CaptureAttachment& attachment)
{
    // All three conditions are needed: an uploaded audio file, or a recording without a known
    // length, shows its file name.
    if (attachment.kind == CaptureAttachment::Kind::audio && attachment.source == CaptureAttachment::Source::recording
        && attachment.durationSeconds)
        return tr("Voice note · %1").arg(captureDurationText(double(*attachment.durationSeconds)));
    return attachment.filename;
}

AttachmentChip::AttachmentChip(CaptureAttachment attachment, GlancePalette palette, std::function<void()> onRemove,
                               ChipThumbnails* thumbnails, QWidget* parent)
    : QWidget(parent)
    , m_attachment(std::move(attachment))
    , m_palette(palette)
    , m_thumbnails(thumbnails)
{
    takeThumbnail();
    auto* remove = new ChipRemoveButton(this, m_palette.secondaryText());
    remove->setAccessibleName(tr("Remove %1").arg(title()));
    // The callback moves into the connection, which ends with the chip. An empty callback is
    // allowed and makes the click do nothing.
    connect(remove, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove)
            onRemove();
    });
    m_remove = remove;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Comes after m_remove is set, because resizeEvent moves the button without checking for null.
    resize(sizeHint());
}

void AttachmentChip::setAttachment(const CaptureAttachment& attachment)
{
    // Has to be worked out before the next line overwrites the old attachment; only the change
    // from pending to loaded starts a new thumbnail lookup.
    const bool contentArrived = m_attachment.contentPending && !attachment.contentPending;
    m_attachment = attachment;
    if (contentArrived)
        takeThumbnail();
    update();
}

// m_thumbnail tells two cases apart: no value means that an answer is still awaited, a null image
// that there is nothing to show. Called once on construction and again when pending content
// arrives.
void AttachmentChip::takeThumbnail()
{
    ChipThumbnails* const thumbnails = m_thumbnails.data();
    if (m_attachment.kind != CaptureAttachment::Kind::image || !thumbnails) {
        m_thumbnail = QImage();
        return;
    }
    // Nothing to decode before the file's content is in.
    if (m_attachment.contentPending)
        return;
    m_thumbnail = thumbnails->thumbnail(m_attachment.id);
    if (m_thumbnail)
        return;
    // Connected before the request, so that an answer given during request() is not missed. The
    // signal is emitted for other attachments too, hence the comparison of ids.
    connect(thumbnails, &ChipThumbnails::ready, this, [this, thumbnails](const QUuid& id) {
        if (id != m_attachment.id)
            return;
        // One answer is enough; this drops all of the chip's connections to the signal.
        disconnect(thumbnails, &ChipThumbnails::ready, this, nullptr);
        // If there is still no thumbnail, a null image is stored, which ends the waiting.
        m_thumbnail = thumbnails->thumbnail(id).value_or(QImage());
        update();
    });
    thumbnails->request(m_attachment);
}

void AttachmentChip::setGlancePalette(const GlancePalette& palette)
{
    m_palette = palette;
    // The cast holds because the constructor puts a ChipRemoveButton into m_remove.
    static_cast<ChipRemoveButton*>(m_remove)->setColour(m_palette.secondaryText());
    update();
}

QString AttachmentChip::shownTitle() const
{
    // Cutting in the middle keeps the start of a long file name and its extension readable.
    return QFontMetrics(glanceSansFont(12)).elidedText(title(), Qt::ElideMiddle, maximumTitleWidth);
}

int AttachmentChip::titleWidth() const
{
    // Measures the shortened text, so a short name gives a narrow chip and a long one stops at
    // maximumTitleWidth.
    return std::min(maximumTitleWidth, QFontMetrics(glanceSansFont(12)).horizontalAdvance(shownTitle()));
}

QString AttachmentChip::symbol() const
{
    return m_attachment.kind == CaptureAttachment::Kind::audio ? QStringLiteral("waveform") : QStringLiteral("doc");
}

QColor AttachmentChip::symbolColor() const
{
    return m_attachment.kind == CaptureAttachment::Kind::audio ? m_palette.accent() : m_palette.secondaryText();
}

QSize AttachmentChip::sizeHint() const
{
    const int line = QFontMetrics(glanceSansFont(12)).height();
    const int content = std::max({visualSize, line, removeSize});
    // The width adds up the parts in the order in which visualRect, titleRect and resizeEvent
    // place them; a change to one must be made in all. The height follows the tallest of the three
    // parts.
    return {horizontalPadding + visualSize + spacing + titleWidth() + spacing + removeSize + horizontalPadding,
            verticalPadding + content + verticalPadding};
}

QRect AttachmentChip::visualRect() const
{
    // Integer division puts an odd spare pixel below: with 9 to spare, 4 lie above and 5 below.
    return {horizontalPadding, (height() - visualSize) / 2, visualSize, visualSize};
}

QRect AttachmentChip::titleRect() const
{
    const int line = QFontMetrics(glanceSansFont(12)).height();
    return {horizontalPadding + visualSize + spacing, (height() - line) / 2, titleWidth(), line};
}

void AttachmentChip::resizeEvent(QResizeEvent*)
{
    // Measured from the right edge, so the button stays there whatever width the chip is given.
    m_remove->move(width() - horizontalPadding - removeSize, (height() - removeSize) / 2);
}

void AttachmentChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The card, then its outline stroked inside the edge.
    const QPainterPath box = GlanceShape::roundedRect(cornerRadius).path(QRectF(rect()));
    painter.fillPath(box, m_palette.card());
    painter.setPen(QPen(m_palette.hairline(), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide reaches 0.5 to each side of its path. Insetting the path by 0.5 keeps the line
    // within the widget, and the radius shrinks by the same amount so that the corners stay
    // concentric.
    painter.drawPath(GlanceShape::roundedRect(cornerRadius - 0.5).path(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));

    const QRectF visual(visualRect());
    if (showsThumbnail() || isThumbnailPending()) {
        // The rounded clip must end with the thumbnail, or the title drawn below would be clipped
        // away.
        painter.save();
        painter.setClipPath(GlanceShape::roundedRect(thumbnailCornerRadius).path(visual));
        if (showsThumbnail())
            painter.drawImage(visual, *m_thumbnail);
        else
            painter.fillRect(visual, m_palette.hoverFill());
        painter.restore();
    } else {
        // A 12-point symbol centred in the 22-point frame.
        const QRectF glyph(visual.center() - QPointF(6, 6), QSizeF(12, 12));
        GlanceIcons::paint(painter, glyph, symbol(), symbolColor());
    }

    // The same font that titleWidth and titleRect measure with; another one would no longer fit
    // the rectangle.
    painter.setFont(glanceSansFont(12));
    painter.setPen(m_palette.primaryText());
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
}
