#include "Brindlewick/capture/voice/VoiceRecorder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <gst/pbutils/pbutils.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A live tone in place of the microphone: it runs in real time, as a
// microphone does.
const QString toneSource = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5");
const QString silentSource = QStringLiteral("audiotestsrc is-live=true wave=silence");

// What GStreamer's own discoverer reads from a file.
struct Discovered {
    QString container;
    QString audio;
    double duration = 0;
};

std::optional<Discovered> discover(const QString& file)
{
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return std::nullopt;
    }
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    g_clear_error(&error);
    std::optional<Discovered> found;
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        Discovered discovered;
        discovered.duration = static_cast<double>(gst_discoverer_info_get_duration(info)) / GST_SECOND;
        GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(info);
        if (GstCaps* caps = top ? gst_discoverer_stream_info_get_caps(top) : nullptr) {
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            gchar* text = gst_structure_to_string(s);
            discovered.container = QString::fromUtf8(text);
            g_free(text);
            gst_caps_unref(caps);
        }
        if (top)
            gst_discoverer_stream_info_unref(top);
        GList* audio = gst_discoverer_info_get_audio_streams(info);
        if (audio) {
            auto* stream = static_cast<GstDiscovererStreamInfo*>(audio->data);
            if (GstCaps* caps = gst_discoverer_stream_info_get_caps(stream)) {
                gchar* text = gst_caps_to_string(caps);
                discovered.audio = QString::fromUtf8(text);
                g_free(text);
                gst_caps_unref(caps);
            }
        }
        gst_discoverer_stream_info_list_free(audio);
        found = discovered;
    }
    if (info)
        gst_discoverer_info_unref(info);
    g_object_unref(discoverer);
    return found;
}

// The discoverer reads files: the recording's bytes go into a scratch file.
std::optional<Discovered> discoverBytes(const QByteArray& data)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/recording-XXXXXX.m4a"));
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return std::nullopt;
    return discover(file.fileName());
}

uint modeOf(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 0777;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

struct StopOutcome {
    bool done = false;
    std::optional<RecordedAudio> recording;
    std::exception_ptr failure;
};

QCoro::Task<> collect(QCoro::Task<std::optional<RecordedAudio>> stop, std::shared_ptr<StopOutcome> outcome)
{
    try {
        outcome->recording = co_await std::move(stop);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

// What a stop answers (or throws), waited for with the event loop running.
std::optional<RecordedAudio> stopped(VoiceRecorder& recorder)
{
    auto outcome = std::make_shared<StopOutcome>();
    collect(recorder.stop(), outcome);
    if (!QTest::qWaitFor([&outcome] { return outcome->done; }, 30000))
        throw std::runtime_error("the stop never ended");
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return outcome->recording;
}

// A source that stalls until the test lets it go: a named pipe that nobody
// writes to, so the source's thread waits in read() (which no state change
// interrupts). Held open for writing here, so the source's open() returns.
// Let go by release(), or by itself after `bound` should the test be held
// up in the meantime.
class StalledSource {
public:
    StalledSource(const QString& folder, std::chrono::seconds bound)
        : m_path(folder + QStringLiteral("/stalled"))
    {
        const QByteArray path = QFile::encodeName(m_path);
        if (::mkfifo(path.constData(), 0600) == 0)
            m_fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        m_guard = std::thread([this, bound] {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, bound, [this] { return m_ending; });
            lock.unlock();
            release();
        });
    }
    ~StalledSource()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        m_guard.join();
        QFile::remove(m_path);
    }

    bool isValid() const { return m_fd >= 0; }
    QString description() const { return QStringLiteral("filesrc location=") + m_path; }
    bool isReleased() const { return m_released.load(); }
    // The last writer goes: the source reads the end of the stream.
    void release()
    {
        if (!m_released.exchange(true) && m_fd >= 0)
            ::close(m_fd);
    }

private:
    QString m_path;
    int m_fd = -1;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::thread m_guard;
};

} // namespace

