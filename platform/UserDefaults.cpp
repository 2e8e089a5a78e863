/*
 * Wraps one INI file of settings: a write is synced first and then announced through a single
 * signal that carries the key. Observers share that signal and filter it by key, so a handler that
 * reads back its key finds the new state.
 */
#include "platform/UserDefaults.h"

#include <QStandardPaths>

namespace platform {

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                 + QStringLiteral("/Brindlewick/Brindlewick.conf"));
    return defaults;
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

QVariant UserDefaults::value(const QString& key) const
{
    return m_settings->value(key);
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant stored = m_settings->value(key);
    // A missing key gives an invalid variant. INI text with unquoted commas is read as a list,
    // which is not text either.
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings->contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
    // Emitted even when the value is the same as before.
    Q_EMIT changed(key);
}

// QSettings drops the keys below this one too: removing "a" also deletes "a/b", while the signal
// names "a".
void UserDefaults::remove(const QString& key)
{
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

QMetaObject::Connection UserDefaults::observe(const QString& key, const QObject* context, std::function<void()> handler)
{
    return connect(this, &UserDefaults::changed, context, [key, handler = std::move(handler)](const QString& changed) {
        if (changed == key)
            handler();
    });
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

} // namespace platform
