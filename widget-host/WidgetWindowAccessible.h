#pragma once

#include <QAccessibleWidget>

namespace host {

class WidgetWindow;

// A placed widget for assistive technology: its window, named after the
// widget, with the widget's named parts as children.
class WidgetWindowAccessible : public QAccessibleWidget {
public:
    explicit WidgetWindowAccessible(WidgetWindow* window);

    // Makes Qt's accessibility build these interfaces for widget windows and
    // their parts. Once per process; later calls do nothing.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    WidgetWindow* widgetWindow() const;
};

} // namespace host
