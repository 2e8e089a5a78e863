#pragma once

#include <QDBusConnection>
#include <QString>
#include <memory>

namespace platform {

// Asks the widget host to reload the timelines of every widget, for example
// after a new snapshot was written.
//
// The widget host is a program of ours on the session bus; it serves the
// interface of platform/dbus/com.brindlewick.WidgetHost.xml (generated
// proxy `WidgetHostInterface`, adaptor `WidgetHostAdaptor`) at `hostPath`
// under the name `hostService`. The call never starts the host, never waits
// for it and ignores every failure: without a running host there is nothing
// to reload.
class WidgetCenter {
public:
    static inline const QString hostService = QStringLiteral("com.brindlewick.WidgetHost");
    static inline const QString hostPath = QStringLiteral("/com/brindlewick/WidgetHost");

    // Calls on `bus`; tests pass a connection to a private bus.
    explicit WidgetCenter(QDBusConnection bus = QDBusConnection::sessionBus());
    virtual ~WidgetCenter() = default;

    // The one of the application, on the session bus.
    static std::shared_ptr<WidgetCenter> shared();

    // Tests override it to count reloads.
    virtual void reloadAllTimelines();

private:
    QDBusConnection m_bus;
};

} // namespace platform
