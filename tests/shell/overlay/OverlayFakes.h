#pragma once

#include "Brindlewick/shell/overlay/CoveredWebViewing.h"
#include "Brindlewick/shell/overlay/NetworkMonitor.h"
#include "Brindlewick/shell/overlay/OverlayScheduler.h"

#include <QList>
#include <QUrl>
#include <map>
#include <memory>

// A web view the test finishes and fails by hand; it records what it was
// asked to load and how often it took the keyboard.
class FakeWebView : public CoveredWebViewing {
public:
    struct Record {
        QList<QUrl> loads;
        int focusTaken = 0;
        bool exists = true;
        BWWebView* covered = nullptr;
        DidFinish didFinish;
        DidFail didFail;
    };

    explicit FakeWebView(std::shared_ptr<Record> record)
        : m_record(std::move(record))
    {
    }

    void setLoadHandlers(DidFinish didFinish, DidFail didFail) override
    {
        m_record->didFinish = std::move(didFinish);
        m_record->didFail = std::move(didFail);
    }
    void cover(BWWebView* view) override { m_record->covered = view; }
    bool exists() const override { return m_record->exists; }
    void load(const QUrl& url) override { m_record->loads.append(url); }
    void takeKeyboardFocus() override { ++m_record->focusTaken; }

private:
    std::shared_ptr<Record> m_record;
};

// Reports the network state the test tells it to.
class FakeNetworkMonitor : public NetworkMonitor {
public:
    void start() override { started = true; }
    void report(bool satisfied) { Q_EMIT pathChanged(satisfied); }
    bool started = false;
};

// Time that moves only when the test says so; due actions run in order of
// their due time as it passes.
class FakeOverlayScheduler : public OverlayScheduler {
public:
    std::chrono::milliseconds now() const override { return m_now; }

    std::unique_ptr<OverlayTimer> after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        const int id = m_nextID++;
        m_pending.emplace(id, Entry{m_now + delay, std::move(action)});
        return std::make_unique<Handle>(this, id);
    }

    // Moves time forward by `by`, running every action that falls due.
    void advance(std::chrono::milliseconds by)
    {
        const auto end = m_now + by;
        while (true) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->second.due <= end && (next == m_pending.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == m_pending.end())
                break;
            m_now = std::max(m_now, next->second.due);
            auto action = std::move(next->second.action);
            m_pending.erase(next);
            action();
        }
        m_now = end;
    }

    // Sets the time since the start of the test.
    void advanceTo(std::chrono::milliseconds at) { advance(at - m_now); }

    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> action;
    };
    class Handle : public OverlayTimer {
    public:
        Handle(FakeOverlayScheduler* owner, int id)
            : m_owner(owner)
            , m_id(id)
        {
        }
        ~Handle() override { m_owner->m_pending.erase(m_id); }

    private:
        FakeOverlayScheduler* m_owner;
        int m_id;
    };

    std::chrono::milliseconds m_now{0};
    int m_nextID = 0;
    std::map<int, Entry> m_pending;
};
