#pragma once

#include <QNetworkAccessManager>
#include <chrono>
#include <memory>

// What every request of one client is sent through: one network access
// manager on the main thread and the time limits of its transfers.
struct BWURLSession {
    std::unique_ptr<QNetworkAccessManager> manager;
    // A transfer that exchanges no data for this long fails.
    std::chrono::milliseconds requestTimeout{60000};
    // No transfer runs longer than this in all.
    std::chrono::milliseconds resourceTimeout{180000};
    // A reply body larger than this is abandoned while it arrives: far above
    // any real reply, and small enough for the widget's process.
    qint64 maximumReplySize = 4 * 1024 * 1024;
};

// A session with no persistent cookies, cache or credentials, that never
// follows a redirect to another origin and fails at once without a network.
std::shared_ptr<BWURLSession> makeURLSession();
