#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The user's choices, kept in $XDG_CONFIG_HOME/Brindlewick/Brindlewick.conf,
// with a change signal per key.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The process's defaults, created on first use.
    static UserDefaults& standard();

    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);

    QVariant value(const QString& key) const;
    // The value when it is stored as text; nothing for a missing key.
    std::optional<QString> string(const QString& key) const;
    bool contains(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Calls handler after each change of `key` while `context` lives.
    QMetaObject::Connection observe(const QString& key, const QObject* context, std::function<void()> handler);

    QString filePath() const;

Q_SIGNALS:
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
