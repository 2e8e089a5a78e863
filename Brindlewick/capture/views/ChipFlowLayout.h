#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Places its items left to right and wraps them into as many rows as the
// width needs; `spacing` lies both between neighbours in a row and between
// rows. Rows are recomputed on every call (no cache): the capture card never
// holds more than ten chips.
class ChipFlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Row {
        QList<int> indices; // positions in the item list, ascending
        qreal width = 0; // item widths plus the spacings between them
        qreal height = 0; // the tallest item of the row
        bool operator==(const Row&) const = default;
    };

    // Greedy row breaking. An item that would carry a non-empty row past
    // `maxWidth` opens a new row; a sum equal to it still fits, and the first
    // item of a row is always placed, however wide.
    static QList<Row> rows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing);
    // The size the items need: the proposed width when there is one (else
    // the widest row, every item then sitting in one row) by the row heights
    // plus the spacings between rows.
    static QSizeF sizeThatFits(const QList<QSizeF>& sizes, std::optional<qreal> proposedWidth, qreal spacing);
    // Each item's frame in `bounds`: rows from the top, items from the left,
    // centred vertically in their row and never wider than the bounds.
    static QList<QRectF> placements(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing);

    explicit ChipFlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~ChipFlowLayout() override;

    qreal chipSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
};
