#pragma once

#include "Brindlewick/store/BWSnapshot.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <stop_token>

// What the native views fetch the day through and change it by. Operations
// fail with BWDataError, or BWCancelledError when `stop` was requested.
class BWDataSource {
public:
    virtual ~BWDataSource() = default;
    virtual QCoro::Task<BWSnapshot> fetchSnapshot(std::stop_token stop = {}) = 0;
    virtual QCoro::Task<> setTaskCompleted(QString taskID, bool completed, std::stop_token stop = {}) = 0;
    virtual QCoro::Task<> approve(BWApproval approval, std::stop_token stop = {}) = 0;
    virtual QCoro::Task<> reject(BWApproval approval, std::stop_token stop = {}) = 0;
    virtual QCoro::Task<> captureText(QString text, std::stop_token stop = {}) = 0;
};
