#pragma once

#include <QDBusConnection>
#include <QObject>

namespace host {

class WidgetTimelines;

// Serves "com.brindlewick.WidgetHost" at "/com/brindlewick/WidgetHost" on a
// bus (the session bus in use, a private one in tests). The application's
// reload request lands in the timelines' coalesced reload.
class WidgetHostService : public QObject {
    Q_OBJECT
public:
    WidgetHostService(WidgetTimelines* timelines, QDBusConnection bus = QDBusConnection::sessionBus(),
                      QObject* parent = nullptr);
    ~WidgetHostService() override;

    // False when the name is taken (another host runs) or there is no bus.
    bool registerOnBus();

public Q_SLOTS:
    void ReloadAllTimelines();

private:
    WidgetTimelines* m_timelines;
    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace host
