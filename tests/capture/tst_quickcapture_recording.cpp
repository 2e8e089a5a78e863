#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Phase = QuickCaptureModel::Phase;

namespace {

const QString toneSource = QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5");
const QString couldNotStart = QStringLiteral("Couldn't start recording. Check that a microphone is connected.");

} // namespace

// The model with the real recorder (a test tone for the microphone) and
// the real Qt timers: the meter moves, and the recorder's limit ends the
// recording from inside a meter tick.
class TestQuickCaptureRecording : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

    std::unique_ptr<QuickCaptureModel> makeModel(double maxDuration, const QString& source = toneSource)
    {
        VoiceRecorderSettings settings;
        settings.source = source;
        settings.folder = m_root.filePath(QStringLiteral("recordings"));
        settings.maxDuration = maxDuration;
        auto sender = std::make_shared<CaptureSender>([] { return std::shared_ptr<CaptureUploading>(); });
        return std::make_unique<QuickCaptureModel>(sender, std::make_shared<VoiceRecorder>(settings),
                                                   [] { return true; });
    }

private Q_SLOTS:
    void theMeterMovesAndStopKeepsTheRecording()
    {
        auto model = makeModel(300);
        model->begin(QStringLiteral("voice"));
        QTRY_COMPARE(model->phase(), Phase::recording);
        QTRY_VERIFY_WITH_TIMEOUT(model->levels().last() > 0.3f, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(model->recordingTime() >= 0.6, 5000);
        model->toggleRecording();
        QCOMPARE(model->phase(), Phase::editing);
        QTRY_COMPARE(model->attachments().size(), 1);
        const CaptureAttachment recording = model->attachments().first();
        QCOMPARE(recording.mimeType, QStringLiteral("audio/mp4"));
        QVERIFY(recording.data.size() > 1000);
        QVERIFY(QDir(m_root.filePath(QStringLiteral("recordings"))).isEmpty());
    }

    void theLimitEndsTheRecordingFromTheMeter()
    {
        auto model = makeModel(0.6);
        model->begin(QStringLiteral("voice"));
        QTRY_COMPARE(model->phase(), Phase::recording);
        QTRY_COMPARE_WITH_TIMEOUT(model->phase(), Phase::editing, 10000);
        QTRY_COMPARE(model->attachments().size(), 1);
        QCOMPARE(model->attachments().first().durationSeconds, std::optional<qint64>(1));
        QCOMPARE(model->error(), std::optional<QString>("Recordings can be up to 5 minutes. Yours was saved."));
    }

    // The device fails mid-recording (an element that errors after about
    // 1.4 s of tone, on the streaming thread): the recording ends by itself
    // and what was recorded up to the error is kept.
    void aDeviceErrorKeepsWhatWasRecorded()
    {
        auto model = makeModel(300, toneSource + QStringLiteral(" ! identity error-after=60"));
        model->begin(QStringLiteral("voice"));
        QTRY_COMPARE(model->phase(), Phase::recording);
        QTRY_COMPARE_WITH_TIMEOUT(model->attachments().size(), 1, 10000);
        QCOMPARE(model->phase(), Phase::editing);
        const CaptureAttachment recording = model->attachments().first();
        QCOMPARE(recording.mimeType, QStringLiteral("audio/mp4"));
        QVERIFY(recording.data.size() > 1000);
        QVERIFY(recording.durationSeconds >= 1);
        QCOMPARE(model->error(), std::nullopt);
        QVERIFY(QDir(m_root.filePath(QStringLiteral("recordings"))).isEmpty());
    }

    // No usable microphone: the source fails on its own thread right away.
    // The user is told so, never that the recording was too short.
    void aSourceThatFailsAtOnceSaysSo()
    {
        auto model = makeModel(300, toneSource + QStringLiteral(" ! identity error-after=1"));
        model->begin(QStringLiteral("voice"));
        QTRY_COMPARE_WITH_TIMEOUT(model->error(), std::optional<QString>(couldNotStart), 10000);
        QCOMPARE(model->phase(), Phase::editing);
        QVERIFY(model->attachments().isEmpty());
        QTRY_VERIFY(QDir(m_root.filePath(QStringLiteral("recordings"))).isEmpty());
    }

    // Finishing the file waits for the encoder's last buffers (here slowed
    // to 0.3 s each); the stop returns at once, without running the event
    // loop itself, and the recording arrives through the loop when the file
    // is done. How long the finish takes depends on where the stop finds the
    // stream, so the loop may not have ticked by then.
    void stoppingLeavesTheEventLoopRunning()
    {
        auto model = makeModel(300, toneSource + QStringLiteral(" ! identity sleep-time=300000"));
        model->begin(QStringLiteral("voice"));
        QTRY_COMPARE(model->phase(), Phase::recording);
        QTRY_VERIFY_WITH_TIMEOUT(model->recordingTime() >= 0.6, 10000);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        model->toggleRecording();
        QCOMPARE(model->phase(), Phase::editing);
        const int ticksAtStop = ticks;
        const qsizetype attachmentsAtStop = model->attachments().size();
        QTRY_COMPARE_WITH_TIMEOUT(model->attachments().size(), 1, 15000);
        QVERIFY2(ticksAtStop == 0 && attachmentsAtStop == 0,
                 qPrintable(QStringLiteral("%1 %2").arg(ticksAtStop).arg(attachmentsAtStop)));
        QCOMPARE(model->error(), std::nullopt);
    }

    void aModelThatGoesAwayTurnsTheMicrophoneOff()
    {
        auto model = makeModel(300);
        model->begin(QStringLiteral("voice"));
        QTRY_COMPARE(model->phase(), Phase::recording);
        model.reset();
        QVERIFY(QDir(m_root.filePath(QStringLiteral("recordings"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQuickCaptureRecording)
#include "tst_quickcapture_recording.moc"
