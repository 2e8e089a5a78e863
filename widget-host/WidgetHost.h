#pragma once

#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/WidgetPlugin.h"
#include "widget-host/Placements.h"
#include "widget-host/UrlOpener.h"
#include "widget-host/WidgetTimelines.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <memory>
#include <optional>

namespace host {

class WidgetWindow;

// Hosts the bundle's widgets on the desktop: one window per placed widget,
// the timelines behind them, clicks turned into intents or deep links, and
// reloads on request, on wake and on a time-zone change. The widgets take the
// desktop's colour scheme and are repainted when it changes.
class WidgetHost : public QObject, public platform::WidgetHostServices {
    Q_OBJECT
public:
    struct Parts {
        std::shared_ptr<platform::Clock> clock = platform::Clock::system();
        std::shared_ptr<UrlOpener> urlOpener = UrlOpener::desktop();
        QString placementsPath = Placements::defaultPath();
        // The bus of the desktop portal whose colour scheme the widgets follow.
        QDBusConnection desktopBus = QDBusConnection::sessionBus();
    };

    WidgetHost(platform::WidgetBundleInterface* bundle, Parts parts, QObject* parent = nullptr);
    ~WidgetHost() override;

    platform::WidgetBundleInterface* bundle() const { return m_bundle; }
    WidgetTimelines& timelines() { return m_timelines; }
    std::optional<platform::WidgetKind> kind(const QString& kind) const;

    // Reloads every timeline when the machine wakes or the system time zone
    // changes, as announced on `systemBus`.
    void observeSystem(QDBusConnection systemBus);

    // Shows the widgets of the placement file.
    void showPlacedWidgets();
    // Whether the gallery opens by itself at this start: only at the very
    // first one, when no placement was ever written; the empty placement
    // list is written then, so that later starts with no widget placed
    // leave the gallery closed (it is one --gallery away).
    bool opensGalleryAtStart();
    // Places a widget of `kind` at `position` and remembers it.
    WidgetWindow* place(const QString& kind, QPoint position);
    // Places a widget of `kind` in the first free cell of the grid of
    // `screen` (the primary screen when none); when all are taken, in a
    // cascade from the widget placed last (see ScreenGrid::cascadedPlace).
    WidgetWindow* add(const QString& kind, QScreen* screen = nullptr);
    // Closes the window, which removes the widget (see windowClosed).
    void remove(WidgetWindow* window);
    // A widget window closed, by "Remove Widget" or by the window manager:
    // the widget is gone from the placement file and its timeline is no
    // longer followed. Windows closed by the application quitting, or by
    // the session ending, remove nothing.
    void windowClosed(WidgetWindow* window);
    // Writes where each window is now.
    void savePlacements() const;
    QList<WidgetWindow*> windows() const;

    // A click at `point` of a widget of `kind` sized `size`: the intent of the
    // hit region under it, else the widget's URL.
    void click(const QString& kind, QPointF point, QSizeF size);
    // Opens `url` when it is a widget link; refuses anything else.
    bool openWidgetURL(const QUrl& url);

    // The desktop's colour scheme: dark when the desktop prefers dark.
    platform::WidgetScheme scheme() const;

    // WidgetHostServices
    void reloadAllTimelines() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void intentFinished(const platform::WidgetIntent& intent);

private:
    void followKinds();
    QCoro::Task<> runIntent(platform::WidgetIntent intent);

    platform::WidgetBundleInterface* m_bundle;
    Parts m_parts;
    WidgetTimelines m_timelines;
    Placements m_placements;
    platform::DesktopSettings m_desktop;
    QList<QPointer<WidgetWindow>> m_windows;
    // The application is quitting (quit(), or the session manager's "die"):
    // the windows it closes now are no removals.
    bool m_quitting = false;
};

} // namespace host
