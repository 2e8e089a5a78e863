#pragma once

#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "RefreshTestSupport.h"
#include "platform/ActivationObserver.h"
#include "platform/Clock.h"
#include "platform/WakeObserver.h"
#include "support/TestSandbox.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

// What every refresher test class sets up: a sandboxed home, a pinned clock,
// counted widget reloads, observers the test drives, the refresher and its
// captured log lines.
class RefresherTestBase : public QObject {
protected:
    TestSandbox m_sandbox;
    std::shared_ptr<platform::FixedClock> m_clock;
    std::shared_ptr<CountingWidgetCenter> m_widgets;
    std::unique_ptr<platform::WakeObserver> m_wake;
    std::unique_ptr<platform::ActivationObserver> m_activation;
    std::unique_ptr<SnapshotRefresher> m_refresher;
    std::unique_ptr<DataLog> m_log;

    // A fresh refresher on `clock`; the current snapshot starts as the
    // placeholder and no data source is shared.
    void setUpRefresher(std::shared_ptr<platform::FixedClock> clock, SnapshotRefresher::Timing timing)
    {
        m_clock = std::move(clock);
        m_widgets = std::make_shared<CountingWidgetCenter>();
        m_wake = std::make_unique<platform::WakeObserver>(QDBusConnection(QStringLiteral("no-bus")));
        m_activation = std::make_unique<platform::ActivationObserver>();
        m_refresher = std::make_unique<SnapshotRefresher>(m_clock, m_widgets, timing);
        publishSnapshot(placeholderSnapshot());
        setSharedDataSource(nullptr);
        m_log = std::make_unique<DataLog>();
    }

    void tearDownRefresher()
    {
        m_log.reset();
        m_refresher.reset();
    }
};
