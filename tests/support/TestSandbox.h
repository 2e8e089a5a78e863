#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

// Points HOME and the XDG folders at a fresh temporary folder for the life
// of the object, so that a test never touches the user's own files. Create it
// before anything asks for a standard path.
class TestSandbox {
public:
    TestSandbox()
    {
        const QString root = m_dir.path();
        set("HOME", root);
        set("XDG_CONFIG_HOME", root + QStringLiteral("/.config"));
        set("XDG_DATA_HOME", root + QStringLiteral("/.local/share"));
        set("XDG_CACHE_HOME", root + QStringLiteral("/.cache"));
        QDir().mkpath(root + QStringLiteral("/.config"));
        QDir().mkpath(root + QStringLiteral("/.local/share"));
    }

    QString path() const { return m_dir.path(); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/.local/share"); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/.config"); }

private:
    static void set(const char* name, const QString& value) { qputenv(name, value.toLocal8Bit()); }
    QTemporaryDir m_dir;
};
