#include "Brindlewick/capture/voice/VoiceRecorder.h"

#include "Brindlewick/capture/voice/MicrophoneProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <list>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything after the source: mono 44.1 kHz, metered, AAC at 64 kbit/s in
// MP4. The file's path is set on the sink as a property, never spliced in.
constexpr char pipelineTail[] = " ! audioconvert ! audioresample ! audio/x-raw,rate=44100,channels=1"
                                " ! level name=meter interval=50000000"
                                " ! avenc_aac name=encoder bitrate=64000 ! mp4mux ! filesink name=sink";

bool gstreamerReady()
{
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
    return ready;
}

// The recordings folder: created 0700 and owned by us, never a link.
bool prepareFolder(const QString& folder)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status { };
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    return (status.st_mode & 0777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

// A fresh file only the user can read; fails rather than open one that exists.
bool createPrivateFile(const QString& file)
{
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// Tells the main thread that the pipeline ended its stream or failed; lives
// on the main thread, GStreamer's threads only queue a call to it.
class PipelineNews : public QObject {
    Q_OBJECT
public:
    void post() { Q_EMIT arrived(); }

Q_SIGNALS:
    void arrived();
};

// One running pipeline. The probe and the bus handler run on GStreamer's
// streaming threads and touch only the atomics and `news`.
struct VoiceRecorder::Pipeline {
    GstElement* pipeline = nullptr;
    GstBus* bus = nullptr;
    qint64 limitNs = 0;
    std::atomic<qint64> firstTimestamp{-1};
    std::atomic<qint64> recordedNs{0};
    std::atomic<bool> meterFed{false};
    std::atomic<bool> limitReached{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> ended{false};
    std::atomic<double> averagePower{-std::numeric_limits<double>::infinity()};
    PipelineNews news;

    ~Pipeline()
    {
        // Stops the streaming threads before anything they touch goes
        // (at once when retire already did).
        if (pipeline)
            gst_element_set_state(pipeline, GST_STATE_NULL);
        if (bus) {
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
        if (pipeline)
            gst_object_unref(pipeline);
    }

    // Stops the pipeline and frees it without blocking the main thread.
    // Going to NULL joins the streaming threads, which wait for the source:
    // a device that stalls holds that up for as long as it stalls. So the
    // state change runs on a worker thread (with a reference of its own to
    // the pipeline), and the rest (the news object belongs to the main
    // thread) is freed on the main thread once it is done. Main thread only.
    static void retire(std::unique_ptr<Pipeline> pipeline);
    // Stops and frees every pipeline still stopping, waiting for each: at
    // the end of the application, before its objects go.
    static void stopRetired();
    // The pipelines stopping on a worker thread. Main thread only.
    static std::list<std::unique_ptr<Pipeline>>& retiring();

    // Counts what reaches the encoder and holds back everything past the limit.
    static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<Pipeline*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        const auto timestamp = static_cast<qint64>(GST_BUFFER_PTS(buffer));
        qint64 first = -1;
        if (!self->firstTimestamp.compare_exchange_strong(first, timestamp))
            first = self->firstTimestamp.load();
        else
            first = timestamp;
        qint64 end = timestamp - first;
        if (GST_BUFFER_DURATION_IS_VALID(buffer))
            end += static_cast<qint64>(GST_BUFFER_DURATION(buffer));
        if (self->limitReached.load() || end > self->limitNs) {
            self->limitReached = true;
            return GST_PAD_PROBE_DROP;
        }
        self->recordedNs = end;
        return GST_PAD_PROBE_OK;
    }

    // Keeps an end of stream that comes before the first buffer from the
    // meter: the level element works out its last message from the stream's
    // rate and segment, and GStreamer asserts when there are none yet (a
    // device that failed before it delivered). Nothing was recorded then.
    static GstPadProbeReturn onMeterInput(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<Pipeline*>(data);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
            self->meterFed = true;
        else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                 event && GST_EVENT_TYPE(event) == GST_EVENT_EOS && !self->meterFed.load())
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }

    // Keeps the meter's latest average power and notes the end of stream and
    // errors; nothing is left queued on the bus.
    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer data)
    {
        auto* self = static_cast<Pipeline*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ELEMENT:
            if (const GstStructure* structure = gst_message_get_structure(message);
                structure && gst_structure_has_name(structure, "level"))
                self->averagePower = channelZeroRMS(structure);
            break;
        case GST_MESSAGE_ERROR:
            self->failed = true;
            QMetaObject::invokeMethod(&self->news, &PipelineNews::post, Qt::QueuedConnection);
            break;
        case GST_MESSAGE_EOS:
            self->ended = true;
            QMetaObject::invokeMethod(&self->news, &PipelineNews::post, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return GST_BUS_DROP;
    }

    static double channelZeroRMS(const GstStructure* structure)
    {
        const GValue* value = gst_structure_get_value(structure, "rms");
        if (!value || !G_VALUE_HOLDS_BOXED(value))
            return -std::numeric_limits<double>::infinity();
        // The level element still reports its channels in a GValueArray.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const auto* channels = static_cast<const GValueArray*>(g_value_get_boxed(value));
        if (!channels || channels->n_values == 0 || !G_VALUE_HOLDS_DOUBLE(&channels->values[0]))
            return -std::numeric_limits<double>::infinity();
        return g_value_get_double(&channels->values[0]);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    // Ends the stream and waits, without blocking, until the muxer has
    // written its index; false when that did not happen within `timeout`.
    // After a failure upstream the source no longer runs, so the stream is
    // ended at the encoder's input: what reached it is still written out.
    QCoro::Task<bool> finish(std::chrono::milliseconds timeout)
    {
        if (!ended.load()) {
            if (failed.load()) {
                if (GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline), "encoder")) {
                    GstPad* input = gst_element_get_static_pad(encoder, "sink");
                    gst_pad_send_event(input, gst_event_new_eos()); // refused when the stream ended already
                    gst_object_unref(input);
                    gst_object_unref(encoder);
                }
            } else {
                gst_element_send_event(pipeline, gst_event_new_eos());
            }
        }
        // A failure while finishing means the end will not come.
        const bool failedBefore = failed.load();
        QElapsedTimer waited;
        waited.start();
        while (!ended.load() && (failedBefore || !failed.load())) {
            const auto left = timeout - std::chrono::milliseconds(waited.elapsed());
            if (left.count() <= 0)
                co_return false;
            co_await qCoro(&news, &PipelineNews::arrived, left);
        }
        co_return ended.load();
    }
};

std::list<std::unique_ptr<VoiceRecorder::Pipeline>>& VoiceRecorder::Pipeline::retiring()
{
    static std::list<std::unique_ptr<Pipeline>> pipelines;
    return pipelines;
}

void VoiceRecorder::Pipeline::retire(std::unique_ptr<Pipeline> pipeline)
{
    if (!pipeline)
        return;
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application || !pipeline->pipeline) {
        pipeline.reset(); // nothing runs, or no main thread to come back to
        return;
    }
    // News already queued for a stop that has finished waiting (an error
    // and the end of the stream in one go) must not reach its awaiter, which
    // is gone; while the pipeline lived on the stop's frame, its end took
    // them away.
    QCoreApplication::removePostedEvents(&pipeline->news);
    static const bool stopsAtExit = [] {
        qAddPostRoutine(&Pipeline::stopRetired);
        return true;
    }();
    Q_UNUSED(stopsAtExit);
    Pipeline* const raw = pipeline.get();
    retiring().push_back(std::move(pipeline));
    auto* const element = GST_ELEMENT(gst_object_ref(raw->pipeline));
    QThreadPool::globalInstance()->start([element, raw, application] {
        gst_element_set_state(element, GST_STATE_NULL);
        gst_object_unref(element);
        QMetaObject::invokeMethod(
            application,
            [raw] {
                retiring().remove_if([raw](const std::unique_ptr<Pipeline>& entry) { return entry.get() == raw; });
            },
            Qt::QueuedConnection);
    });
}

