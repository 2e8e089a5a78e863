#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

// The rounded card every glance card sits on: radius 14, a fill, and
// optionally a 1 px border drawn inside the outline. Its layout keeps the
// 16 px padding.
class CardSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal radius = 14;
    static constexpr int padding = 16;

    explicit CardSurface(QWidget* parent = nullptr);

    void setSurface(const QColor& fill, std::optional<QColor> border);
    QColor fill() const { return m_fill; }
    std::optional<QColor> border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    std::optional<QColor> m_border;
};
