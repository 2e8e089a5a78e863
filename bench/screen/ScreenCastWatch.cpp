/*
 * Consumes a screen cast on a PipeWire loop thread and tells a waiting benchmark which frame first
 * showed, or no longer showed, a colour. A caller sets the points, calls look before it causes the
 * change, then waits for the answer. Stream takes the newest buffer, reads the pixels at those
 * points and hands them to onFrame, which compares them with what look asked for. m_mutex guards
 * what the two threads share, and m_changed wakes the waiting side on a frame or an error.
 */
#include "screen/ScreenCastWatch.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast comes before the multiplication, because seconds in nanoseconds do not fit 32 bits.
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The tolerance is inclusive and applies to each channel alone: with 8, a red of 100 matches 108
// but not 109. Alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The PipeWire objects and the callbacks that run on the loop thread. The format and the byte
// order are touched by that thread alone and need no lock; the points and results live in the
// watch, behind its mutex.
struct ScreenCastWatch::Stream {
    ScreenCastWatch* watch = nullptr;
    uint32_t target = 0;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    // Null until linkOnce has made the link, and so also the mark that it need not be made again.
    pw_proxy* link = nullptr;
    spa_hook listener{};
    spa_video_info_raw format{};
    bool redFirst = false;

    void fail(const QString& why)
    {
        std::lock_guard lock(watch->m_mutex);
        // The first error is kept, as later ones may only follow from it. The mutex is taken here,
        // so a caller must not hold it already.
        if (watch->m_error.isEmpty())
            watch->m_error = why;
        watch->m_changed.notify_all();
    }

    // Without a session manager nobody links a consumer to the screen cast:
    // the link is made here, from the cast's node to this stream's, once the
    // stream's node exists.
    void linkOnce()
    {
        const uint32_t own = pw_stream_get_node_id(stream);
        if (link || own == SPA_ID_INVALID)
            return;
        // Without lingering, the link goes away with this client's connection instead of staying
        // behind in the daemon.
        pw_properties* properties = pw_properties_new(PW_KEY_OBJECT_LINGER, "false", nullptr);
        pw_properties_setf(properties, PW_KEY_LINK_OUTPUT_NODE, "%u", target);
        pw_properties_setf(properties, PW_KEY_LINK_INPUT_NODE, "%u", own);
        link = static_cast<pw_proxy*>(pw_core_create_object(core, "link-factory", PW_TYPE_INTERFACE_Link,
                                                            PW_VERSION_LINK, &properties->dict, 0));
        pw_properties_free(properties);
        if (!link)
            fail(QStringLiteral("could not link the screen cast's node %1").arg(target));
    }

    static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error)
    {
        auto* self = static_cast<Stream*>(data);
        if (state == PW_STREAM_STATE_ERROR)
            self->fail(QStringLiteral("the screen cast's stream failed: %1").arg(QString::fromUtf8(error)));
        else if (state == PW_STREAM_STATE_PAUSED)
            self->linkOnce();
    }

    static void onParamChanged(void* data, uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<Stream*>(data);
        // A null param means the format was cleared, so there is nothing to parse.
        if (id != SPA_PARAM_Format || !param)
            return;
        if (spa_format_video_raw_parse(param, &self->format) < 0) {
            self->fail(QStringLiteral("the screen cast's format is not raw video"));
            return;
        }
        self->redFirst = self->format.format == SPA_VIDEO_FORMAT_RGBx || self->format.format == SPA_VIDEO_FORMAT_RGBA;
        // Buffers in memory this process can map, each with the header that
        // carries the compositor's time of the frame.
        uint8_t space[1024];
        // The finished pods lie inside this buffer, so it has to live until the parameters have
        // been handed over.
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof(space));
        const spa_pod* params[2];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
        params[1] = static_cast<const spa_pod*>(
            spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                       SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
                                       SPA_POD_Int(sizeof(spa_meta_header))));
        pw_stream_update_params(self->stream, params, 2);
    }

    static void onProcess(void* data)
    {
        auto* self = static_cast<Stream*>(data);
        // Taken before the queue is emptied, so that the work below does not count as part of the
        // arrival time.
        const int64_t arrived = monotonicNs();
        // Only the newest frame matters: older ones queued meanwhile go back.
        pw_buffer* newest = nullptr;
        // With three buffers waiting, the first two are returned as their successors come out, and
        // the third is left to read.
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream)) {
            if (newest)
                pw_stream_queue_buffer(self->stream, newest);
            newest = buffer;
        }
        if (!newest)
            return;
        self->read(newest->buffer, arrived);
        // Returned only after reading, since the producer may then write into it again. This also
        // covers the frames that read passes over.
        pw_stream_queue_buffer(self->stream, newest);
    }

    // Reads the points of one frame; frames without a picture (the cursor
    // alone moved) or marked corrupt are passed over.
    void read(spa_buffer* buffer, int64_t arrived)
    {
        const spa_data& plane = buffer->datas[0];
        if (!plane.data || !plane.chunk || plane.chunk->size == 0 || (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
            return;
        CastFrame frame;
        frame.arrivedNs = arrived;
        if (auto* header = static_cast<spa_meta_header*>(
                spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
            if (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)
                return;
            frame.stampedNs = header->pts;
        }
        const auto* pixels = static_cast<const uint8_t*>(plane.data) + plane.chunk->offset;
        // A producer that gives no stride is taken to pack its rows: 4 bytes a pixel, so 7680 for
        // a width of 1920.
        const int stride = plane.chunk->stride > 0 ? plane.chunk->stride : int(format.size.width) * 4;
        QList<QPoint> points;
        {
            // The points are copied so that the lock is free while pixels are read, and free again
            // for onFrame, which takes it itself.
            std::lock_guard lock(watch->m_mutex);
            points = watch->m_points;
        }
        QList<QColor> colours;
        colours.reserve(points.size());
        for (const QPoint& point : points) {
            if (point.x() < 0 || point.y() < 0 || uint32_t(point.x()) >= format.size.width
                || uint32_t(point.y()) >= format.size.height
                || size_t(point.y()) * stride + size_t(point.x()) * 4 + 3 > plane.chunk->size) {
                // An invalid colour keeps the list in step with the points; answers skips it.
                colours.append(QColor());
                continue;
            }
            const uint8_t* at = pixels + size_t(point.y()) * stride + size_t(point.x()) * 4;
            colours.append(redFirst ? QColor(at[0], at[1], at[2]) : QColor(at[2], at[1], at[0]));
        }
        watch->onFrame(frame, colours);
    }
};

namespace {

// The listener keeps a pointer to this table, so it has to outlive the streams. Events not set
// here stay null and are not delivered.
const pw_stream_events streamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &ScreenCastWatch::Stream::onStateChanged;
    events.param_changed = &ScreenCastWatch::Stream::onParamChanged;
    events.process = &ScreenCastWatch::Stream::onProcess;
    return events;
}();

} // namespace

ScreenCastWatch::ScreenCastWatch(uint32_t node)
    : m_stream(std::make_unique<Stream>())
{
    pw_init(nullptr, nullptr);
    Stream& s = *m_stream;
    s.watch = this;
    s.target = node;
    s.loop = pw_thread_loop_new("bw-screen-cast", nullptr);
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    // The loop's lock is held from before the thread starts until setup is done, so the thread
    // runs no callback on a half-built Stream. That is also why m_error can be set below without
    // the mutex.
    pw_thread_loop_lock(s.loop);
    pw_thread_loop_start(s.loop);
    s.core = pw_context_connect(s.context, nullptr, 0);
    if (!s.core) {
        m_error = QStringLiteral("no PipeWire to connect to");
        pw_thread_loop_unlock(s.loop);
        return;
    }
    s.stream = pw_stream_new(s.core, "bw-screen-cast-watch",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(s.stream, &s.listener, &streamEvents, &s);
    uint8_t space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof(space));
    const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA)));
    // Mapping the buffers is what gives read a pointer to the pixels. No automatic connection is
    // requested; linkOnce makes it.
    if (pw_stream_connect(s.stream, PW_DIRECTION_INPUT, node, PW_STREAM_FLAG_MAP_BUFFERS, &format, 1) < 0)
        m_error = QStringLiteral("could not connect to the screen cast's node %1").arg(node);
    pw_thread_loop_unlock(s.loop);
}

