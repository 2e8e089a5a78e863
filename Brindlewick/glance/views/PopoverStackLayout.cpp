/*
 * Stacks two items, the first above and the second at its natural height below. heightForWidth and
 * setGeometry measure the footer the same way, so the height asked for matches the places given
 * out.
 */
#include "Brindlewick/glance/views/PopoverStackLayout.h"

#include <algorithm>

PopoverStackLayout::PopoverStackLayout(int maxHeight, QWidget* parent)
    : QLayout(parent)
    , m_maxHeight(maxHeight)
{
    setContentsMargins(0, 0, 0, 0);
    // The parent widget is held at sizeHint, so a new natural height resizes it.
    setSizeConstraint(QLayout::SetFixedSize);
}

// The layout owns its items, and takeAt hands each one over for deletion.
PopoverStackLayout::~PopoverStackLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void PopoverStackLayout::setMaxHeight(int maxHeight)
{
    if (maxHeight == m_maxHeight)
        return;
    m_maxHeight = maxHeight;
    invalidate();
}

int PopoverStackLayout::height(int maxHeight, int content, int footer)
{
    // With a maximum of 600 and a footer of 80, content of 700 gives 600 and content of 300 gives
    // 380. A footer taller than the maximum is still kept whole.
    return std::min(std::max(maxHeight - footer, 0), content) + footer;
}

void PopoverStackLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* PopoverStackLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* PopoverStackLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int PopoverStackLayout::naturalHeight(QLayoutItem* item, int width)
{
    // The item of a hidden widget counts as empty, so a hidden footer takes no room.
    if (!item || item->isEmpty())
        return 0;
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

int PopoverStackLayout::heightForWidth(int width) const
{
    const int footer = m_items.size() >= 2 ? naturalHeight(m_items[1], width) : 0;
    const int content = naturalHeight(itemAt(0), width);
    return height(m_maxHeight, content, footer);
}

QSize PopoverStackLayout::sizeHint() const
{
    return {defaultWidth, heightForWidth(defaultWidth)};
}

void PopoverStackLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int footer = m_items.size() >= 2 ? naturalHeight(m_items[1], rect.width()) : 0;
    const int room = std::max(rect.height() - footer, 0);
    if (QLayoutItem* content = itemAt(0))
        content->setGeometry(QRect(rect.left(), rect.top(), rect.width(), room));
    if (m_items.size() >= 2)
        m_items[1]->setGeometry(QRect(rect.left(), rect.top() + room, rect.width(), footer));
}
