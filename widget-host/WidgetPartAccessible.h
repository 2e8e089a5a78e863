#pragma once

#include <QAccessibleObject>

namespace host {

class WidgetPart;

// A widget's named part for assistive technology: a button that can be
// pressed, or a label, placed where the view draws it.
class WidgetPartAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit WidgetPartAccessible(WidgetPart* part);

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface: "press" on buttons.
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    WidgetPart* part() const;
};

} // namespace host
