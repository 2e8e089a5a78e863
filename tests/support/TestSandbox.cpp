/*
 * Points the process's home and XDG variables into the object's temporary folder, then creates the
 * config and data folders; the cache folder is named but not created.
 */
#include "support/TestSandbox.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

namespace {
void setVariable(const char* name, const QString& value)
{
    qputenv(name, value.toLocal8Bit());
}
} // namespace

TestSandbox::TestSandbox()
{
    const QString root = m_dir.path();
    setVariable("HOME", root);
    setVariable("XDG_CONFIG_HOME", configHome());
    setVariable("XDG_DATA_HOME", dataHome());
    setVariable("XDG_CACHE_HOME", root + QStringLiteral("/.cache"));
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
}
