#pragma once

#include "Brindlewick/shell/update/UpdateFeed.h"
#include "Brindlewick/shell/update/UpdaterConfiguration.h"

#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// What one check of the feed found.
struct UpdateCheckResult {
    enum class Outcome {
        newerVersion, // `release` is newer than the running version
        upToDate, // the feed names this version or an older one
        failed, // the feed could not be fetched, or was refused
    };
    Outcome outcome = Outcome::failed;
    std::optional<UpdateRelease> release;
    // Why a check failed, for the log; never shown.
    QString reason;
};

// The updater of a build that is set up for updates. It fetches the feed
// (https, or plain http on this machine only), believes it only when the
// configured key vouches for it, and compares the version it names with the
// running one. It reports; it never downloads or runs anything.
//
// Once started it checks by itself a minute after launch and then daily;
// those checks speak up only when they find a newer version, and only once
// per version. A check the user starts is answered whatever it finds. One
// check runs at a time: a user's request during a background check makes
// that check answer the user.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds FirstCheckDelay{60 * 1000};
    static constexpr std::chrono::milliseconds CheckInterval{24 * 60 * 60 * 1000};
    static constexpr std::chrono::milliseconds FetchTimeout{30 * 1000};

    UpdateChecker(UpdaterConfiguration configuration, QString runningVersion, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Starts the schedule of background checks.
    void startUpdater();
    bool isStarted() const { return m_started; }

    // False while a check runs.
    bool canCheckForUpdates() const { return !m_checking; }
    // A check the user started.
    void checkForUpdates();
    // A check of the schedule.
    void checkInBackground();

    // One fetch and reading of the feed; throws nothing.
    QCoro::Task<UpdateCheckResult> check();

    const UpdaterConfiguration& configuration() const { return m_configuration; }

Q_SIGNALS:
    // A check ended; `tellUser` is false for background results the user
    // need not hear about (up to date, failed, a version already told).
    void checkFinished(const UpdateCheckResult& result, bool tellUser);

private:
    QCoro::Task<> runCheck();

    UpdaterConfiguration m_configuration;
    QString m_runningVersion;
    std::shared_ptr<QNetworkAccessManager> m_network;
    QTimer m_schedule;
    bool m_started = false;
    bool m_checking = false;
    bool m_userWaiting = false;
    QString m_lastToldVersion;
};
