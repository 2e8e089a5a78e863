#pragma once

#include "Brindlewick/glance/GlanceScheduler.h"
#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/store/BWDataSource.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The state of the menu-bar glance and every action the user takes in it:
// task check boxes that change at once and go back with a message when the
// service refuses, approvals sent only after an undo window, dismissals, a
// one-line text capture, and a snapshot of its own when the glance opens on a
// stale one. Views read it and call its operations; `changed` follows every
// change of its state. Main thread only; nothing here blocks it.
//
// The data source is asked for afresh at every use, so one installed after
// the model was made is picked up. Time comes from the clock, waits go through
// the scheduler.
class TodayGlanceModel : public QObject {
    Q_OBJECT
public:
    // Where the approval in progress stands.
    struct ApprovalState {
        enum class Phase { idle, undoable, sending };
        Phase phase = Phase::idle;
        QString id; // the approval's id while undoable or sending

        static ApprovalState idle() { return {}; }
        static ApprovalState undoable(QString id) { return {Phase::undoable, std::move(id)}; }
        static ApprovalState sending(QString id) { return {Phase::sending, std::move(id)}; }
        bool isBusy() const { return phase != Phase::idle; }
        bool operator==(const ApprovalState&) const = default;
    };

    // Where the capture stands.
    struct CaptureState {
        enum class Phase { failed, idle, saving, saved };
        Phase phase = Phase::idle;
        QString message; // what went wrong, when failed

        static CaptureState failed(QString message) { return {Phase::failed, std::move(message)}; }
        static CaptureState idle() { return {}; }
        static CaptureState saving() { return {Phase::saving, {}}; }
        static CaptureState saved() { return {Phase::saved, {}}; }
        bool operator==(const CaptureState&) const = default;
    };

    // The glance's ways into the rest of the application; each does nothing
    // until the popover sets it.
    struct Actions {
        std::function<void()> openSettings = [] {};
        std::function<void(const QString& path)> openMain = [](const QString&) {};
        std::function<void(const QUrl& url)> openURL = [](const QUrl&) {};
        std::function<void()> toggleQuickCapture = [] {};
        std::function<void()> close = [] {};
    };

    using DataSourceProvider = std::function<BWDataSource*()>;

    static constexpr std::chrono::milliseconds undoWindow{5000};
    static constexpr std::chrono::milliseconds savedFlashDuration{1600};
    static constexpr std::chrono::milliseconds errorDisplayDuration{4000};
    // A snapshot older than this (in seconds, strictly) is fetched anew when
    // the glance opens.
    static constexpr double staleAfter = 60.0;
    // The task list shows this many tasks, or all when there are fewer than five.
    static constexpr qsizetype visibleTaskLimit = 4;

    TodayGlanceModel(BWSnapshot snapshot, DataSourceProvider dataSource, std::shared_ptr<platform::Clock> clock,
                     std::shared_ptr<GlanceScheduler> scheduler = GlanceScheduler::main(), QObject* parent = nullptr);
    ~TodayGlanceModel() override;

