#pragma once

#include "platform/WidgetPlugin.h"

#include <QPluginLoader>
#include <QString>

namespace host {

// Loads the widget plug-in and hands out its bundle. The plug-in stays
// loaded for the life of the loader.
class WidgetBundleLoader {
public:
    // $BW_WIDGETS_PLUGIN when set, else the plug-in beside this program.
    static QString defaultPluginPath();

    // False, with a reason in errorString(), when the file is no plug-in of
    // ours.
    bool load(const QString& path);
    platform::WidgetBundleInterface* bundle() const { return m_bundle; }
    QString pluginFolder() const;
    QString errorString() const { return m_error; }

private:
    QPluginLoader m_loader;
    platform::WidgetBundleInterface* m_bundle = nullptr;
    QString m_error;
};

} // namespace host
