#include "BrindlewickWidgets/WidgetActions.h"

#include "Brindlewick/service/client/BWURLSession.h"
#include "Brindlewick/store/AppURL.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/SharedSessionStore.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "BrindlewickWidgets/ContentModels.h"

Q_LOGGING_CATEGORY(lcWidgetIntent, "com.brindlewick.desktop.widgets.intent")

namespace widgets {

namespace WidgetLink {

QUrl app()
{
    static const QUrl url(QStringLiteral("brindlewick://"));
    return url;
}

QUrl tasks()
{
    static const QUrl url(QStringLiteral("brindlewick://tasks"));
    return url;
}

QUrl inbox()
{
    static const QUrl url(QStringLiteral("brindlewick://inbox"));
    return url;
}

QUrl capture(CaptureMode mode)
{
    return QUrl(QStringLiteral("brindlewick://capture/new?mode=") + rawValue(mode));
}

QString rawValue(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::voice:
        return QStringLiteral("voice");
    case CaptureMode::note:
        return QStringLiteral("note");
    case CaptureMode::link:
        return QStringLiteral("link");
    case CaptureMode::file:
        return QStringLiteral("file");
    }
    return QString();
}

QList<CaptureMode> allCaptureModes()
{
    return {CaptureMode::voice, CaptureMode::note, CaptureMode::link, CaptureMode::file};
}

std::optional<CaptureMode> captureMode(const QString& raw)
{
    for (const CaptureMode mode : allCaptureModes()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace WidgetLink

std::shared_ptr<BWSessionStore> widgetSessionStore()
{
    const std::optional<QString> group = keychainAccessGroup();
    if (!group || group->isEmpty())
        return nullptr;
    // The secret-store item itself, not the process's memory mirror.
    std::shared_ptr<BWSessionStore> store(&BWKeychain::shared(), [](BWSessionStore*) {});
    if (!store->load())
        return nullptr;
    return store;
}

bool canMakeDataSource()
{
    return widgetSessionStore() != nullptr;
}

std::shared_ptr<BrindlewickAPI> makeDataSource()
{
    std::shared_ptr<BWSessionStore> store = widgetSessionStore();
    if (!store)
        return nullptr;
    auto client =
        std::make_shared<BrindlewickAPI>(apiBaseURL(sharedAppURL()), makeURLSession(), std::move(store), std::nullopt);
    client->setAllowsTokenRefresh(false);
    return client;
}

std::optional<BWSnapshot> readSnapshotFile()
{
    return readSnapshot(snapshotFileURL());
}

namespace {

QString describe(const std::exception_ptr& error)
{
    if (const std::optional<BWDataError> dataError = BWDataError::from(error)) {
        if (dataError->kind() == BWDataError::Kind::server)
            return QStringLiteral("server error %1").arg(dataError->status());
        return QString::fromLatin1(dataError->what());
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The flip of a tick, under the snapshot file's lock so that a snapshot the
// application writes meanwhile is never overwritten from an older read.
std::optional<bool> flipInFile(const QString& id)
{
    const SnapshotFileLock lock;
    const std::optional<BWSnapshot> snapshot = readSnapshot(lock.snapshotPath());
    if (!snapshot)
        return std::nullopt;
    std::optional<std::pair<BWSnapshot, bool>> flipped = toggledSnapshot(*snapshot, id);
    if (!flipped)
        return std::nullopt;
    saveSnapshot(flipped->first, lock);
    return flipped->second;
}

// Puts the old value back, but only while the task still holds the value
// that was sent: anything else was written since by someone who knew better.
void revertInFile(const QString& id, bool sentValue)
{
    const SnapshotFileLock lock;
    std::optional<BWSnapshot> snapshot = readSnapshot(lock.snapshotPath());
    if (!snapshot)
        return;
    for (BWTask& task : snapshot->tasksToday) {
        if (task.id != id)
            continue;
        if (task.isCompleted == sentValue) {
            task.isCompleted = !sentValue;
            saveSnapshot(*snapshot, lock);
        }
        return;
    }
}

} // namespace

QCoro::Task<> ToggleTaskIntent::run(QString id, IntentEnvironment environment)
{
    try {
        const std::shared_ptr<BrindlewickAPI> source = environment.makeDataSource();
        if (!source) {
            qCInfo(lcWidgetIntent, "ToggleTaskIntent without a data source; leaving state unchanged");
            co_return;
        }
        const std::optional<bool> newValue = flipInFile(id);
        if (!newValue)
            co_return;
        environment.reloadAllTimelines();

        std::exception_ptr failure;
        try {
            co_await source->setTaskCompleted(id, *newValue);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            environment.reloadAllTimelines();
            co_return;
        }
        qCCritical(lcWidgetIntent, "setTask failed: %s; reverting", qUtf8Printable(describe(failure)));
        revertInFile(id, *newValue);
        environment.reloadAllTimelines();
    } catch (...) {
        // An intent never reports a failure to the host.
    }
}

std::optional<QUrl> OpenDeepLinkIntent::perform() const
{
    if (m_url.scheme() != WidgetLink::scheme) {
        qCWarning(lcWidgetIntent, "OpenDeepLinkIntent refused a link that is not a brindlewick: link");
        return std::nullopt;
    }
    return m_url;
}

} // namespace widgets
