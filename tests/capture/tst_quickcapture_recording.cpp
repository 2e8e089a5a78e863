#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using Phase = QuickCaptureModel::Phase;

// The model with the real recorder (a test tone for the microphone) and
// the real Qt timers: the meter moves, and the recorder's limit ends the
// recording from inside a meter tick.
class TestQuickCaptureRecording : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

    std::unique_ptr<QuickCaptureModel> makeModel(double maxDuration)
    {
        VoiceRecorderSettings settings;
        settings.source = QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5");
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
        QCOMPARE(model->attachments().size(), 1);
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
        QCOMPARE(model->attachments().size(), 1);
        QCOMPARE(model->attachments().first().durationSeconds, std::optional<qint64>(1));
        QCOMPARE(model->error(), std::optional<QString>("Recordings can be up to 5 minutes. Yours was saved."));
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
