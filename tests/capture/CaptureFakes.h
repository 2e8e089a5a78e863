/*
 * Gives tests hand-driven versions of the capture code's clock, microphone and network. Virtual
 * time stands still until advance is called, which then runs the due actions on the caller's
 * stack. The recorder and the uploader are set up through public fields, keep count or a record of
 * what they were asked, and can hold an answer back until the test calls answer or release. Their
 * unheld permission and request answers still pass through the event loop, so calling code meets a
 * real suspension.
 */
#pragma once

#include "Brindlewick/capture/models/CaptureScheduler.h"
#include "Brindlewick/capture/send/CaptureUploading.h"
#include "Brindlewick/capture/voice/VoiceRecording.h"
#include "Brindlewick/store/BWDataError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Time that moves only when the test says so. Actions due by the new time
// run in order of their due time; an action may cancel its own handle.
class ManualScheduler : public CaptureScheduler {
public:
    // The first run comes one period from now, not at once: with a period of 100, advance(350)
    // runs it at 100, 200 and 300 and leaves it due at 400. The period must be above zero, since
    // advance repeats an entry until its due time passes the target.
    std::unique_ptr<Handle> repeating(std::chrono::milliseconds period, std::function<void()> action) override
    {
        return add(period, true, std::move(action));
    }
    std::unique_ptr<Handle> once(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        return add(delay, false, std::move(action));
    }

    // Searches all entries afresh for each run, because an action may add or cancel some. The
    // strict comparison of due times lets the entry added first win a tie.
    void advance(std::chrono::milliseconds by)
    {
        const qint64 target = m_now + by.count();
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& entry : m_entries) {
                if (entry->alive && entry->due <= target && (!next || entry->due < next->due))
                    next = entry;
            }
            if (!next)
                break;
            // The clock stands at the due time while the action runs, so a delay started inside it
            // counts from there: an action at 30 that asks for 50 more is due at 80, still within
            // advance(100).
            m_now = next->due;
            if (next->repeat)
                next->due += next->period;
            else
                next->alive = false;
            const std::function<void()> action = next->action; // the handle may go during the action
            action();
        }
        // The last due time may lie before the target, or nothing may have been due.
        m_now = target;
        // Cancelling just marks an entry; dead ones are dropped here, once the loop over them is
        // done.
        std::erase_if(m_entries, [](const auto& entry) { return !entry->alive; });
    }

    qsizetype pending() const
    {
        return std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->alive; });
    }

private:
    struct Entry {
        qint64 due = 0;
        qint64 period = 0;
        bool repeat = false;
        bool alive = true;
        std::function<void()> action;
    };
    // Owning the handle keeps the action scheduled, so a caller that discards it cancels at once.
    // The entry is shared, so a handle may also be destroyed after the scheduler.
    class EntryHandle : public Handle {
    public:
        explicit EntryHandle(std::shared_ptr<Entry> entry)
            : m_entry(std::move(entry))
        {
        }
        ~EntryHandle() override { m_entry->alive = false; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    std::unique_ptr<Handle> add(std::chrono::milliseconds interval, bool repeat, std::function<void()> action)
    {
        auto entry = std::make_shared<Entry>();
        entry->due = m_now + interval.count();
        entry->period = interval.count();
        entry->repeat = repeat;
        entry->action = std::move(action);
        m_entries.push_back(entry);
        return std::make_unique<EntryHandle>(entry);
    }

    qint64 m_now = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// A microphone the test drives: the permission answer can be held back, and
// what stop answers is set beforehand.
class FakeRecorder : public QObject, public VoiceRecording {
    Q_OBJECT
public:
    bool recording = false;
    double time = 0;
    float nextLevel = 0;
    bool allow = true;
    bool holdPermission = false;
    bool failStart = false;
    bool failed = false;
    std::optional<RecordedAudio> result;
    int permissionRequests = 0;
    int starts = 0;
    int stops = 0;
    int cancels = 0;

    // Setting failed during a recording turns this false and hasFailed true; without a recording
    // both are false.
    bool isRecording() const override { return recording && !failed; }
    bool hasFailed() const override { return recording && failed; }
    double currentTime() const override { return time; }
    float level() override { return recording ? nextLevel : 0.0f; }
    // The answer is read after the wait, so a held request returns what answer was given, not the
    // value at the time of the call.
    QCoro::Task<bool> requestPermission() override
    {
        ++permissionRequests;
        if (holdPermission)
            co_await qCoro(this, &FakeRecorder::answered);
        else
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return allow;
    }
    // An attempt that throws is counted too, and leaves the recording flag as it was.
    void start() override
    {
        ++starts;
        if (failStart)
            throw VoiceRecorderError();
        recording = true;
    }
    void cancel() override
    {
        ++cancels;
        recording = false;
    }
    // Answers at once: a failed recording without a result throws.
    QCoro::Task<std::optional<RecordedAudio>> stop() override
    {
        // Whether to throw is worked out before the flags are reset, so the recorder is idle again
        // even after a failure. The result is kept, and a second stop would return it again.
        ++stops;
        const bool broken = recording && failed && !result;
        recording = false;
        failed = false;
        if (broken)
            throw VoiceRecorderError();
        co_return result;
    }

    void answer(bool allowed)
    {
        // Set before the signal, since the waiting request reads it on resuming.
        allow = allowed;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();
};

// An uploader that records every request and ends it as told; a held
// request waits until the test releases it, as a slow upload would.
class FakeUploader : public QObject, public CaptureUploading {
    Q_OBJECT
public:
    struct Call {
        QString method;
        QString path;
        QMap<QString, QString> query;
        std::optional<QJsonObject> body;
    };
    QList<Call> calls;
    std::optional<BWDataError> failWith;
    bool failOther = false;
    bool hold = false;

    void release()
    {
        // Cleared first, so a request made by a resumed caller does not wait for a signal already
        // sent.
        hold = false;
        Q_EMIT released();
    }

    QCoro::Task<QByteArray> performRequest(QString method, QString path, QMap<QString, QString> query,
                                           QByteArray json) override
    {
        // Stays empty when the payload is not a JSON object, for instance an array or no bytes.
        std::optional<QJsonObject> body;
        if (const QJsonDocument document = QJsonDocument::fromJson(json); document.isObject())
            body = document.object();
        Call call{method, path, query, body};
        // Recorded before the wait, so a test can inspect a request that is still held.
        calls.append(call);
        // Answers from the event loop, as the network would.
        if (hold)
            co_await qCoro(this, &FakeUploader::released);
        else
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // Checked after the wait, so a test may choose the failure while the request is held; this
        // error wins over failOther.
        if (failWith)
            throw *failWith;
        if (failOther)
            throw std::runtime_error("disk full");
        co_return QByteArray("{}");
    }

Q_SIGNALS:
    void released();
};
