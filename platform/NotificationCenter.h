#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace platform {

// The in-app notification centre: named notifications with one object,
// delivered to observers on the thread of their context object (the main
// thread for every observer in the application).
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& defaultCenter();

    void post(const QString& name, const QVariant& object = {});

    // Calls handler for each post of `name` until `context` is destroyed or
    // the returned connection is disconnected.
    QMetaObject::Connection observe(const QString& name, const QObject* context,
                                    std::function<void(const QVariant& object)> handler);

Q_SIGNALS:
    void posted(const QString& name, const QVariant& object);
};

} // namespace platform