// The recorder over GStreamer, with a test tone in place of the microphone.
class TestVoiceRecorder : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;

    VoiceRecorderSettings settings(const QString& source = toneSource, double maxDuration = 300) const
    {
        VoiceRecorderSettings settings;
        settings.source = source;
        settings.folder = m_folder;
        settings.maxDuration = maxDuration;
        return settings;
    }

    // Lets the pipeline run for about `ms` of real time.
    static void runFor(int ms)
    {
        QTimer timer;
        timer.setSingleShot(true);
        QSignalSpy done(&timer, &QTimer::timeout);
        timer.start(ms);
        QVERIFY(done.wait(ms + 5000));
    }

private Q_SLOTS:
    void init() { m_folder = m_root.path() + QStringLiteral("/recordings"); }

    void levelFollowsTheAveragePower_data()
    {
        QTest::addColumn<double>("decibels");
        QTest::addColumn<float>("level");
        QTest::newRow("below the floor") << -60.0 << 0.0f;
        QTest::newRow("the floor") << -45.0 << 0.0f;
        QTest::newRow("halfway") << -22.5 << 0.25f;
        QTest::newRow("full scale") << 0.0 << 1.0f;
        QTest::newRow("above full scale") << 3.0 << 1.0f;
        QTest::newRow("silence") << -std::numeric_limits<double>::infinity() << 0.0f;
    }
    void levelFollowsTheAveragePower()
    {
        QFETCH(double, decibels);
        QFETCH(float, level);
        QCOMPARE(VoiceRecorder::levelForPower(decibels), level);
    }

    void permissionIsGrantedFromTheEventLoop()
    {
        VoiceRecorder recorder(settings());
        QCoro::Task<bool> answer = recorder.requestPermission();
        QVERIFY(!answer.isReady()); // answered later, as a real prompt would be
        QVERIFY(QCoro::waitFor(std::move(answer)));
    }

    void idleRecorderDoesNothing()
    {
        VoiceRecorder recorder(settings());
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recorder.currentTime(), 0.0);
        QCOMPARE(recorder.level(), 0.0f);
        QCOMPARE(stopped(recorder), std::nullopt);
        recorder.cancel();
        QVERIFY(!QDir(m_folder).exists() || filesIn(m_folder).isEmpty());
    }

    // About a second of tone: a private file while it runs, a finished AAC in
    // MP4 of the right length afterwards, and no file left behind.
    void recordsAacInMp4()
    {
        VoiceRecorder recorder(settings());
        recorder.start();
        QVERIFY(recorder.isRecording());
        const QString file = recorder.fileName();
        QVERIFY(QFileInfo(file).fileName().startsWith(QLatin1String("capture-")));
        QVERIFY(file.endsWith(QLatin1String(".m4a")));
        QCOMPARE(modeOf(m_folder), 0700u);
        QCOMPARE(modeOf(file), 0600u);

        QTRY_VERIFY_WITH_TIMEOUT(recorder.level() > 0.3f, 5000); // a sine at half volume is about -9 dB
        QTRY_VERIFY_WITH_TIMEOUT(recorder.currentTime() >= 1.0, 10000);
        const std::optional<RecordedAudio> recording = stopped(recorder);
        QVERIFY(recording);
        QVERIFY(!recorder.isRecording());
        QVERIFY(!QFile::exists(file));
        QVERIFY(filesIn(m_folder).isEmpty());
        QVERIFY(recording->duration >= 1.0 && recording->duration < 2.0);

        const std::optional<Discovered> discovered = discoverBytes(recording->data);
        QVERIFY(discovered);
        QVERIFY2(discovered->container.startsWith(QLatin1String("video/quicktime")), qPrintable(discovered->container));
        QVERIFY2(discovered->audio.startsWith(QLatin1String("audio/mpeg"))
                     && discovered->audio.contains("mpegversion=(int)4"),
                 qPrintable(discovered->audio));
        QVERIFY2(discovered->audio.contains("rate=(int)44100") && discovered->audio.contains("channels=(int)1"),
                 qPrintable(discovered->audio));
        QVERIFY2(std::abs(discovered->duration - recording->duration) < 0.15,
                 qPrintable(QStringLiteral("%1 vs %2").arg(discovered->duration).arg(recording->duration)));
    }

    void silenceKeepsTheMeterDown()
    {
        VoiceRecorder recorder(settings(silentSource));
        recorder.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.currentTime() >= 0.3, 5000);
        QCOMPARE(recorder.level(), 0.0f);
        recorder.cancel();
    }

    void tooShortRecordingIsDropped()
    {
        VoiceRecorder recorder(settings());
        recorder.start();
        const QString file = recorder.fileName();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.currentTime() > 0, 5000);
        QVERIFY(recorder.currentTime() < 0.5);
        QCOMPARE(stopped(recorder), std::nullopt);
        QVERIFY(!QFile::exists(file));
    }

    // The limit stops the writing by itself; the next stop still answers the
    // recording, cut at the limit.
    void limitStopsTheRecordingAndKeepsIt()
    {
        VoiceRecorder recorder(settings(toneSource, 0.8));
        recorder.start();
        const QString file = recorder.fileName();
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isRecording(), 10000);
        QCOMPARE(recorder.level(), 0.0f);
        QVERIFY(QFile::exists(file)); // kept until the model stops it
        runFor(200);
        QVERIFY(recorder.currentTime() <= 0.8);

        const std::optional<RecordedAudio> recording = stopped(recorder);
        QVERIFY(recording);
        QVERIFY2(recording->duration > 0.7 && recording->duration <= 0.8,
                 qPrintable(QString::number(recording->duration)));
        QVERIFY(!QFile::exists(file));
        const std::optional<Discovered> discovered = discoverBytes(recording->data);
        QVERIFY(discovered);
        QVERIFY2(discovered->duration < 0.95, qPrintable(QString::number(discovered->duration)));
    }

    // The device fails after about 1.4 s (an element that errors on the
    // streaming thread): the recording is no longer running, and a stop
    // still answers a whole MP4 of what came before the failure.
    void aDeviceErrorKeepsAWholeFileOfWhatCameBefore()
    {
        VoiceRecorder recorder(settings(toneSource + QStringLiteral(" ! identity error-after=60")));
        recorder.start();
        QVERIFY(!recorder.hasFailed());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.hasFailed(), 10000);
        QVERIFY(!recorder.isRecording());
        const std::optional<RecordedAudio> recording = stopped(recorder);
        QVERIFY(recording);
        QVERIFY2(recording->duration > 1.0 && recording->duration < 2.0,
                 qPrintable(QString::number(recording->duration)));
        QVERIFY(filesIn(m_folder).isEmpty());
        const std::optional<Discovered> discovered = discoverBytes(recording->data);
        QVERIFY(discovered);
        QVERIFY2(std::abs(discovered->duration - recording->duration) < 0.15,
                 qPrintable(QStringLiteral("%1 vs %2").arg(discovered->duration).arg(recording->duration)));
    }

    // A source that fails on its own thread at once (no usable microphone):
    // start returns, the failure shows, and the stop reports it as such.
    void aSourceThatFailsAtOnceIsAFailureNotAShortRecording()
    {
        VoiceRecorder recorder(settings(toneSource + QStringLiteral(" ! identity error-after=1")));
        // The first buffer may fail before start() has returned (then start
        // refuses) or just after it (then the recording fails): either way
        // it is a failure and no file is left.
        try {
            recorder.start();
        } catch (const VoiceRecorderError&) {
            QVERIFY(!recorder.isRecording());
            QVERIFY(filesIn(m_folder).isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(recorder.hasFailed(), 5000);
        QVERIFY_THROWS_EXCEPTION(VoiceRecorderError, stopped(recorder));
        QVERIFY(!recorder.hasFailed());
        QVERIFY(filesIn(m_folder).isEmpty());
    }

    // Nothing reached the meter before the stream ended: the device failed
    // before its first buffer, or the user stopped before it came. GStreamer
    // asserts nothing (the test runs with fatal criticals) and nothing is
    // answered or left behind.
    void anEndBeforeTheFirstBufferRecordsNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("fails");
        // Offers no audio format: the stream fails before it begins.
        QTest::newRow("device fails before it delivers") << QStringLiteral("fakesrc is-live=true") << true;
        // A live source delivers a buffer when the clock reaches its time:
        // here the first comes after 30 s, long after the stop.
        QTest::newRow("stopped before the first buffer")
            << QStringLiteral("audiotestsrc is-live=true timestamp-offset=30000000000") << false;
    }
    void anEndBeforeTheFirstBufferRecordsNothing()
    {
        QFETCH(QString, source);
        QFETCH(bool, fails);
        VoiceRecorder recorder(settings(source));
        // The failure may come before start() has returned: then it refuses.
        bool refused = false;
        try {
            recorder.start();
        } catch (const VoiceRecorderError&) {
            refused = true;
        }
        if (!fails) {
            QVERIFY(!refused);
            QCOMPARE(stopped(recorder), std::nullopt);
        } else if (!refused) {
            QTRY_VERIFY_WITH_TIMEOUT(recorder.hasFailed(), 5000);
            QVERIFY_THROWS_EXCEPTION(VoiceRecorderError, stopped(recorder));
        }
        QCOMPARE(recorder.currentTime(), 0.0);
        QVERIFY(filesIn(m_folder).isEmpty());
    }

    // A source that stalls (its thread does not come back) holds up the
    // pipeline's stop; the main thread does not wait for it: stop, cancel
    // and the recorder's end return while the source still stalls, and the
    // event loop keeps turning.
    void aStalledSourceDoesNotHoldUpTheMainThread_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop") << QStringLiteral("stop");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("recorder gone") << QStringLiteral("gone");
    }
    void aStalledSourceDoesNotHoldUpTheMainThread()
    {
        QFETCH(QString, how);
        QVERIFY(QDir().mkpath(m_folder));
        StalledSource source(m_folder, std::chrono::seconds(5));
        QVERIFY(source.isValid());
        auto recorder = std::make_unique<VoiceRecorder>(settings(source.description()));
        recorder->start();
        QVERIFY(recorder->isRecording());
        const QString file = recorder->fileName();
        if (how == QLatin1String("stop"))
            QCOMPARE(stopped(*recorder), std::nullopt);
        else if (how == QLatin1String("cancel"))
            recorder->cancel();
        else
            recorder.reset();
        QVERIFY2(!source.isReleased(), "returned only once the source was let go");
        int turns = 0;
        QTimer turning;
        connect(&turning, &QTimer::timeout, this, [&turns] { ++turns; });
        turning.start(0);
        QTRY_VERIFY(turns >= 3);
        QVERIFY(!source.isReleased());
        QVERIFY(!QFile::exists(file));
        source.release();
    }

    void cancelRemovesTheRecording()
    {
        VoiceRecorder recorder(settings());
        recorder.start();
        const QString file = recorder.fileName();
        QVERIFY(QFile::exists(file));
        recorder.cancel();
        QVERIFY(!recorder.isRecording());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(stopped(recorder), std::nullopt);
    }

    void startingAgainDiscardsTheEarlierRecording()
    {
        VoiceRecorder recorder(settings());
        recorder.start();
        const QString first = recorder.fileName();
        recorder.start();
        QVERIFY(!QFile::exists(first));
        QCOMPARE_NE(recorder.fileName(), first);
        QCOMPARE(filesIn(m_folder), QStringList{QFileInfo(recorder.fileName()).fileName()});
        recorder.cancel();
    }

    void aLooseFolderIsMadePrivate()
    {
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QFile::setPermissions(m_folder,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));
        VoiceRecorder recorder(settings());
        recorder.start();
        QCOMPARE(modeOf(m_folder), 0700u);
        recorder.cancel();
    }

    void aSourceThatCannotBeBuiltFailsToStart_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("no such element") << QStringLiteral("nosuchaudiosrc");
        QTest::newRow("not an audio source") << QStringLiteral("videotestsrc");
    }
    void aSourceThatCannotBeBuiltFailsToStart()
    {
        QFETCH(QString, source);
        VoiceRecorder recorder(settings(source));
        QVERIFY_THROWS_EXCEPTION(VoiceRecorderError, recorder.start());
        QVERIFY(!recorder.isRecording());
        QVERIFY(recorder.fileName().isEmpty());
        QVERIFY(filesIn(m_folder).isEmpty());
    }

    void theRecordingFolderIsTheUsersRuntimeFolder()
    {
        QVERIFY(VoiceRecorder::defaultFolder().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
    }
};

QTEST_GUILESS_MAIN(TestVoiceRecorder)
#include "tst_voice_recorder.moc"
