#pragma once

#include "platform/WidgetPlugin.h"

#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>

namespace host {

class WidgetHost;
class WidgetPart;

// One placed widget: a frameless window kept below other windows and off the
// task bar, drawn by the bundle's view from the entry in force. A click runs
// the host's click rule; a drag moves the widget; the context menu adds and
// removes widgets. "Remove Widget" and the window manager's close of the
// window remove the widget; the application quitting or the session ending
// closes the window and keeps the widget. It is deleted once closed.
class WidgetWindow : public QWidget {
    Q_OBJECT
public:
    WidgetWindow(WidgetHost* host, platform::WidgetKind kind, std::shared_ptr<platform::WidgetView> view);

    QString kind() const { return m_kind.kind; }

    // A click at `point` of the window: the host's click rule.
    void click(QPointF point);

    // The widget's named parts for the entry in force, in the view's order.
    QList<WidgetPart*> parts() const { return m_parts; }
    // Asks the view for the parts again; call when the entry changes.
    void refreshParts();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    WidgetHost* m_host;
    platform::WidgetKind m_kind;
    std::shared_ptr<platform::WidgetView> m_view;
    std::optional<QPoint> m_pressedAt;
    bool m_dragging = false;
    QList<WidgetPart*> m_parts;
};

} // namespace host
