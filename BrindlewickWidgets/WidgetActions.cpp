#include "BrindlewickWidgets/WidgetActions.h"

#include "Brindlewick/service/client/BWURLSession.h"
#include "Brindlewick/store/AppURL.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/SharedSessionStore.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "Brindlewick/support/SharedOutcome.h"
#include "BrindlewickWidgets/ContentModels.h"

#include <QHash>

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

// A task whose change is on its way to the service. A tick made while a
// request of the task is in flight only moves `wanted`: the run that sends
// keeps sending until the service holds what the user chose last, so two
// changes of one task never race each other to the service.
struct TaskInFlight {
    bool confirmed; // what the service holds, as far as this process knows
    bool wanted; // what the user chose last
    std::shared_ptr<SharedOutcome<Done>> settled = SharedOutcome<Done>::create();
};

// Per task id. The intents run on the main thread, one step at a time.
QHash<QString, std::shared_ptr<TaskInFlight>>& tasksInFlight()
{
    static QHash<QString, std::shared_ptr<TaskInFlight>> tasks;
    return tasks;
}

// Ends a sending run however it ends: the task leaves the table and the
// ticks that waited on it finish.
struct SettleOnExit {
    QString id;
    std::shared_ptr<TaskInFlight> task;
    ~SettleOnExit()
    {
        if (tasksInFlight().value(id) == task)
            tasksInFlight().remove(id);
        task->settled->fulfil(Done{});
    }
};

// Sends until the service holds what the user chose last. A refused change
// that is still the user's choice is put back in the file; one the user has
// undone meanwhile needs nothing, the file then shows what the service has.
QCoro::Task<> sendUntilSettled(QString id, std::shared_ptr<BrindlewickAPI> source, std::shared_ptr<TaskInFlight> task,
                               IntentEnvironment environment)
{
    while (task->wanted != task->confirmed) {
        const bool sent = task->wanted;
        std::exception_ptr failure;
        try {
            co_await source->setTaskCompleted(id, sent);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            task->confirmed = sent;
            environment.reloadAllTimelines();
            continue;
        }
        qCCritical(lcWidgetIntent, "setTask failed: %s; reverting", qUtf8Printable(describe(failure)));
        if (task->wanted == sent) {
            revertInFile(id, sent);
            environment.reloadAllTimelines();
        }
        co_return;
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

        // held across co_await: the run that sends may end first
        if (const std::shared_ptr<TaskInFlight> inFlight = tasksInFlight().value(id)) {
            inFlight->wanted = *newValue;
            co_await inFlight->settled->wait();
            co_return;
        }
        const auto task = std::make_shared<TaskInFlight>(TaskInFlight{!*newValue, *newValue});
        tasksInFlight().insert(id, task);
        const SettleOnExit settle{id, task};
        co_await sendUntilSettled(id, source, task, std::move(environment));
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
