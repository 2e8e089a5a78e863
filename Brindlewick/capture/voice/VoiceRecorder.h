#pragma once

#include "Brindlewick/capture/voice/VoiceRecording.h"

#include <QString>

#include <chrono>
#include <memory>

// What a VoiceRecorder records from and where; tests swap the source.
struct VoiceRecorderSettings {
    // The machine's default microphone.
    static QString microphone() { return QStringLiteral("autoaudiosrc"); }

    // The audio source as a GStreamer element description: the default
    // microphone unless a test puts "audiotestsrc is-live=true" in its place.
    QString source = microphone();
    // The folder for running recordings; empty: the user's runtime folder.
    QString folder;
    // The longest recording in seconds; what comes after it is not written.
    double maxDuration = 300;
    // How long stop waits (without blocking) for the encoder to finish the file.
    std::chrono::milliseconds finishTimeout{std::chrono::seconds(10)};
};

// Records the microphone into a temporary file: AAC, 44.1 kHz mono,
// 64 kbit/s in MP4, metered every 50 ms. The file lives in a folder only the
// user can open (0700), is itself 0600, and is removed by every stop and
// cancel; the bytes live on only in what stop answers.
//
// A stop finishes the file before reading it (end of stream, then the
// muxer's index): a recording that did not finish is never answered. A
// failure of the device mid-recording ends the stream at the encoder, so
// the part recorded before it is still a whole file.
// A pipeline is stopped on a worker thread (a source that stalls holds the
// stop up), never on the main thread: stop, cancel and the destructor return
// at once, and the application's end waits for what is still stopping.
// Main thread only; GStreamer's own threads touch nothing but the meter and
// the pipeline's state flags.
class VoiceRecorder : public VoiceRecording {
public:
    VoiceRecorder();
    explicit VoiceRecorder(VoiceRecorderSettings settings);
    ~VoiceRecorder() override;

    VoiceRecorder(const VoiceRecorder&) = delete;
    VoiceRecorder& operator=(const VoiceRecorder&) = delete;

    bool isRecording() const override;
    bool hasFailed() const override;
    double currentTime() const override;
    float level() override;
    // Linux asks no question for the microphone: always granted, answered
    // from the event loop like a real prompt.
    QCoro::Task<bool> requestPermission() override;
    // Throws VoiceRecorderError when the pipeline cannot be built or does
    // not start, and at once, without a pipeline, when the source is the
    // microphone and the machine has none (MicrophoneProbe).
    void start() override;
    void cancel() override;
    QCoro::Task<std::optional<RecordedAudio>> stop() override;

    // The running recording's file; empty when idle.
    QString fileName() const { return m_file; }
    const VoiceRecorderSettings& settings() const { return m_settings; }

    // The waveform level of an average power in dBFS: 0 at -45 dB and below,
    // 1 at 0 dB and above, squared in between.
    static float levelForPower(double decibels);
    // "<runtime folder>/brindlewick-recordings".
    static QString defaultFolder();

private:
    struct Pipeline;

    const VoiceRecorderSettings m_settings;
    std::unique_ptr<Pipeline> m_pipeline;
    QString m_file;
};