ScreenCastWatch::~ScreenCastWatch()
{
    Stream& s = *m_stream;
    // Stopping joins the thread, so no callback can run while the objects go. They are then
    // destroyed before what they depend on: link and stream before the core, the context before
    // its loop. After a failed connection, link, stream and core are null.
    pw_thread_loop_stop(s.loop);
    if (s.link)
        pw_proxy_destroy(s.link);
    if (s.stream)
        pw_stream_destroy(s.stream);
    if (s.core)
        pw_core_disconnect(s.core);
    pw_context_destroy(s.context);
    pw_thread_loop_destroy(s.loop);
}

bool ScreenCastWatch::waitForFrames(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // An error ends the wait early, and makes the result false even when frames have come.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_frames > 0 || !m_error.isEmpty(); })
        && m_error.isEmpty();
}

QString ScreenCastWatch::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error.isEmpty() && m_frames == 0 ? QStringLiteral("no frame came from the screen cast") : m_error;
}

void ScreenCastWatch::setPoints(const QList<QPoint>& points)
{
    std::lock_guard lock(m_mutex);
    m_points = points;
    // The old colours belong to the old points; kept, they would let look judge the wrong pixels.
    m_latest.clear();
}

QList<QColor> ScreenCastWatch::latestColours() const
{
    std::lock_guard lock(m_mutex);
    return m_latest;
}

// The caller holds m_mutex. If three of four points match, the answer is false for both shown and
// gone, so a half-drawn window counts as neither.
bool ScreenCastWatch::answers(const QList<QColor>& colours) const
{
    int read = 0;
    for (const QColor& colour : colours) {
        if (!colour.isValid())
            continue;
        if (near(colour, m_colour, m_tolerance) != m_shown)
            return false;
        ++read;
    }
    // With no readable point there is no evidence, so an empty list is no answer either.
    return read > 0;
}

bool ScreenCastWatch::look(QColor colour, bool shown, int tolerance)
{
    std::lock_guard lock(m_mutex);
    m_colour = colour;
    m_shown = shown;
    m_tolerance = tolerance;
    // An answer to an earlier question must not satisfy the next wait. The search starts even when
    // this returns false, and the next frame that fits is then taken.
    m_answer.reset();
    m_looking = true;
    return !answers(m_latest);
}

std::optional<CastFrame> ScreenCastWatch::waitForAnswer(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // The answer may have come between look and this call; the wait then returns at once.
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return m_answer.has_value() || !m_error.isEmpty(); });
    // After a timeout, a late frame must not become the answer.
    m_looking = false;
    return m_answer;
}

int ScreenCastWatch::frames() const
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

void ScreenCastWatch::onFrame(const CastFrame& frame, const QList<QColor>& colours)
{
    std::lock_guard lock(m_mutex);
    ++m_frames;
    m_latest = colours;
    // Only the first fitting frame is kept, so its time is that of the change and not of a later
    // repaint.
    if (m_looking && !m_answer && answers(colours)) {
        m_answer = frame;
        m_looking = false;
    }
    // Sent for frames that answer nothing too, because waitForFrames waits on the same condition.
    m_changed.notify_all();
}
