#pragma once

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// A finished recording: AAC in an MP4 container, and its length.
struct RecordedAudio {
    QByteArray data;
    double duration = 0; // seconds
};

// The microphone as quick capture drives it. Called on the main thread only.
class VoiceRecording {
public:
    virtual ~VoiceRecording() = default;

    // A recording is running (false once it stopped by itself at its limit
    // or on a failure of the device).
    virtual bool isRecording() const = 0;
    // The running recording stopped on a failure of the device or of the
    // encoding; stop still keeps what was recorded up to it.
    virtual bool hasFailed() const = 0;
    // Seconds recorded so far; 0 when idle.
    virtual double currentTime() const = 0;
    // The live level for the waveform, 0...1; 0 when no recording runs.
    virtual float level() = 0;
    // Whether the microphone may be used; may wait for the user's answer.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Starts a new recording, discarding one under way. Throws when the
    // recording cannot start.
    virtual void start() = 0;
    // Stops and discards the recording; nothing when idle.
    virtual void cancel() = 0;
    // Stops and answers the recording once its file is finished, without
    // holding up the event loop meanwhile; nothing when idle or when it is
    // shorter than half a second. Throws VoiceRecorderError when the device
    // or the encoding failed and nothing usable was recorded. Leaves no file
    // behind, also when the recorder goes away while the file is finished.
    virtual QCoro::Task<std::optional<RecordedAudio>> stop() = 0;
};

// A recording that did not begin.
class VoiceRecorderError : public std::exception {
public:
    enum class Kind { couldNotStart };
    explicit VoiceRecorderError(Kind kind = Kind::couldNotStart)
        : m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }
    // The user-facing sentence.
    const char* what() const noexcept override
    {
        return "Couldn't start recording. Check that a microphone is connected.";
    }

private:
    Kind m_kind;
};
