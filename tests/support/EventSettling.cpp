/*
 * Runs the event loop in rounds, each ending once a marker queued behind the events already
 * waiting has been delivered.
 */
#include "support/EventSettling.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

void settlePostedEvents(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        bool delivered = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
        while (!delivered)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
