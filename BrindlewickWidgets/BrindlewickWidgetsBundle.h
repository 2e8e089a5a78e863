#pragma once

#include "platform/WidgetPlugin.h"

#include <QObject>

namespace widgets {

// The plug-in's root: the five widgets, their provider and views, and the
// intents their buttons run.
class BrindlewickWidgetsBundle : public QObject, public platform::WidgetBundleInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.brindlewick.WidgetBundle/3")
    Q_INTERFACES(platform::WidgetBundleInterface)
public:
    // Fonts ship in this folder beside the plug-in file.
    static inline const QString fontsFolderName = QStringLiteral("BrindlewickWidgets-fonts");

    void start(platform::WidgetHostServices* host, const QString& pluginFolder) override;
    QList<platform::WidgetKind> kinds() const override;
    // The day widgets' card, ink and faces.
    platform::WidgetStyle style(platform::WidgetScheme scheme) const override;
    std::shared_ptr<platform::WidgetProvider> provider(const QString& kind) const override;
    std::shared_ptr<platform::WidgetView> view(const QString& kind) const override;
    platform::WidgetEntryPtr entryAt(const QDateTime& date, const QString& snapshotFile) const override;
    QCoro::Task<platform::WidgetIntentResult> runIntent(platform::WidgetIntent intent) override;

private:
    bool offers(const QString& kind) const;
    platform::WidgetHostServices* m_host = nullptr;
};

} // namespace widgets
