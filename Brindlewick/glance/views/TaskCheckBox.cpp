/*
 * Draws a round check box and presents it to assistive technology. A click does not change its
 * state here: a new state comes with a new box, which is told the old one so it can fade from
 * there. m_done is set at construction and is what assistive technology reads, while m_doneness
 * only drives the painting and lags behind it during a fade.
 */
#include "Brindlewick/glance/views/TaskCheckBox.h"

#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// What assistive technology hears of a task's check box.
class TaskCheckBoxAccessible : public QAccessibleWidget {
public:
    explicit TaskCheckBoxAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so that focus and being disabled are still reported.
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = box()->isDone();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return box()->isDone() ? QCoreApplication::translate("TaskCheckBox", "Done")
                                   : QCoreApplication::translate("TaskCheckBox", "Not done");
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }

    void doAction(const QString& name) override
    {
        // Both actions go through click(), so they reach the same handlers as a mouse click.
        if (name == toggleAction() || name == pressAction())
            box()->click();
    }

private:
    // The cast holds because the factory makes this object only for the class name TaskCheckBox.
    TaskCheckBox* box() const { return static_cast<TaskCheckBox*>(widget()); }
};

// Qt asks with a class name and an object; null leaves other classes to other factories.
QAccessibleInterface* accessibleTaskCheckBox(const QString& className, QObject* object)
{
    if (className == QLatin1String("TaskCheckBox") && object && object->isWidgetType())
        return new TaskCheckBoxAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

TaskCheckBox::TaskCheckBox(bool done, std::optional<bool> wasDone, const GlancePalette& palette, QWidget* parent)
    : GlanceRingButton(GlanceShape::circle(), palette, QSizeF(side, side), parent)
    , m_done(done)
    , m_doneness(done ? 1 : 0)
    , m_colours(palette)
{
    // The initialiser of a function's static runs once, so the first box installs the factory for
    // all later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleTaskCheckBox);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setLabelPainter([this](QPainter& painter, const QRectF& box) { paintLayers(painter, box); });
    // No fade without an earlier state or when it is the same: the box then shows its final look
    // at once.
    if (wasDone && *wasDone != done) {
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(fadeMilliseconds);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        m_fade->setStartValue(done ? 0.0 : 1.0);
        m_fade->setEndValue(done ? 1.0 : 0.0);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_doneness = value.toReal();
            update();
        });
        // Starts from the old look, so a box that has just become done is first seen at 0 and then
        // rises to 1.
        m_doneness = done ? 0 : 1;
        m_fade->start();
    }
}

void TaskCheckBox::paintLayers(QPainter& painter, const QRectF& box) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The layers scale the opacity the painter came with, and it is put back at the end. At a
    // doneness of 0.25 the outline has 0.75 of it and the disc 0.25.
    const qreal opacity = painter.opacity();
    if (m_doneness < 1) {
        painter.setOpacity(opacity * (1 - m_doneness));
        painter.setPen(QPen(m_colours.outlineStroke(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half of the 1.5 px pen, so the stroke stays inside the box.
        painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    if (m_doneness > 0) {
        painter.setOpacity(opacity * m_doneness);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colours.accent());
        painter.drawEllipse(box);
        // A 10 px square around the centre: in a 22 px box it runs from 6 to 16.
        const QRectF mark(box.center() - QPointF(5, 5), QSizeF(10, 10));
        GlanceIcons::paint(painter, mark, QStringLiteral("checkmark"), m_colours.onAccent(), QFont::Bold);
    }
    painter.setOpacity(opacity);
}
