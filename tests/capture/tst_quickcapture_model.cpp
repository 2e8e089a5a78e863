/*
 * Exercises QuickCaptureModel from opening through recording, attaching and pasting to delivery,
 * and checks its phase, message, text and attachments after each step. The model runs on a real
 * CaptureSender, but the microphone, uploader, clock and timers under it are fakes that the tests
 * steer. Two kinds of waiting matter: permission answers, file reads and sends arrive through the
 * event loop and are awaited, while the meter and the delayed close move when a test advances the
 * scheduler. A test usually prepares a fake's next answer, calls the model, then checks both the
 * model and what the fake was asked to do.
 */
#include "CaptureFakes.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/send/CaptureSender.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;
using Phase = QuickCaptureModel::Phase;
using platform::Instant;

Q_DECLARE_METATYPE(BWDataError)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The user-facing texts are spelled out here and not taken from the model, so a changed wording
// makes these tests fail.
const QString tooShort = QStringLiteral("That recording was too short.");
const QString countLimit = QStringLiteral("You can attach up to 10 files.");
const QString byteLimit = QStringLiteral("Attachments can be up to 25 MB in total.");
const QString signInMessage = QStringLiteral("Sign in to Brindlewick to save captures.");
const QString fiveMinutes = QStringLiteral("Recordings can be up to 5 minutes. Yours was saved.");
const QString permissionMessage = QStringLiteral(
    "Brindlewick needs microphone access. Turn it on in System Settings > Privacy & Security > Microphone.");

// An attachment of an exact size whose content is there from the start, unlike one from
// addFiles(), which is read later.
CaptureAttachment blob(qint64 bytes, const QString& name = QStringLiteral("blob.bin"))
{
    return CaptureAttachment::upload(name, QByteArray(bytes, 'x'));
}

} // namespace

// The capture model with a fake microphone, a recording uploader behind the
// real sender, a pinned clock and hand-moved timers.
class TestQuickCaptureModel : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeRecorder> m_recorder;
    std::shared_ptr<FakeUploader> m_uploader;
    // Time stands still until a test calls advance(); pending() then tells whether the meter or
    // the close is still scheduled.
    std::shared_ptr<ManualScheduler> m_scheduler;
    std::shared_ptr<platform::FixedClock> m_clock;
    std::unique_ptr<QuickCaptureModel> m_model;
    std::unique_ptr<QTemporaryDir> m_files;
    // Read by the model through a lambda when it asks, so a test can sign out after the model was
    // built.
    bool m_signedIn = true;
    int m_closes = 0;
    int m_picks = 0;

    // Makes a file of the given size by resizing it, which spares building a large buffer. It
    // returns an empty path if the file cannot be opened.
    QString write(const QString& name, qint64 bytes)
    {
        const QString path = m_files->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.resize(bytes);
        return path;
    }

    // Starts a recording and waits for the (immediate) permission answer.
    bool record()
    {
        m_model->startRecording();
        // qWaitFor() runs the event loop, in which the permission answer arrives. The result is
        // false after five seconds, so callers wrap the call in QVERIFY.
        return QTest::qWaitFor([this] { return m_model->phase() == Phase::recording; }, 5000);
    }

    // No message and an empty one look alike here; tests that must tell them apart compare error()
    // with std::nullopt.
    QString errorText() const { return m_model->error().value_or(QString()); }

    // Files are read away from the GUI thread: their content arrives later.
    bool filesRead()
    {
        return QTest::qWaitFor([this] { return !m_model->isReadingFiles(); }, 5000);
    }