void VoiceRecorder::Pipeline::stopRetired()
{
    // A state change still running on its worker finishes first (GStreamer
    // serialises them); this one then has nothing left to do.
    for (const std::unique_ptr<Pipeline>& pipeline : retiring())
        gst_element_set_state(pipeline->pipeline, GST_STATE_NULL);
    retiring().clear();
}

VoiceRecorder::VoiceRecorder()
    : VoiceRecorder(VoiceRecorderSettings{})
{
}

VoiceRecorder::VoiceRecorder(VoiceRecorderSettings settings)
    : m_settings(std::move(settings))
{
}

VoiceRecorder::~VoiceRecorder()
{
    cancel();
}

bool VoiceRecorder::isRecording() const
{
    return m_pipeline && !m_pipeline->limitReached.load() && !m_pipeline->failed.load();
}

bool VoiceRecorder::hasFailed() const
{
    return m_pipeline && m_pipeline->failed.load();
}

double VoiceRecorder::currentTime() const
{
    return m_pipeline ? static_cast<double>(m_pipeline->recordedNs.load()) / 1e9 : 0;
}

float VoiceRecorder::level()
{
    return isRecording() ? levelForPower(m_pipeline->averagePower.load()) : 0.0f;
}

QCoro::Task<bool> VoiceRecorder::requestPermission()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return true;
}

