#pragma once

#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWSessionStore.h"
#include "Brindlewick/store/BWSnapshot.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcWidgetIntent)

namespace widgets {

// The deep links the widgets open in the main application.
namespace WidgetLink {
enum class CaptureMode { voice, note, link, file };

QUrl app(); // "brindlewick://"
QUrl tasks(); // "brindlewick://tasks"
QUrl inbox(); // "brindlewick://inbox"
QUrl capture(CaptureMode mode); // "brindlewick://capture/new?mode=<mode>"

QString rawValue(CaptureMode mode);
// Exactly "voice", "note", "link" or "file"; nothing otherwise.
std::optional<CaptureMode> captureMode(const QString& rawValue);
QList<CaptureMode> allCaptureModes();

inline const QString scheme = QStringLiteral("brindlewick");
} // namespace WidgetLink

// The stored session the widgets may tick tasks with. Read from the secret
// store on every call: the host lives long, and a session kept in memory
// would go stale when the application renews it or signs out. Nothing when no
// access group is configured, no session is stored or no secret store runs.
std::shared_ptr<BWSessionStore> widgetSessionStore();

// The widgets' REST client, which never renews a token; nothing when
// ticking is off (see widgetSessionStore).
std::shared_ptr<BrindlewickAPI> makeDataSource();
// Whether makeDataSource would give a client, without building one.
bool canMakeDataSource();

// The day in the snapshot file; nothing when it is missing or unreadable.
std::optional<BWSnapshot> readSnapshotFile();

// What the intents reach outside themselves; tests replace each part.
struct IntentEnvironment {
    std::function<std::shared_ptr<BrindlewickAPI>()> makeDataSource = [] { return widgets::makeDataSource(); };
    std::function<void()> reloadAllTimelines = [] {};
};

// "Complete Task": ticks or unticks one task in the snapshot file at once,
// sends the change, and puts the task back when the service refuses. Runs on
// one task reach the service one after another: a tick made while an earlier
// one is on its way waits for it, and only the state the user chose last is
// sent, so the service always ends where the user left the task.
class ToggleTaskIntent {
public:
    static inline const QString name = QStringLiteral("ToggleTaskIntent");
    static QString title() { return QStringLiteral("Complete Task"); }
    static QString parameterTitle() { return QStringLiteral("Task ID"); }

    ToggleTaskIntent() = default;
    explicit ToggleTaskIntent(QString id)
        : m_id(std::move(id))
    {
    }
    const QString& id() const { return m_id; }

    // Never fails.
    QCoro::Task<> perform(IntentEnvironment environment) const { return run(m_id, std::move(environment)); }

private:
    static QCoro::Task<> run(QString id, IntentEnvironment environment);
    QString m_id;
};

// "Open in Brindlewick": asks the host to open a deep link.
class OpenDeepLinkIntent {
public:
    static inline const QString name = QStringLiteral("OpenDeepLinkIntent");
    static QString title() { return QStringLiteral("Open in Brindlewick"); }
    static QString parameterTitle() { return QStringLiteral("Link"); }

    OpenDeepLinkIntent() = default;
    explicit OpenDeepLinkIntent(QUrl url)
        : m_url(std::move(url))
    {
    }
    const QUrl& url() const { return m_url; }

    // The URL to open; nothing (and a log line) for any scheme but
    // "brindlewick", so a widget can never make the host open a web page,
    // a file or a program.
    std::optional<QUrl> perform() const;

private:
    QUrl m_url;
};

} // namespace widgets
