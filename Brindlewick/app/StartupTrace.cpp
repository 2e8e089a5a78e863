/*
 * Appends timing lines to a trace file while the program starts. Every entry point first checks
 * that a path is set, so without one nothing is connected, timed or written. Explicit marks are
 * written at once; the page's own times are fetched by script after its first load and converted
 * to the monotonic clock; a fast timer reports the stretches in which it could not fire.
 */
#include "Brindlewick/app/StartupTrace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <ctime>
#include <memory>

namespace {

const QString& tracePath()
{
    // Read once, at the first call; later changes to the environment have no effect.
    static const QString path = qEnvironmentVariable("BW_STARTUP_TRACE");
    return path;
}

void append(const char* phase, qint64 monotonicMs, qint64 cpuMs)
{
    // Opened and closed for each line, so what is already written does not depend on an orderly
    // exit.
    QFile file(tracePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QByteArray(phase) + ' ' + QByteArray::number(monotonicMs) + ' ' + QByteArray::number(cpuMs) + '\n');
}

qint64 monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

qint64 cpuMs()
{
    timespec cpu{};
    // Counts the CPU time of all threads together, so it can grow faster than the monotonic clock.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return qint64(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000;
}

// The page's times are on the wall clock (its time origin) and are placed on
// the monotonic clock by the offset between the two now.
constexpr auto pageTimes = R"((() => {
  const nav = performance.getEntriesByType('navigation')[0];
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  const at = (ms) => ms > 0 ? performance.timeOrigin + ms : 0;
  return [at(nav ? nav.requestStart : 0), at(paint ? paint.startTime : 0)];
})())";

// A tick every few milliseconds: a stretch without one is a stretch in
// which the GUI thread could draw no frame.
constexpr int heartbeatMs = 4;
constexpr qint64 reportedGapMs = 20;

// The QPointer turns null when the application object deletes the timer as its child.
QPointer<QTimer>& heartbeat()
{
    static QPointer<QTimer> timer;
    return timer;
}

} // namespace

namespace StartupTrace {

bool enabled()
{
    return !tracePath().isEmpty();
}

void mark(const char* phase)
{
    if (enabled())
        append(phase, monotonicMs(), cpuMs());
}

void watchFirstLoad(QWebEngineView* view)
{
    if (!enabled() || !view)
        return;
    auto* page = view->page();
    // The handler has to disconnect itself, but its connection exists only once connect() has
    // returned; the shared pointer lets it look the value up later.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, connection](bool) {
        // Later loads are not traced. The success flag is ignored, so a failed first load counts
        // too.
        QObject::disconnect(*connection);
        mark("load_finished");
        page->runJavaScript(QString::fromLatin1(pageTimes), [](const QVariant& result) {
            const QVariantList times = result.toList();
            if (times.size() != 2)
                return;
            // With the monotonic clock at 5000 and the wall clock at 90000 the offset is -85000,
            // and a page time of 89800 lands at 4800.
            const qint64 offset = monotonicMs() - QDateTime::currentMSecsSinceEpoch();
            const char* names[] = {"page_request", "page_first_paint"};
            for (int i = 0; i < 2; ++i) {
                // Zero stands for a time the page did not have and is skipped; -1 fills the CPU
                // column, which is unknown for page times.
                if (const qint64 wall = qint64(times.at(i).toDouble()))
                    append(names[i], wall + offset, -1);
            }
        });
    });
}

void watchGuiThread()
{
    if (!enabled() || heartbeat())
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(heartbeatMs);
    auto last = std::make_shared<qint64>(-1);
    QObject::connect(timer, &QTimer::timeout, timer, [last] {
        const qint64 now = monotonicMs();
        // The first tick has no predecessor (-1) and only sets the start. Ticks at 1000 and 1035
        // give a gap line; 1000 and 1020 do not.
        if (*last >= 0 && now - *last > reportedGapMs) {
            QFile file(tracePath());
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write("gap " + QByteArray::number(*last) + ' ' + QByteArray::number(now) + '\n');
        }
        *last = now;
    });
    timer->start();
    heartbeat() = timer;
}

void endGuiThreadWatch()
{
    // Deleting null is harmless, and the QPointer clears itself, so the watch can be started
    // again.
    delete heartbeat().data();
}

} // namespace StartupTrace
