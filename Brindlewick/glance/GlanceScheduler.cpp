/*
 * Runs one delayed action per Qt single-shot timer. The scheduler hands each caller a handle that
 * owns its timer; cancelling or dropping the handle cuts the action off.
 */
#include "Brindlewick/glance/GlanceScheduler.h"

#include <QPointer>
#include <QTimer>

namespace {

class QtTimer final : public GlanceTimer {
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> action)
        : m_timer(new QTimer)
    {
        // The waits are short and the user watches them: no coalescing.
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(true);
        // The timer is also the connection's context object, so the disconnect in cancel detaches
        // the action.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(action));
        m_timer->start(delay);
    }
    ~QtTimer() override
    {
        cancel();
        // The handle may be dropped from inside its own action.
        if (m_timer)
            m_timer->deleteLater();
    }
    void cancel() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->disconnect();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

class MainScheduler final : public GlanceScheduler {
public:
    std::unique_ptr<GlanceTimer> after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        // A QTimer fires in the thread that created it, so this must be called on the main thread
        // for the action to run there.
        return std::make_unique<QtTimer>(delay, std::move(action));
    }
};

} // namespace

std::shared_ptr<GlanceScheduler> GlanceScheduler::main()
{
    static const std::shared_ptr<GlanceScheduler> scheduler = std::make_shared<MainScheduler>();
    return scheduler;
}
