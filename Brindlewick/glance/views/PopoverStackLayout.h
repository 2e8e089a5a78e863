#pragma once

#include <QLayout>
#include <QList>

// Lays out the glance: the scrolling content on top and, when present, the
// footer pinned below it. The height is the content's natural height plus
// the footer's, at most `maxHeight`; when the content is taller it gets what
// the footer leaves and scrolls. Items past the second are ignored.
class PopoverStackLayout : public QLayout {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 360;

    explicit PopoverStackLayout(int maxHeight, QWidget* parent = nullptr);
    ~PopoverStackLayout() override;

    // The rule itself: min(max(maxHeight − footer, 0), content) + footer.
    static int height(int maxHeight, int content, int footer);

    int maxHeight() const { return m_maxHeight; }
    void setMaxHeight(int maxHeight);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    static int naturalHeight(QLayoutItem* item, int width);

    int m_maxHeight;
    QList<QLayoutItem*> m_items;
};
