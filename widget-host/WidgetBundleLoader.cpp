/*
 * Finds, loads and checks the plug-in, keeping either its bundle or the reason for failure. load()
 * must succeed before bundle() is of use.
 */
#include "widget-host/WidgetBundleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace host {

QString WidgetBundleLoader::defaultPluginPath()
{
    const QString override = qEnvironmentVariable("BW_WIDGETS_PLUGIN");
    if (!override.isEmpty())
        return override;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libBrindlewickWidgets.so"));
}

bool WidgetBundleLoader::load(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("there is no plug-in file at %1").arg(path);
        return false;
    }
    m_loader.setFileName(path);
    // Loads the library and creates its root object, which belongs to the plug-in; m_bundle only
    // points to it.
    QObject* root = m_loader.instance();
    if (!root) {
        m_error = m_loader.errorString();
        return false;
    }
    // Null when the plug-in loads but its root object does not implement the interface.
    m_bundle = qobject_cast<platform::WidgetBundleInterface*>(root);
    if (!m_bundle) {
        m_error = QStringLiteral("%1 is not a widget bundle").arg(path);
        return false;
    }
    return true;
}

QString WidgetBundleLoader::pluginFolder() const
{
    return QFileInfo(m_loader.fileName()).absolutePath();
}

} // namespace host
