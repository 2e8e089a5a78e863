#pragma once

#include <QObject>

namespace platform {

// Tells when the application becomes the active one (one of its windows got
// the focus after none had it). Follows the QGuiApplication of the process;
// in a process without one it never fires by itself. Lives on the main thread.
class ActivationObserver : public QObject {
    Q_OBJECT
public:
    explicit ActivationObserver(QObject* parent = nullptr);

Q_SIGNALS:
    void becameActive();

public Q_SLOTS:
    // Where the application's state changes arrive.
    void applicationStateChanged(Qt::ApplicationState state);
};

} // namespace platform
