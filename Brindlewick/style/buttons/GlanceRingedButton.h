#pragma once

#include "Brindlewick/style/buttons/GlanceShape.h"

#include <QAbstractButton>

// The base of every button of the native views: a QAbstractButton that paints
// itself, tracks the pointer (hovering) and shows a focus ring while, and
// only while, it holds keyboard focus (reached by Tab or Backtab; never after
// a click). The ring is the control's shape grown by 3 px, stroked 2 px wide
// inside that outline, so it covers the band 1 to 3 px outside the control;
// the widget reserves that 3 px margin around the control on every side, and
// the control itself is controlRect(). The ring is not dimmed with the
// control and takes no clicks. Subclasses paint the control and name the
// ring's shape and colour. A button whose title may be cut (minimumControlSize
// narrower than controlSize) gives way in a tight row down to that minimum,
// never grows past its natural width, and while cut shows its whole title
// as its tooltip.
class GlanceRingedButton : public QAbstractButton {
    Q_OBJECT
public:
    // Room the ring needs outside the control, on every side.
    static constexpr int ringMargin = 3;
    static constexpr qreal ringWidth = 2;

    explicit GlanceRingedButton(QWidget* parent = nullptr);

    // The control's area inside the ring margin.
    QRectF controlRect() const;
    bool isHovering() const { return m_hovering; }
    // Whether the focus ring is showing now.
    bool showsFocusRing() const;
    // Takes the hover state from where the pointer is now, for a control
    // that appeared under a pointer that has not moved since.
    void followPointer();

    virtual GlanceShape ringShape() const = 0;
    virtual QColor ringColor() const = 0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the control is narrower than its natural width now.
    bool isCut() const;

protected:
    // The control's own size, without the ring margin.
    virtual QSizeF controlSize() const = 0;
    // The narrowest the control may become; its natural size by default.
    virtual QSizeF minimumControlSize() const { return controlSize(); }
    // Paints the control into `control`; the painter is antialiased and
    // carries no opacity yet.
    virtual void paintControl(QPainter& painter, const QRectF& control) = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
    bool m_keyboardFocus = false;
};
