/*
 * Wraps items of differing widths into rows and gives each its frame. The three static functions
 * do the arithmetic on plain sizes; the layout's overrides measure the items afresh and pass the
 * sizes to them. Size hint, height for width and the final frames all rest on the same row
 * breaking, so a height asked for at some width matches the rows later laid out at it.
 */
#include "Brindlewick/capture/views/ChipFlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <limits>

QList<ChipFlowLayout::Row> ChipFlowLayout::rows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing)
{
    QList<Row> result;
    Row open;
    for (int i = 0; i < sizes.size(); ++i) {
        const qreal w = sizes[i].width();
        const qreal h = sizes[i].height();
        // Written as "greater than", so a NaN on either side counts as fitting.
        if (!open.indices.isEmpty() && open.width + spacing + w > maxWidth) {
            result.append(open);
            // The new row starts with its width only; the lines after the branch add the index and
            // height. With widths 100, 80 and 60, spacing 8 and a maximum of 190, the first two
            // make 188 and the third, at 256, lands here.
            open = Row{{}, w, 0};
        } else {
            open.width = open.indices.isEmpty() ? w : open.width + spacing + w;
        }
        open.indices.append(i);
        open.height = std::max(open.height, h);
    }
    if (!open.indices.isEmpty())
        result.append(open);
    return result;
}

QSizeF ChipFlowLayout::sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth, qreal spacing)
{
    // Without a proposed width the limit is infinite, so no finite width breaks the row.
    const QList<Row> all = rows(sizes, proposedWidth.value_or(std::numeric_limits<qreal>::infinity()), spacing);
    qreal widest = 0;
    qreal height = 0;
    for (const Row& row : all) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    if (!all.isEmpty())
        height += spacing * qreal(all.size() - 1);
    return {proposedWidth.value_or(widest), height};
}

QList<QRectF> ChipFlowLayout::placements(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing)
{
    QList<QRectF> frames(sizes.size());
    qreal y = bounds.top();
    for (const Row& row : rows(sizes, bounds.width(), spacing)) {
        qreal x = bounds.left();
        for (int index : row.indices) {
            const QSizeF size = sizes[index];
            // Frames go in by item index, so the result keeps the order of `sizes`. An item 20
            // high in a row 30 high starts 5 below the row's top.
            frames[index] =
                QRectF(x, y + (row.height - size.height()) / 2, std::min(bounds.width(), size.width()), size.height());
            x += size.width() + spacing;
        }
        y += row.height + spacing;
    }
    return frames;
}

ChipFlowLayout::ChipFlowLayout(qreal spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlowLayout::~ChipFlowLayout()
{
    qDeleteAll(m_items);
}

void ChipFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int ChipFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* ChipFlowLayout::itemAt(int index) const
{
    // An index outside the list gives null, which tells Qt's walk over a layout where to stop.
    return m_items.value(index);
}

QLayoutItem* ChipFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The caller owns the item from here on; the destructor deletes those still in the list.
    return m_items.takeAt(index);
}

QList<QSizeF> ChipFlowLayout::itemSizes() const
{
    // Every item is measured again at its ideal size.
    QList<QSizeF> sizes;
    for (QLayoutItem* item : m_items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

QSize ChipFlowLayout::sizeHint() const
{
    return sizeThatFits(itemSizes(), std::nullopt, m_spacing).toSize();
}

QSize ChipFlowLayout::minimumSize() const
{
    return {0, 0};
}

bool ChipFlowLayout::hasHeightForWidth() const
{
    return true;
}

int ChipFlowLayout::heightForWidth(int width) const
{
    // Rounded up, so a fractional height does not cut the last row.
    return qCeil(sizeThatFits(itemSizes(), qreal(width), m_spacing).height());
}

void ChipFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QSizeF> sizes = itemSizes();
    const QList<QRectF> frames = placements(sizes, QRectF(rect), m_spacing);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(frames[i].toAlignedRect());
}

Qt::Orientations ChipFlowLayout::expandingDirections() const
{
    return {};
}