    // State.
    const BWSnapshot& snapshot() const { return m_snapshot; }
    platform::Instant now() const { return m_now; }
    bool hasDataSource() const { return m_hasDataSource; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool signedOutByServer() const { return m_signedOutByServer; }
    // The glance's own last refresh failed for a reason other than sign-out
    // (offline, a server error); cleared by the next refresh or fetched day.
    bool refreshFailed() const { return m_refreshFailed; }
    // The last refresh that ended could not reach the service; still true
    // while the next one runs. A day never fetched is then asked for again
    // at every tick until it arrives.
    bool refreshFailedOffline() const { return m_refreshFailedOffline; }
    const QHash<QString, bool>& taskOverrides() const { return m_taskOverrides; }
    const std::optional<QString>& taskError() const { return m_taskError; }
    const ApprovalState& approvalState() const { return m_approvalState; }
    // When the approval in its undo window will be sent; never cleared.
    std::optional<platform::Instant> approvalDeadline() const { return m_approvalDeadline; }
    const QSet<QString>& resolvedApprovalIDs() const { return m_resolvedApprovalIDs; }
    const std::optional<QString>& approvalError() const { return m_approvalError; }
    const QString& captureText() const { return m_captureText; }
    const CaptureState& captureState() const { return m_captureState; }
    const Actions& actions() const { return m_actions; }

    // What the capture field writes; typing after a failure clears it.
    void setCaptureText(const QString& text);
    void setActions(Actions actions);

    // Derived on every read.
    // The day was never fetched and the glance's own refresh runs or failed
    // (not for sign-out): a line in place of the day, "Getting your day…"
    // while it runs, that it could not be fetched once it failed.
    bool isLoading() const;
    bool showsSignedOut() const;
    QString greeting() const;
    // The user's calendar now: the Gregorian calendar in the clock's current
    // time zone.
    BWCalendar calendar() const;
    QList<BWTask> tasks() const;
    QList<BWTask> visibleTasks() const;
    qint64 doneCount() const;
    // The approval the card shows: the one being approved while it waits out
    // its undo window or is being sent, else the first not yet resolved.
    std::optional<BWApproval> pendingApproval() const;
    qint64 moreWaitingCount() const;

    // Operations.
    void apply(const BWSnapshot& snapshot);
    // Reads the clock; a day never fetched that failed offline is asked for again.
    void tick();
    void refreshIfStale();
    void toggleTask(const BWTask& task);
    void showTaskError(const QString& message);
    void approve(const BWApproval& approval);
    void undoApproval();
    void dismiss(const BWApproval& approval);
    void submitCapture();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> fetch(QPointer<TodayGlanceModel> self, BWDataSource* dataSource, platform::Instant shownSince);
    static QCoro::Task<> sendTaskChange(QPointer<TodayGlanceModel> self, BWDataSource* dataSource, QString taskID,
                                        bool completed);
    static QCoro::Task<> sendApproval(QPointer<TodayGlanceModel> self, BWDataSource* dataSource, BWApproval approval);
    static QCoro::Task<> sendDismissal(QPointer<TodayGlanceModel> self, BWDataSource* dataSource, BWApproval approval);
    // Sends `typed` (the field's text at Return) trimmed.
    static QCoro::Task<> sendCapture(QPointer<TodayGlanceModel> self, BWDataSource* dataSource, QString typed);

    void undoWindowEnded(const BWApproval& approval, BWDataSource* dataSource);
    void readClock();
    void didFetch(const BWSnapshot& fetched, platform::Instant shownSince);
    void didFailToFetch(const std::exception_ptr& error);
    void captureSaved(const QString& typed);

    const DataSourceProvider m_dataSource;
    const std::shared_ptr<platform::Clock> m_clock;
    const std::shared_ptr<GlanceScheduler> m_scheduler;

    BWSnapshot m_snapshot;
    platform::Instant m_now;
    bool m_hasDataSource = false;
    bool m_isRefreshing = false;
    bool m_signedOutByServer = false;
    bool m_refreshFailed = false;
    bool m_refreshFailedOffline = false;
    QHash<QString, bool> m_taskOverrides;
    std::optional<QString> m_taskError;
    ApprovalState m_approvalState;
    std::optional<platform::Instant> m_approvalDeadline;
    QSet<QString> m_resolvedApprovalIDs;
    std::optional<QString> m_approvalError;
    QString m_captureText;
    CaptureState m_captureState;
    Actions m_actions;

    QSet<QString> m_inFlightTaskIDs;
    // The approval being approved, kept so that its card (and its Undo) stays
    // shown whatever a new snapshot or a failed dismissal puts first.
    std::optional<BWApproval> m_approvalInProgress;
    std::unique_ptr<GlanceTimer> m_approvalTimer;
    std::unique_ptr<GlanceTimer> m_taskErrorClear;
    std::unique_ptr<GlanceTimer> m_savedClear;
};

Q_DECLARE_METATYPE(TodayGlanceModel::ApprovalState)
Q_DECLARE_METATYPE(TodayGlanceModel::CaptureState)
