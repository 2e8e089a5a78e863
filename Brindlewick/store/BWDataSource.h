#pragma once

#include "Brindlewick/store/BWSnapshot.h"

#include <QString>
#include <qcoro/qcorotask.h>

// What the native views fetch the day through and change it by. Operations
// fail with BWDataError, or BWCancelledError when their work was cancelled.
class BWDataSource {
public:
    virtual ~BWDataSource() = default;
    virtual QCoro::Task<BWSnapshot> fetchSnapshot() = 0;
    virtual QCoro::Task<> setTaskCompleted(QString taskID, bool completed) = 0;
    virtual QCoro::Task<> approve(BWApproval approval) = 0;
    virtual QCoro::Task<> reject(BWApproval approval) = 0;
    virtual QCoro::Task<> captureText(QString text) = 0;
};