private Q_SLOTS:
    void init()
    {
        m_recorder = std::make_shared<FakeRecorder>();
        m_uploader = std::make_shared<FakeUploader>();
        m_scheduler = std::make_shared<ManualScheduler>();
        // File names are built from this instant in milliseconds: 1797411600.5 seconds gives the
        // 1797411600500 seen in the recording and clipboard names.
        m_clock = std::make_shared<platform::FixedClock>(Instant::fromSecondsSince1970(1797411600.5));
        m_signedIn = true;
        m_closes = 0;
        m_picks = 0;
        auto sender = std::make_shared<CaptureSender>([uploader = m_uploader] { return uploader; });
        m_model = std::make_unique<QuickCaptureModel>(
            sender, m_recorder, [this] { return m_signedIn; }, m_clock, m_scheduler);
        m_model->onClose = [this] { ++m_closes; };
        m_model->onPickFiles = [this] { ++m_picks; };
        m_files = std::make_unique<QTemporaryDir>();
    }

    // The model's callbacks count into this object, so it goes before init() resets the counters
    // for the next test.
    void cleanup() { m_model.reset(); }

    // --- begin ------------------------------------------------------------

    void beginFollowsTheMode_data()
    {
        QTest::addColumn<std::optional<QString>>("mode");
        QTest::addColumn<bool>("voicePreference");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("records");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("picks");

        QTest::newRow("no mode") << std::optional<QString>() << false << "" << false << 1 << 0;
        QTest::newRow("no mode, voice preference, empty") << std::optional<QString>() << true << "" << true << 0 << 0;
        QTest::newRow("no mode, voice preference, text")
            << std::optional<QString>() << true << "draft" << false << 1 << 0;
        QTest::newRow("voice") << std::optional<QString>("voice") << false << "" << true << 0 << 0;
        QTest::newRow("Voice is not voice") << std::optional<QString>("Voice") << false << "" << false << 1 << 0;
        QTest::newRow("file") << std::optional<QString>("file") << false << "" << false << 0 << 1;
        QTest::newRow("link") << std::optional<QString>("link") << false << "" << false << 1 << 0;
        QTest::newRow("note") << std::optional<QString>("note") << false << "" << false << 1 << 0;
    }
    void beginFollowsTheMode()
    {
        QFETCH(std::optional<QString>, mode);
        QFETCH(bool, voicePreference);
        QFETCH(QString, text);
        QFETCH(bool, records);
        QFETCH(int, focus);
        QFETCH(int, picks);
        // Both fields get the same value, so this table does not tell their effects apart.
        m_model->setPreference(BWCapturePreference{voicePreference, voicePreference});
        m_model->setText(text);
        m_model->begin(mode);
        // Recording begins after the permission answer, so it is awaited. Where none is expected,
        // one turn of the event loop gives an unwanted one the chance to show.
        if (records)
            QTRY_COMPARE(m_model->phase(), Phase::recording);
        else
            QTest::qWait(0);
        QCOMPARE(m_model->phase(), records ? Phase::recording : Phase::editing);
        // focusRequest() is a counter that grows with each request, so 0 means that the editor was
        // not asked to take the focus.
        QCOMPARE(m_model->focusRequest(), focus);
        QCOMPARE(m_picks, picks);
    }

    // --- recording ---------------------------------------------------------

    void recordingRunsTheMeter()
    {
        QSignalSpy awaiting(m_model.get(), &QuickCaptureModel::awaitingPermissionChanged);
        QSignalSpy changed(m_model.get(), &QuickCaptureModel::changed);
        m_model->startRecording();
        // The question is open as soon as startRecording() returns, and the model counts as busy
        // although the phase is not yet recording.
        QVERIFY(m_model->awaitingPermission());
        QVERIFY(m_model->isBusy());
        QTRY_COMPARE(m_model->phase(), Phase::recording);
        QVERIFY(!m_model->awaitingPermission());
        // One change when the question opens and one when it is answered.
        QCOMPARE(awaiting.size(), 2);
        QCOMPARE(m_model->levels(), QList<float>(40, 0.0f));

        m_recorder->time = 0.05;
        m_recorder->nextLevel = 0.25f;
        // One meter tick takes 50 ms. It reads the recorder's time and appends its level, while
        // the oldest level drops out, so the list keeps its 40 entries.
        m_scheduler->advance(50ms);
        QCOMPARE(m_model->recordingTime(), 0.05);
        QCOMPARE(m_model->levels().size(), 40);
        QCOMPARE(m_model->levels().last(), 0.25f);
        m_recorder->time = 0.1;
        m_recorder->nextLevel = 1.0f;
        m_scheduler->advance(50ms);
        // The newest level is last: after two ticks the final two entries are 0.25 and 1.0, and
        // the front is still silence.
        QCOMPARE(m_model->levels().mid(38), (QList<float>{0.25f, 1.0f}));
        QCOMPARE(m_model->levels().first(), 0.0f);
        QCOMPARE(m_model->levels().size(), 40);
        // With two permission changes this asks for at least 2 + 1 + 4 = 7 signals. It is a lower
        // bound, so further signals do no harm.
        QVERIFY(changed.size() >= awaiting.size() + 1 + 2 * 2); // + phase, then time and levels per tick
    }

    // Durations are rounded to the nearest second, with halves going up: 1.4 becomes 1, 1.5
    // becomes 2 and 0.6 becomes 1.
    void stoppingAttachesTheRecording_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("1.4 s") << 1.4 << qint64(1);
        QTest::newRow("1.5 s") << 1.5 << qint64(2);
        QTest::newRow("0.6 s") << 0.6 << qint64(1);
    }
    void stoppingAttachesTheRecording()
    {
        QFETCH(double, duration);
        QFETCH(qint64, seconds);
        QVERIFY(record());
        // The fake hands this out when it is stopped, so it has to be set before the toggle that
        // ends the recording.
        m_recorder->result = RecordedAudio{"aac-bytes", duration};
        m_model->toggleRecording();
        QCOMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(m_scheduler->pending(), 0); // the meter is gone
        QCOMPARE(m_model->attachments().size(), 1);
        const CaptureAttachment attachment = m_model->attachments().first();
        QCOMPARE(attachment.durationSeconds, std::optional<qint64>(seconds));
        QCOMPARE(attachment.filename, QStringLiteral("recording_1797411600500.m4a"));
        QCOMPARE(attachment.mimeType, QStringLiteral("audio/mp4"));
        QCOMPARE(attachment.source, CaptureAttachment::Source::recording);
        // The finished recording returns the focus to the editor, so the user can type on.
        QCOMPARE(m_model->focusRequest(), 1);
        QCOMPARE(m_model->error(), std::nullopt);
    }

    void aTooShortRecordingLeavesNothing()
    {
        QVERIFY(record());
        // An empty result stands for a recording with nothing usable in it. The model then shows a
        // message and, unlike after a kept or discarded recording, asks for no focus.
        m_recorder->result.reset();
        m_model->stopRecording();
        QCOMPARE(m_model->phase(), Phase::editing);
        QVERIFY(m_model->attachments().isEmpty());
        QCOMPARE(errorText(), tooShort);
        QCOMPARE(m_model->focusRequest(), 0);
    }

    void discardingThrowsTheRecordingAway()
    {
        m_model->submit(); // nothing to send: sets no message
        QVERIFY(record());
        m_model->discardRecording();
        // Discarding goes through the recorder's cancel and not its stop, so no result is produced
        // that could be attached.
        QCOMPARE(m_recorder->cancels, 1);
        QCOMPARE(m_recorder->stops, 0);
        QCOMPARE(m_model->phase(), Phase::editing);
        QVERIFY(m_model->attachments().isEmpty());
        QCOMPARE(m_model->focusRequest(), 1);
        QCOMPARE(m_scheduler->pending(), 0);
    }

    void theLimitKeepsTheRecordingAndSaysSo()
    {
        QVERIFY(record());
        // The model is not told of the stop; it notices on the next meter tick, which is why the
        // scheduler is advanced by 50 ms.
        m_recorder->recording = false; // stopped by itself at 300 s
        m_recorder->result = RecordedAudio{"aac", 300.0};
        m_scheduler->advance(50ms);
        QCOMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().durationSeconds, std::optional<qint64>(300));
        QCOMPARE(errorText(), fiveMinutes);
    }

    // "Saved" must not be said of a recording that could not be attached.
    void theLimitMessageIsNotShownForALostRecording()
    {
        // Fills all ten places, so the recording that ends below cannot be attached and the count
        // message has to win over "Yours was saved".
        for (int i = 0; i < 10; ++i)
            m_model->addAttachment(blob(1));
        QVERIFY(record());
        m_recorder->recording = false;
        m_recorder->result = RecordedAudio{"aac", 300.0};
        m_scheduler->advance(50ms);
        QCOMPARE(m_model->attachments().size(), 10);
        QCOMPARE(errorText(), countLimit);

        // Starting again works with a full list, because the limit is applied when the recording
        // ends. This time there is no result, so the too-short message is due and not the count
        // limit.
        QVERIFY(record());
        m_recorder->recording = false;
        m_recorder->result.reset(); // could not be finished
        m_scheduler->advance(50ms);
        QCOMPARE(errorText(), tooShort);
    }

    void refusedPermissionLeavesEditing()
    {
        m_recorder->allow = false;
        m_model->startRecording();
        QTRY_COMPARE(m_model->error(), std::optional<QString>(permissionMessage));
        QCOMPARE(m_model->phase(), Phase::editing);
        QVERIFY(!m_model->awaitingPermission());
        // A refusal must stop the model before it touches the recorder.
        QCOMPARE(m_recorder->starts, 0);

        // A refusal is not remembered: the next start asks again, making two requests, and clears
        // the old message once it succeeds.
        m_recorder->allow = true;
        QVERIFY(record());
        QCOMPARE(m_recorder->permissionRequests, 2);
        QCOMPARE(m_model->error(), std::nullopt);
    }

    void aRecorderThatCannotStartSaysSo()
    {
        // Permission is given here, but the start itself fails. The model has to return to editing
        // and leave no meter tick scheduled.
        m_recorder->failStart = true;
        m_model->startRecording();
        QTRY_COMPARE(m_model->error(),
                     std::optional<QString>("Couldn't start recording. Check that a microphone is connected."));
        QCOMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(m_scheduler->pending(), 0);
    }

    void onlyOnePermissionQuestionAtATime()
    {
        // Leaves the question open, so that the toggle and the voice mode arrive while an answer
        // is still due. They must join the open question: one request, and one start after the
        // answer.
        m_recorder->holdPermission = true;
        m_model->startRecording();
        m_model->toggleRecording();
        m_model->begin(QStringLiteral("voice"));
        QCOMPARE(m_recorder->permissionRequests, 1);
        m_recorder->answer(true);
        QTRY_COMPARE(m_model->phase(), Phase::recording);
        QCOMPARE(m_recorder->starts, 1);
    }

    // Sent, hidden or dismissed while the question is open: the answer
    // arrives to a capture nobody looks at, and the microphone stays off.
    void noRecordingAfterTheUserMovedOn_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("submit") << "submit";
        QTest::newRow("submit that goes nowhere") << "empty submit";
        QTest::newRow("Esc hides the panel") << "hide";
        QTest::newRow("hidden and shown again") << "hide and show";
    }
    void noRecordingAfterTheUserMovedOn()
    {
        QFETCH(QString, action);
        m_recorder->holdPermission = true;
        m_model->startRecording();
        QVERIFY(m_model->awaitingPermission());
        if (action == QLatin1String("submit")) {
            m_model->setText(QStringLiteral("note"));
            m_model->submit();
            // The note is delivered while the permission question is still open, so the question
            // does not hold up a send.
            QTRY_COMPARE(m_model->phase(), Phase::saved);
            m_model->begin(); // shown again before the answer
        } else if (action == QLatin1String("empty submit")) {
            // There is nothing to send, yet the call still withdraws the wish to record.
            m_model->submit();
        } else {
            m_model->panelDidHide();
            if (action == QLatin1String("hide and show"))
                m_model->begin();
        }
        QCOMPARE(m_model->phase(), Phase::editing);
        // Permission is granted, so the recorder stays off because the user moved on and not
        // because of a refusal.
        m_recorder->answer(true);
        QTRY_VERIFY(!m_model->awaitingPermission());
        // One more turn of the event loop, so that a recording started late would be seen by the
        // checks below.
        QTest::qWait(0);
        QCOMPARE(m_recorder->starts, 0);
        QCOMPARE(m_model->phase(), Phase::editing);
        QVERIFY(!m_model->isBusy());
    }

    void hidingKeepsARunningRecording()
    {
        m_model->setText(QStringLiteral("draft"));
        QVERIFY(record());
        m_recorder->result = RecordedAudio{"aac", 2.0};
        // Hiding ends a running recording the way a stop does: the result is attached and the
        // draft stays. This differs from an open permission question, where hiding means that no
        // recording starts.
        m_model->panelDidHide();
        QCOMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->text(), QStringLiteral("draft"));
    }

    // --- attachments --------------------------------------------------------

    void theEleventhAttachmentIsRefused()
    {
        for (int i = 0; i < 10; ++i)
            m_model->addAttachment(blob(1));
        const QList<CaptureAttachment> before = m_model->attachments();
        // addAttachment() throws at the limit, while addFiles() below turns the same limit into a
        // message on the model.
        QVERIFY_THROWS_EXCEPTION(QuickCaptureModel::LimitError, m_model->addAttachment(blob(1)));
        try {
            m_model->addAttachment(blob(1));
        } catch (const QuickCaptureModel::LimitError& limit) {
            QCOMPARE(limit.message, countLimit);
        }
        QCOMPARE(m_model->attachments(), before);

        // The count is checked as the files are added and not after they are read, so the message
        // is there without waiting.
        m_model->addFiles({QUrl::fromLocalFile(write("eleven.txt", 1))});
        QCOMPARE(errorText(), countLimit);
        QCOMPARE(m_model->attachments(), before);
    }

    // The limit is inclusive: 25 MB is 25 * 1024 * 1024 = 26214400 bytes, reached here as 26213400
    // + 1000. One byte more is refused.
    void exactlyTheByteLimitIsAllowed()
    {
        m_model->addAttachment(blob(QuickCaptureModel::maxAttachmentBytes - 1000));
        m_model->addAttachment(blob(1000));
        QCOMPARE(m_model->totalAttachmentBytes(), 26214400);
        try {
            m_model->addAttachment(blob(1));
            // Without this line the test would pass if nothing were thrown.
            QFAIL("one byte over the limit was accepted");
        } catch (const QuickCaptureModel::LimitError& limit) {
            QCOMPARE(limit.message, byteLimit);
        }
        // Frees the 1000 bytes of the second attachment, so a file of exactly that size fits
        // again.
        m_model->removeAttachment(m_model->attachments().last().id);
        m_model->addFiles({QUrl::fromLocalFile(write("fits.bin", 1000))});
        QVERIFY(filesRead());
        QCOMPARE(m_model->totalAttachmentBytes(), 26214400);
        QCOMPARE(m_model->error(), std::nullopt);
        m_model->addFiles({QUrl::fromLocalFile(write("one-more.bin", 1))});
        QVERIFY(filesRead());
        QCOMPARE(errorText(), byteLimit);
        // The refused file was listed while it was read and has to be taken out again, leaving the
        // large blob and fits.bin.
        QCOMPARE(m_model->attachments().size(), 2);
    }

    void aLimitStopsTheRestOfTheFiles()
    {
        // The second file fills the whole limit, so with the 10 bytes of a.txt it is 10 too many.
        // c.txt would still fit but is dropped: reaching a limit ends the batch.
        m_model->addFiles({QUrl::fromLocalFile(write("a.txt", 10)),
                           QUrl::fromLocalFile(write("huge.bin", QuickCaptureModel::maxAttachmentBytes)),
                           QUrl::fromLocalFile(write("c.txt", 10))});
        QVERIFY(filesRead());
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().filename, QStringLiteral("a.txt"));
        QCOMPARE(errorText(), byteLimit);
    }

    void anUnreadableFileIsReportedAndSkipped()
    {
        const QUrl missing = QUrl::fromLocalFile(m_files->filePath(QStringLiteral("gone.pdf")));
        m_model->addFiles({missing});
        QVERIFY(filesRead());
        QCOMPARE(errorText(), QStringLiteral("Couldn't read gone.pdf."));
        // An unreadable file, unlike a limit, does not end the batch: b.txt behind it is still
        // attached.
        m_model->addFiles({missing, QUrl::fromLocalFile(write("b.txt", 3))});
        QVERIFY(filesRead());
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().mimeType, QStringLiteral("text/plain"));
        QCOMPARE(m_model->attachments().first().kind, CaptureAttachment::Kind::text);
        QCOMPARE(m_model->error(), std::nullopt); // the later success cleared it
    }

    // A file's attachment is there at once and its content follows; a send
    // made before then waits, and goes out only whole.
    void aSendWaitsForTheFilesBeingRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("sent"); // nothing sent: empty
        QTest::addColumn<QString>("message");
        QTest::newRow("read") << "report.txt" << QStringList{"kept.bin", "report.txt"} << QString();
        QTest::newRow("unreadable") << "gone.pdf" << QStringList() << "Couldn't read gone.pdf.";
        QTest::newRow("over the byte limit") << "large.txt" << QStringList() << byteLimit;
        QTest::newRow("removed while read") << "removed.txt" << QStringList{"kept.bin"} << QString();
    }
    void aSendWaitsForTheFilesBeingRead()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, sent);
        QFETCH(QString, message);
        // Picks how much space is left beside kept.bin. For large.txt it is 5 bytes, too few for
        // the 10 written below; in the other rows kept.bin has 2 bytes and the file fits easily.
        const qint64 room = file == QLatin1String("large.txt") ? 5 : QuickCaptureModel::maxAttachmentBytes - 2;
        m_model->setText(QStringLiteral("with the file"));
        m_model->addAttachment(blob(QuickCaptureModel::maxAttachmentBytes - room, QStringLiteral("kept.bin")));
        const QString path = file == QLatin1String("gone.pdf") ? m_files->filePath(file) : write(file, 10);
        m_model->addFiles({QUrl::fromLocalFile(path)});
        // The file counts as an attachment at once, marked as pending until its content has
        // arrived.
        QCOMPARE(m_model->attachments().size(), 2);
        QVERIFY(m_model->attachments().last().contentPending);
        QVERIFY(m_model->isReadingFiles());

        m_model->submit();
        // The model is already saving while it waits for the content, though the uploader has not
        // been called.
        QCOMPARE(m_model->phase(), Phase::saving);
        // Removing the file during the wait does not cancel the send, which then goes out with
        // kept.bin alone.
        if (file == QLatin1String("removed.txt"))
            m_model->removeAttachment(m_model->attachments().last().id);
        QVERIFY(m_uploader->calls.isEmpty());
        if (!sent.isEmpty()) {
            QTRY_COMPARE(m_model->phase(), Phase::saved);
            QCOMPARE(m_uploader->calls.size(), 1);
            const QJsonArray records = m_uploader->calls.first().body->value("attachments").toArray();
            QStringList names;
            for (const QJsonValue& record : records)
                names.append(record.toObject().value("filename").toString());
            QCOMPARE(names, sent);
            // The size is that of the file's real content, which shows that the record was built
            // after the read and not from the pending entry.
            if (sent.contains(file))
                QCOMPARE(records.last().toObject().value("size_bytes").toInteger(), 10);
            return;
        }
        // Nothing goes out; the text and the other attachment stay.
        QTRY_COMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(errorText(), message);
        QCOMPARE(m_model->text(), QStringLiteral("with the file"));
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().filename, QStringLiteral("kept.bin"));
        // A failed read cancels the waiting send for good; one more turn of the event loop would
        // bring out a late one.
        QTest::qWait(0);
        QVERIFY(m_uploader->calls.isEmpty());
    }

    // Neither a pipe nor a folder is read: a pipe without a writer would
    // block the panel for good.
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("device") << "device";
        QTest::newRow("not a local file") << "remote";
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QUrl url;
        QString expected;
        if (kind == QLatin1String("fifo")) {
            const QString path = m_files->filePath(QStringLiteral("pipe"));
            // Nobody opens this pipe for writing, so a plain blocking open for reading would wait
            // without end.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            url = QUrl::fromLocalFile(path);
            expected = QStringLiteral("Couldn't read pipe.");
        } else if (kind == QLatin1String("folder")) {
            // The trailing slash is deliberate: the message must still name the folder, although a
            // file name taken from such a path would be empty.
            url = QUrl::fromLocalFile(m_files->path() + QStringLiteral("/"));
            expected = QStringLiteral("Couldn't read %1.").arg(QFileInfo(m_files->path()).fileName());
        } else if (kind == QLatin1String("device")) {
            // Reading this device does not come to an end, so it must be refused by its type and
            // not by its size.
            url = QUrl::fromLocalFile(QStringLiteral("/dev/zero"));
            expected = QStringLiteral("Couldn't read zero.");
        } else {
            // A web address is not fetched; it is reported like an unreadable file, under the last
            // part of its path.
            url = QUrl(QStringLiteral("https://example.com/file.pdf"));
            expected = QStringLiteral("Couldn't read file.pdf.");
        }
        m_model->addFiles({url});
        QVERIFY(filesRead());
        QCOMPARE(errorText(), expected);
        QVERIFY(m_model->attachments().isEmpty());
    }

    void removingClearsTheMessage()
    {
        m_model->addAttachment(blob(1, "a"));
        m_model->addAttachment(blob(1, "b"));
        m_model->addAttachment(blob(1, "c"));
        // Sets a message, so that the removal has something to clear.
        m_model->addFiles({QUrl::fromLocalFile(m_files->filePath(QStringLiteral("gone")))});
        QVERIFY(filesRead());
        m_model->removeAttachment(m_model->attachments().at(1).id);
        QCOMPARE(m_model->attachments().size(), 2);
        QCOMPARE(m_model->attachments().at(0).filename, QStringLiteral("a"));
        QCOMPARE(m_model->attachments().at(1).filename, QStringLiteral("c"));
        QCOMPARE(m_model->error(), std::nullopt);
        m_model->addFiles({QUrl::fromLocalFile(m_files->filePath(QStringLiteral("gone")))});
        QVERIFY(filesRead());
        // An id that matches nothing removes nothing, but the message is cleared all the same.
        m_model->removeAttachment(QUuid::createUuid());
        QCOMPARE(m_model->attachments().size(), 2);
        QCOMPARE(m_model->error(), std::nullopt);
    }

    // --- paste --------------------------------------------------------------

    void pasteTakesFilesFirst()
    {
        // The clipboard offers a local file, a web link and an image together. The file wins, and
        // the other two add no attachment of their own.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(write("photo.png", 5)), QUrl(QStringLiteral("https://example.com/"))});
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        data.setImageData(image);
        QVERIFY(m_model->paste(data));
        QVERIFY(filesRead());
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().filename, QStringLiteral("photo.png"));
        QCOMPARE(m_model->attachments().first().source, CaptureAttachment::Source::upload);
    }

    // A pasted image is encoded in memory and attached at once, so nothing is awaited. The
    // half-transparent colour has to survive, which a format without alpha would not manage.
    void pasteTakesAnImageAsPNG()
    {
        QMimeData data;
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, 200));
        data.setImageData(image);
        QVERIFY(m_model->paste(data));
        QCOMPARE(m_model->attachments().size(), 1);
        const CaptureAttachment attachment = m_model->attachments().first();
        QCOMPARE(attachment.filename, QStringLiteral("clipboard-1797411600500.png"));
        QCOMPARE(attachment.mimeType, QStringLiteral("image/png"));
        QCOMPARE(attachment.source, CaptureAttachment::Source::clipboard);
        // These eight bytes are the signature that opens every PNG file.
        QVERIFY(attachment.data.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage decoded = QImage::fromData(attachment.data, "PNG");
        QCOMPARE(decoded.size(), QSize(8, 6));
        QCOMPARE(decoded.pixelColor(3, 3), QColor(10, 20, 30, 200));
    }

    // A result of false tells the caller to insert the text itself. The web link does not count as
    // a file, so it does not claim the paste.
    void pasteLeavesTextToTheEditor()
    {
        QMimeData data;
        data.setText(QStringLiteral("just words"));
        data.setUrls({QUrl(QStringLiteral("https://example.com/"))});
        QVERIFY(!m_model->paste(data));
        QVERIFY(m_model->attachments().isEmpty());
    }

    // --- submit and delivery -------------------------------------------------

    void submitSendsAndClosesAfterSaved()
    {
        // The blanks around the text are there to show that the delivered content is trimmed.
        m_model->setText(QStringLiteral("  buy milk \n"));
        m_model->addAttachment(blob(3, QStringLiteral("list.pdf")));
        QVERIFY(m_model->canSubmit());
        m_model->submit();
        QCOMPARE(m_model->phase(), Phase::saving);
        QVERIFY(m_model->isBusy());
        QVERIFY(!m_model->canSubmit());
        QTRY_COMPARE(m_model->phase(), Phase::saved);
        QCOMPARE(m_uploader->calls.size(), 1);
        QCOMPARE(m_uploader->calls.first().body->value("content").toString(), QStringLiteral("buy milk"));
        QCOMPARE(m_uploader->calls.first().body->value("attachments").toArray().size(), 1);
        QVERIFY(m_model->text().isEmpty());
        QVERIFY(m_model->attachments().isEmpty());

        m_model->submit(); // nothing happens in saved
        // The panel closes 700 ms after the capture was saved: nothing at 699 ms, and one close a
        // millisecond later.
        m_scheduler->advance(699ms);
        QCOMPARE(m_closes, 0);
        m_scheduler->advance(1ms);
        QCOMPARE(m_closes, 1);
        QCOMPARE(m_uploader->calls.size(), 1);
    }

    // What the user typed while the capture was on its way: what was sent
    // leaves the editor, what came after it stays for the next capture; a
    // text changed within what was sent stays whole.
    void typingDuringTheSendKeepsOnlyWhatCameAfter_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("left");
        QTest::newRow("unchanged") << "second draft"
                                   << "second draft"
                                   << "";
        QTest::newRow("typed on") << "second draft"
                                  << "second draft abc"
                                  << " abc";
        QTest::newRow("a new line") << "second draft"
                                    << "second draft\nthird"
                                    << "\nthird";
        // What is removed is the text as typed, not the trimmed form that was sent. The line break
        // belonged to the sent text, so "third" is left without it.
        QTest::newRow("blanks sent as typed") << " second draft\n"
                                              << " second draft\nthird"
                                              << "third";
        // The text no longer starts with what was sent, so nothing can be cut off the front and it
        // stays whole.
        QTest::newRow("edited within") << "second draft"
                                       << "second rough draft"
                                       << "second rough draft";
        QTest::newRow("cut short") << "second draft"
                                   << "second dr"
                                   << "second dr";
        QTest::newRow("typed before") << "second draft"
                                      << "a second draft"
                                      << "a second draft";
        QTest::newRow("cleared") << "second draft"
                                 << ""
                                 << "";
    }

    void typingDuringTheSendKeepsOnlyWhatCameAfter()
    {
        QFETCH(QString, sent);
        QFETCH(QString, meanwhile);
        QFETCH(QString, left);
        // Holds the delivery open so that the user's edit falls between the send and its answer.
        m_uploader->hold = true;
        m_model->setText(sent);
        m_model->submit();
        // Waits until the upload is under way. An edit made earlier might change what is sent and
        // not what is left over.
        QTRY_COMPARE(m_uploader->calls.size(), 1);
        m_model->setText(meanwhile);
        m_uploader->release();
        QTRY_COMPARE(m_model->phase(), Phase::saved);
        QCOMPARE(m_model->text(), left);
        // The edit must not reach the capture already on its way.
        QCOMPARE(m_uploader->calls.first().body->value("content").toString(), sent.trimmed());
    }

    void hidingBeforeTheCloseResets()
    {
        m_model->setText(QStringLiteral("note"));
        m_model->submit();
        QTRY_COMPARE(m_model->phase(), Phase::saved);
        m_scheduler->advance(300ms);
        // 300 of the 700 ms have passed. Hiding has to cancel the scheduled close, or it would
        // shut a panel opened again in the meantime.
        m_model->panelDidHide();
        QCOMPARE(m_model->phase(), Phase::editing);
        m_scheduler->advance(1000ms);
        QCOMPARE(m_closes, 0);
    }

    void submitWhileRecordingSendsBothTogether()
    {
        m_model->setText(QStringLiteral("listen"));
        QVERIFY(record());
        m_recorder->result = RecordedAudio{"aac", 3.0};
        // A running recording does not block a submit: submit() ends it first and sends its result
        // along with the text.
        QVERIFY(m_model->canSubmit());
        m_model->submit();
        QCOMPARE(m_model->phase(), Phase::saving);
        QTRY_COMPARE(m_model->phase(), Phase::saved);
        QCOMPARE(m_uploader->calls.size(), 1);
        const QJsonObject body = *m_uploader->calls.first().body;
        // A capture with text keeps the type "text" even when it carries a recording.
        QCOMPARE(body.value("type").toString(), QStringLiteral("text"));
        QCOMPARE(body.value("attachments").toArray().first().toObject().value("duration_seconds").toInt(), 3);
    }

    void submitWhileATooShortRecordingRunsSendsNothing()
    {
        QVERIFY(record());
        // There is no text and the recording yields nothing, so submit() is left without content:
        // it reports the short recording and stays in editing.
        m_recorder->result.reset();
        m_model->submit();
        QCOMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(errorText(), tooShort);
        QTest::qWait(0);
        QVERIFY(m_uploader->calls.isEmpty());
    }

    void submitWithoutASessionAsksToSignIn()
    {
        m_signedIn = false;
        m_model->setText(QStringLiteral("note"));
        m_model->submit();
        // The session is checked before anything is sent, so the phase does not pass through
        // saving.
        QCOMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(errorText(), signInMessage);
        QTest::qWait(0);
        QVERIFY(m_uploader->calls.isEmpty());
    }

    void blankTextIsNotSubmitted()
    {
        // Blanks, line breaks and tabs count as empty. The submit is ignored without a message,
        // unlike one without a session.
        m_model->setText(QStringLiteral(" \n\t"));
        QVERIFY(m_model->isEmpty());
        QVERIFY(!m_model->canSubmit());
        m_model->submit();
        QCOMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(m_model->error(), std::nullopt);
    }

    void failedDeliveriesKeepTheCapture_data()
    {
        QTest::addColumn<std::optional<BWDataError>>("failure");
        QTest::addColumn<QString>("message");
        // Shortens the table: a failure without a value stands for one that is not a BWDataError,
        // and the test passes it to the fake as failOther.
        const auto row = [](const char* name, std::optional<BWDataError> failure, const char* message) {
            QTest::newRow(name) << failure << QString::fromUtf8(message);
        };
        row("400", BWDataError::server(400), "That didn't go through. Check it and try again.");
        row("402", BWDataError::server(402), "That needs a paid plan.");
        row("403", BWDataError::server(403), "You don't have access to that.");
        row("404", BWDataError::server(404), "That item is gone. It may have been handled already.");
        row("409", BWDataError::server(409), "That changed somewhere else. Refresh and try again.");
        row("413", BWDataError::server(413), "That's too big to send. Try fewer or smaller files.");
        row("429", BWDataError::server(429), "Too many requests. Try again in a minute.");
        row("500", BWDataError::server(500), "Brindlewick is having trouble right now. Try again soon.");
        row("signed out", BWDataError::signedOut(), "Sign in to Brindlewick to save captures.");
        row("offline", BWDataError::offline(), "Couldn't reach Brindlewick. Check your connection and try again.");
        row("undecodable", BWDataError::decoding(), "Brindlewick sent something unexpected. Try again soon.");
        row("other failure", std::nullopt, "Couldn't save your capture. Try again.");
    }
    void failedDeliveriesKeepTheCapture()
    {
        QFETCH(std::optional<BWDataError>, failure);
        QFETCH(QString, message);
        m_uploader->failWith = failure;
        // Exactly one of the two settings is active, so each row tests one kind of failure.
        m_uploader->failOther = !failure;
        m_model->setText(QStringLiteral("keep me"));
        m_model->addAttachment(blob(2));
        m_model->submit();
        QCOMPARE(m_model->phase(), Phase::saving);
        QTRY_COMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(errorText(), message);
        QCOMPARE(m_model->text(), QStringLiteral("keep me"));
        QCOMPARE(m_model->attachments().size(), 1);
        // Longer than the 700 ms after which a saved capture closes, so a close scheduled by
        // mistake would show.
        m_scheduler->advance(1000ms);
        QCOMPARE(m_closes, 0);

        m_uploader->failWith.reset();
        m_uploader->failOther = false;
        // The text and attachment are not set again: the retry sends what the failure left in
        // place and clears the message.
        m_model->submit(); // another try
        QTRY_COMPARE(m_model->phase(), Phase::saved);
        QCOMPARE(m_model->error(), std::nullopt);
    }

    // The message of a failed delivery is about the show it was said in:
    // hidden, the panel keeps the capture and drops the message.
    void hidingDropsTheMessageAndKeepsTheCapture()
    {
        m_uploader->failWith = BWDataError::offline();
        m_model->setText(QStringLiteral("keep me"));
        m_model->submit();
        QTRY_VERIFY(m_model->error().has_value());
        // Starts after the failure, so what it records comes from the hiding. Without a signal a
        // view would go on showing the dropped message.
        QSignalSpy changes(m_model.get(), &QuickCaptureModel::changed);
        m_model->panelDidHide();
        QCOMPARE(m_model->error(), std::nullopt);
        QVERIFY(!changes.isEmpty());
        QCOMPARE(m_model->text(), QStringLiteral("keep me"));
        QCOMPARE(m_model->phase(), Phase::editing);
    }

    void beginAfterSavedResets()
    {
        m_model->setText(QStringLiteral("note"));
        m_model->submit();
        QTRY_COMPARE(m_model->phase(), Phase::saved);
        // Opening within the 700 ms starts a new capture at once and cancels the old close, which
        // would otherwise shut the panel while the user types.
        m_model->begin(QStringLiteral("note"));
        QCOMPARE(m_model->phase(), Phase::editing);
        QCOMPARE(m_model->recordingTime(), 0.0);
        m_scheduler->advance(1000ms);
        QCOMPARE(m_closes, 0);
    }
};

// No windows are shown here, so a core application is enough; it supplies the event loop that the
// waits depend on.
QTEST_GUILESS_MAIN(TestQuickCaptureModel)
#include "tst_quickcapture_model.moc"