void VoiceRecorder::start()
{
    cancel();
    if (!gstreamerReady())
        throw VoiceRecorderError();
    if (m_settings.source == VoiceRecorderSettings::microphone()
        && MicrophoneProbe::finding() == MicrophoneProbe::Finding::absent)
        throw VoiceRecorderError();
    const QString folder = m_settings.folder.isEmpty() ? defaultFolder() : m_settings.folder;
    const QString file = folder + QStringLiteral("/capture-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".m4a");
    if (!prepareFolder(folder) || !createPrivateFile(file))
        throw VoiceRecorderError();

    auto pipeline = std::make_unique<Pipeline>();
    pipeline->limitNs = static_cast<qint64>(m_settings.maxDuration * 1e9);
    GError* error = nullptr;
    const QByteArray description = m_settings.source.toUtf8() + pipelineTail;
    pipeline->pipeline = gst_parse_launch(description.constData(), &error);
    const bool built = pipeline->pipeline && !error;
    if (error)
        g_error_free(error);
    GstElement* meter = built ? gst_bin_get_by_name(GST_BIN(pipeline->pipeline), "meter") : nullptr;
    GstElement* sink = built ? gst_bin_get_by_name(GST_BIN(pipeline->pipeline), "sink") : nullptr;
    if (meter && sink) {
        g_object_set(sink, "location", QFile::encodeName(file).constData(), nullptr);
        GstPad* input = gst_element_get_static_pad(meter, "sink");
        gst_pad_add_probe(input,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          &Pipeline::onMeterInput, pipeline.get(), nullptr);
        gst_object_unref(input);
        GstPad* pad = gst_element_get_static_pad(meter, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &Pipeline::onBuffer, pipeline.get(), nullptr);
        gst_object_unref(pad);
        pipeline->bus = gst_element_get_bus(pipeline->pipeline);
        gst_bus_set_sync_handler(pipeline->bus, &Pipeline::onMessage, pipeline.get(), nullptr);
    }
    if (meter)
        gst_object_unref(meter);
    if (sink)
        gst_object_unref(sink);

    const bool started = pipeline->bus
        && gst_element_set_state(pipeline->pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE
        && !pipeline->failed.load();
    if (!started) {
        Pipeline::retire(std::move(pipeline));
        QFile::remove(file);
        throw VoiceRecorderError();
    }
    m_pipeline = std::move(pipeline);
    m_file = file;
}

void VoiceRecorder::cancel()
{
    Pipeline::retire(std::move(m_pipeline));
    if (!m_file.isEmpty())
        QFile::remove(std::exchange(m_file, QString()));
}

QCoro::Task<std::optional<RecordedAudio>> VoiceRecorder::stop()
{
    if (!m_pipeline)
        co_return std::nullopt;
    const double duration = currentTime();
    // From here on this stop owns the pipeline and the file, and touches
    // nothing of the recorder: it may go while the file is finished.
    std::unique_ptr<Pipeline> pipeline = std::move(m_pipeline);
    const QString file = std::exchange(m_file, QString());
    const std::chrono::milliseconds timeout = m_settings.finishTimeout;

    // Under half a second nothing is kept, so nothing is finished: a stream
    // that has not begun is never ended (see onMeterInput). A device that
    // failed in its first moments made no short recording.
    if (!(duration >= 0.5)) {
        const bool failed = pipeline->failed.load();
        Pipeline::retire(std::move(pipeline));
        QFile::remove(file);
        if (failed)
            throw VoiceRecorderError();
        co_return std::nullopt;
    }
    const bool finished = co_await pipeline->finish(timeout);
    // The sink wrote out all it had at the end of the stream: the file is
    // whole before the pipeline stops.
    Pipeline::retire(std::move(pipeline));
    QByteArray data;
    if (finished) {
        QFile recording(file);
        if (recording.open(QIODevice::ReadOnly))
            data = recording.readAll();
    }
    QFile::remove(file);
    if (finished && !data.isEmpty())
        co_return RecordedAudio{data, duration};
    throw VoiceRecorderError();
}

float VoiceRecorder::levelForPower(double decibels)
{
    if (std::isnan(decibels))
        return 0.0f;
    const double x = std::clamp((decibels + 45.0) / 45.0, 0.0, 1.0);
    return static_cast<float>(x * x);
}

QString VoiceRecorder::defaultFolder()
{
    // The runtime folder is the user's own (0700) and emptied at logout.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/brindlewick-recordings");
}

#include "VoiceRecorder.moc"
