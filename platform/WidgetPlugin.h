#pragma once

// The contract between the widget host and the widget plug-in. The host
// loads the plug-in with QPluginLoader and knows it only through these types;
// it never links the plug-in nor the snapshot types behind the entries.

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QPainter;

namespace platform {

enum class WidgetFamily { small, large };
enum class WidgetScheme { light, dark };

// One widget the bundle offers.
struct WidgetKind {
    QString kind;
    QString displayName;
    QString description;
    WidgetFamily family = WidgetFamily::small;
};

// One timeline entry. The host reads only its date; views read the rest.
class WidgetEntry {
public:
    virtual ~WidgetEntry() = default;
    virtual QDateTime date() const = 0;
};
using WidgetEntryPtr = std::shared_ptr<const WidgetEntry>;

// Entries in ascending date order and when to ask for the next timeline.
struct WidgetTimeline {
    QList<WidgetEntryPtr> entries;
    QDateTime reloadAfter;
};

// Gives the entries of one kind. Each call reads the day afresh.
class WidgetProvider {
public:
    virtual ~WidgetProvider() = default;
    virtual WidgetEntryPtr placeholder() const = 0;
    virtual WidgetEntryPtr snapshot(bool isPreview) const = 0;
    virtual WidgetTimeline timeline() const = 0;
};

// An intent a button runs: its name and its one parameter.
struct WidgetIntent {
    QString name;
    QVariant parameter;
    bool operator==(const WidgetIntent&) const = default;
};

// A part of the widget that runs an intent when clicked. A region without
// an intent (an empty name) runs nothing: it only names a part of the
// drawing, and a click on it counts as a click on the widget.
struct WidgetHitRegion {
    QRectF rect;
    WidgetIntent intent;
    // What assistive technology calls the part; empty when it has no name.
    QString accessibleName = {};
};

// What the host does once an intent finished: open a URL, or nothing.
struct WidgetIntentResult {
    std::optional<QUrl> openURL;
};

// Draws one kind of widget for an entry.
class WidgetView {
public:
    virtual ~WidgetView() = default;
    virtual void paint(QPainter& painter, const QRectF& bounds, const WidgetEntry& entry,
                       WidgetScheme scheme) const = 0;
    // Opened when a click hits no region.
    virtual QUrl widgetURL(const WidgetEntry& entry) const = 0;
    virtual QList<WidgetHitRegion> hitRegions(const QRectF& bounds, const WidgetEntry& entry) const = 0;
};

// How the bundle's widgets look, so that the host's own surfaces (the
// gallery) match them.
struct WidgetStyle {
    QColor background;
    QColor text; // names
    QColor secondaryText; // descriptions
    QColor buttonFill; // the capsule of a button
    QColor buttonText;
    QFont title;
    QFont body;
    QFont button;
};

// What the host offers the plug-in.
class WidgetHostServices {
public:
    virtual ~WidgetHostServices() = default;
    virtual void reloadAllTimelines() = 0;
};

// The plug-in's root object.
class WidgetBundleInterface {
public:
    virtual ~WidgetBundleInterface() = default;
    // Called once before anything else, with the folder that holds the
    // plug-in file (its resources lie beside it). The host outlives the bundle.
    virtual void start(WidgetHostServices* host, const QString& pluginFolder) = 0;
    virtual QList<WidgetKind> kinds() const = 0;
    virtual WidgetStyle style(WidgetScheme scheme) const = 0;
    // Nothing for a kind the bundle does not offer.
    virtual std::shared_ptr<WidgetProvider> provider(const QString& kind) const = 0;
    virtual std::shared_ptr<WidgetView> view(const QString& kind) const = 0;
    // An entry at `date` of the day in `snapshotFile` (the empty day when it
    // cannot be read), for rendering a given moment.
    virtual WidgetEntryPtr entryAt(const QDateTime& date, const QString& snapshotFile) const = 0;
    // Never throws; an intent the bundle does not know does nothing.
    virtual QCoro::Task<WidgetIntentResult> runIntent(WidgetIntent intent) = 0;
};

} // namespace platform

#define BWWidgetBundleInterface_iid "com.brindlewick.WidgetBundle/3"
Q_DECLARE_INTERFACE(platform::WidgetBundleInterface, BWWidgetBundleInterface_iid)
