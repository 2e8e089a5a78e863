// startup_probe: starts a program, times it from process start to the first
// frame of its window that shows a page (a marker colour on screen), then
// lets it idle and sums the proportional set size of it and every process it
// started (the web engine's, or a browser's, helpers included).
//
//   startup_probe --marker RRGGBB [--timeout S] [--idle S] [--trace FILE]
//                 [--navigate N] [--soak S] -- PROGRAM [ARG...]
//
// Prints one JSON line: {"window_ms": N, "first_frame_ms": N, "cpu_ms": N,
// "pss_kib": N, "pss_alone_kib": N, "main_pss_kib": N, "processes": N, ...}:
// window_ms is when the window was first managed, cpu_ms the
// CPU time of all the program's processes up to the first frame, pss_kib
// the PSS as the kernel counts it (library pages shared with every other
// program on the machine split with them) and pss_alone_kib the same pages
// split only among the program's own processes, as if it ran alone.
// The program runs in a cgroup (v2) of its own, made for the run: every
// process it starts is counted, also those that have ended or left its
// tree (a browser's crash handlers), and all are ended with the run
// ("counted": "cgroup"). Where no cgroup can be made, the processes alive
// in the program's tree are counted, and those that ended are missed
// ("counted": "tree"). "probe_cpu_ms" is the probe's own CPU time up to the
// frame: it polls one column of the program's windows every 10 ms.
// With --trace, the program is given BW_STARTUP_TRACE=FILE and the marks it
// writes there ("NAME MONOTONIC_MS CPU_MS") become "at_NAME" (ms from the
// process start) and "cpu_NAME" fields.
// With --navigate, after the idle, the page is sent through N route changes
// by the keyboard, as a user would (Tab to the next or Shift+Tab to the
// previous of the fake web app's first five header links, then Return; back
// and forth between Home and Settings), one every half second; "nav_cpu_ms"
// is the CPU time of the process tree from the first key to half a second
// after the last, and "nav_seen" how many of the changes altered the
// window's picture (to show that the keys reached the page).
// With --soak, the main window is reloaded (Ctrl+R) and sent
// to another route (PROGRAM brindlewick://nav/ROUTE, which the running
// instance takes) in turn for S seconds after the idle, and the main
// process's PSS and anonymous memory (its own heap and stacks, which other
// programs' use of the same libraries does not move) are sampled:
// "soak": [[SECONDS, PSS_KIB, ANONYMOUS_KIB], ...].
// The launch mark as the user sees it: from the window's first appearance to
// the first frame, a rectangle of 200 x 140 pixels around the window's
// centre (the mark and some room) is read back from the server every 4 ms on
// a thread of its own. With --trace, "mark_gap_max_ms" is the longest
// stretch in which that picture did not change while the mark should have
// been moving: from the overlay's first frame ("overlay_drawn") to 0.63 s (the line and the dot) after "window_shown",
// where the animation starts; "mark_gap_at" when that stretch began (ms from
// the process start) and "mark_changes" how many new pictures the mark
// showed in that time.
// Runs on X (the bench script gives it Xvfb and a window manager): the window
// is found by the _NET_WM_PID that its owner sets, through the window
// manager's _NET_CLIENT_LIST.

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <xcb/xcb.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct XConnection {
    XConnection()
        : connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~XConnection() { xcb_disconnect(connection); }
    xcb_connection_t* connection;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<quint32> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr), &free);
    QList<quint32> values;
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        values.append(data[i]);
    return values;
}

// The managed windows whose owner is one of the processes.
QList<xcb_window_t> windowsOf(xcb_connection_t* c, const QSet<qint64>& pids)
{
    static const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    static const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QList<xcb_window_t> found;
    for (const quint32 window : cardinals(c, root, clientList, XCB_ATOM_WINDOW)) {
        const QList<quint32> pid = cardinals(c, window, wmPid, XCB_ATOM_CARDINAL);
        if (!pid.isEmpty() && pids.contains(pid.first()))
            found.append(window);
    }
    return found;
}

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// The process and all of its descendants that are alive now.
QSet<qint64> processTree(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok)
            parents.insert(pid, parentOf(pid));
    }
    QSet<qint64> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (!tree.contains(it.key()) && tree.contains(it.value())) {
                tree.insert(it.key());
                grew = true;
            }
        }
    }
    return tree;
}

// A field of /proc/PID/smaps_rollup ("Pss:", "Anonymous:"), in KiB.
qint64 rollupKiB(qint64 pid, const QByteArray& field)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 pssKiB(qint64 pid)
{
    return rollupKiB(pid, "Pss:");
}

// User and system CPU time of the process, in ms.
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // After "pid (comm) ": state is field 3, utime 14 and stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// The resident pages of the processes, each split among the processes of
// the set that map it (and only them): PSS as if they ran alone. Reads the
// page frames from /proc/PID/pagemap, which only root sees; -1 otherwise.
qint64 pssAloneKiB(const QSet<qint64>& pids)
{
    const qint64 pageSize = sysconf(_SC_PAGESIZE);
    QSet<quint64> frames;
    for (const qint64 pid : pids) {
        QFile maps(QStringLiteral("/proc/%1/smaps").arg(pid));
        QFile pagemap(QStringLiteral("/proc/%1/pagemap").arg(pid));
        if (!maps.open(QIODevice::ReadOnly) || !pagemap.open(QIODevice::ReadOnly))
            continue;
        quint64 start = 0;
        quint64 end = 0;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const int dash = line.indexOf('-');
            const int space = line.indexOf(' ');
            if (dash > 0 && space > dash && !line.startsWith("VmFlags")) {
                bool ok = false;
                const quint64 first = line.left(dash).toULongLong(&ok, 16);
                const quint64 last = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
                if (ok) {
                    start = first;
                    end = last;
                }
                continue;
            }
            // Only ranges with resident pages are read.
            if (!line.startsWith("Rss:") || line.mid(4).trimmed().split(' ').first().toLongLong() == 0)
                continue;
            const quint64 pages = (end - start) / pageSize;
            QByteArray entries(static_cast<qsizetype>(pages * 8), Qt::Uninitialized);
            if (!pagemap.seek(static_cast<qint64>(start / pageSize * 8))
                || pagemap.read(entries.data(), entries.size()) != entries.size())
                continue;
            const auto* entry = reinterpret_cast<const quint64*>(entries.constData());
            for (quint64 i = 0; i < pages; ++i) {
                const bool present = entry[i] >> 63 & 1;
                const quint64 frame = entry[i] & ((quint64(1) << 55) - 1);
                if (!present)
                    continue;
                if (frame == 0)
                    return -1; // frames hidden: not root
                frames.insert(frame);
            }
        }
    }
    // Each of a frame's n mappings in the set is charged 1/n of it: in all,
    // every frame counts once.
    return static_cast<qint64>(frames.size()) * pageSize / 1024;
}

// The marks the program wrote: "at_NAME" in ms from the process start and
// "cpu_NAME", the program's own CPU time by then, where it gave one. Its GUI
// thread's stalls ("gap FROM TO") become "gui_gap_max_ms", the longest, with
// "gui_gap_max_at" (ms from the process start to its beginning) and
// "gui_gaps_over_50ms", how many went over 50 ms.
QJsonObject phasesFrom(const QString& path, qint64 startMonotonic)
{
    QJsonObject phases;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return phases;
    qint64 longestGap = 0;
    qint64 longestGapAt = -1;
    int gapsOver50 = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        const QString name = QString::fromLatin1(fields.at(0));
        if (name == QLatin1String("gap")) {
            const qint64 gap = fields.at(2).toLongLong() - fields.at(1).toLongLong();
            gapsOver50 += gap > 50;
            if (gap > longestGap) {
                longestGap = gap;
                longestGapAt = fields.at(1).toLongLong() - startMonotonic;
            }
            continue;
        }
        phases.insert(QStringLiteral("at_") + name, fields.at(1).toLongLong() - startMonotonic);
        if (fields.at(2).toLongLong() >= 0)
            phases.insert(QStringLiteral("cpu_") + name, fields.at(2).toLongLong());
    }
    phases.insert(QStringLiteral("gui_gap_max_ms"), longestGap);
    phases.insert(QStringLiteral("gui_gap_max_at"), longestGapAt);
    phases.insert(QStringLiteral("gui_gaps_over_50ms"), gapsOver50);
    return phases;
}

// CPU time of the process tree, in ms.
qint64 treeCpuMs(qint64 root)
{
    qint64 total = 0;
    for (const qint64 pid : processTree(root))
        total += cpuMs(pid);
    return total;
}

QImage windowImage(xcb_window_t window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

// A cgroup (v2) of the run's own, under the probe's: the program joins it
// before it runs a single instruction of its own, and every process it
// starts is born in it.
class RunGroup {
public:
    RunGroup()
    {
        const QString mount = v2Mount();
        if (mount.isEmpty())
            return;
        QFile own(QStringLiteral("/proc/self/cgroup"));
        if (!own.open(QIODevice::ReadOnly))
            return;
        QString parent;
        for (const QByteArray& line : own.readAll().split('\n')) {
            if (line.startsWith("0::"))
                parent = QString::fromUtf8(line.mid(3));
        }
        if (parent.isEmpty())
            return;
        const QString path = QDir::cleanPath(mount + parent + QStringLiteral("/bw-startup-probe.%1").arg(getpid()));
        if (!QDir().mkpath(path))
            return;
        m_path = path;
        m_procs = QFile::encodeName(path + QStringLiteral("/cgroup.procs"));
    }
    ~RunGroup()
    {
        if (m_path.isEmpty())
            return;
        endAll();
        QDir().rmdir(m_path);
    }

    bool isOpen() const { return !m_path.isEmpty(); }
    // Run in the child between fork and exec: only calls that are safe there.
    void join() const
    {
        const int fd = ::open(m_procs.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, "0", 1);
            ::close(fd);
        }
    }
    QSet<qint64> processes() const
    {
        QSet<qint64> pids;
        QFile procs(QString::fromLocal8Bit(m_procs));
        if (!procs.open(QIODevice::ReadOnly))
            return pids;
        for (const QByteArray& line : procs.readAll().split('\n')) {
            if (!line.isEmpty())
                pids.insert(line.toLongLong());
        }
        return pids;
    }
    // CPU time of every process that ran in the group, ended ones too.
    qint64 cpuMs() const
    {
        QFile stat(m_path + QStringLiteral("/cpu.stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : stat.readAll().split('\n')) {
            if (line.startsWith("usage_usec "))
                return line.mid(11).toLongLong() / 1000;
        }
        return 0;
    }
    // Ends whatever the program left running.
    void endAll() const
    {
        QFile kill(m_path + QStringLiteral("/cgroup.kill"));
        if (kill.open(QIODevice::WriteOnly))
            kill.write("1");
        else
            for (const qint64 pid : processes())
                ::kill(pid_t(pid), SIGKILL);
        for (int i = 0; i < 200 && !processes().isEmpty(); ++i)
            QThread::msleep(10);
    }

private:
    static QString v2Mount()
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 2 && fields.at(2) == "cgroup2")
                return QString::fromUtf8(fields.at(1));
        }
        return {};
    }

    QString m_path;
    QByteArray m_procs;
};

qint64 ownCpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return qint64(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000;
}

// Whether one column down the middle of the window shows the marker: the
// header's line runs across the whole page. One read of a few hundred
// pixels, where a whole window would be a million.
bool columnShowsMarker(xcb_connection_t* c, xcb_window_t window, QRgb marker)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &free);
    if (!geometry || geometry->width == 0 || geometry->height == 0)
        return false;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(geometry->width / 2), 0, 1,
                                          geometry->height, ~0U),
                            nullptr),
        &free);
    if (!image || image->depth < 24)
        return false;
    const int length = xcb_get_image_data_length(image.get());
    const uint8_t* data = xcb_get_image_data(image.get());
    const int tolerance = 3;
    for (int i = 0; i + 3 < length; i += 4) {
        // Blue, green, red, unused.
        if (qAbs(data[i + 2] - qRed(marker)) <= tolerance && qAbs(data[i + 1] - qGreen(marker)) <= tolerance
            && qAbs(data[i] - qBlue(marker)) <= tolerance)
            return true;
    }
    return false;
}

// Reads the middle of a window from the root every 4 ms on a thread of its
// own, through a connection of its own, and keeps the moments (CLOCK_MONOTONIC
// ms) at which the picture changed; the first picture counts as a change.
class MarkWatch {
public:
    static constexpr int width = 200;
    static constexpr int height = 140;

    explicit MarkWatch(xcb_window_t window)
    {
        m_thread = std::thread([this, window] { watch(window); });
    }
    ~MarkWatch() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::vector<qint64>& changes() const { return m_changes; }

private:
    void watch(xcb_window_t window)
    {
        XConnection x;
        xcb_connection_t* c = x.connection;
        if (xcb_connection_has_error(c))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        QElapsedTimer clock;
        clock.start();
        QByteArray last;
        while (!m_stop && clock.elapsed() < 5000) {
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &free);
            std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &free);
            if (!geometry || !origin)
                return; // the window went
            const int x0 = origin->dst_x + geometry->width / 2 - width / 2;
            const int y0 = origin->dst_y + geometry->height / 2 - height / 2;
            std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
                xcb_get_image_reply(c,
                                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x0), int16_t(y0), width,
                                                  height, ~0U),
                                    nullptr),
                &free);
            const qint64 at = clock.msecsSinceReference() + clock.elapsed();
            if (image) {
                const QByteArray picture(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                                         xcb_get_image_data_length(image.get()));
                if (picture != last) {
                    m_changes.push_back(at);
                    last = picture;
                }
            }
            QThread::usleep(4000);
        }
    }

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<qint64> m_changes;
};

// The longest stretch without a new picture of the mark from `from` to `to`
// (CLOCK_MONOTONIC ms), where it begins and how many new pictures came in
// that time.
struct MarkGap {
    qint64 longest = -1;
    qint64 at = -1;
    int changes = 0;
};

MarkGap markGap(const std::vector<qint64>& changes, qint64 from, qint64 to)
{
    MarkGap gap;
    qint64 previous = -1;
    for (const qint64 change : changes) {
        if (change <= from) {
            previous = from; // still from `from` on
            continue;
        }
        if (change > to)
            break;
        ++gap.changes;
        if (previous >= 0 && change - previous > gap.longest) {
            gap.longest = change - previous;
            gap.at = previous;
        }
        previous = change;
    }
    if (previous >= 0 && to - previous > gap.longest) {
        gap.longest = to - previous;
        gap.at = previous;
    }
    return gap;
}

int fail(const char* message)
{
    std::fprintf(stderr, "startup_probe: %s\n", message);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("program"), QStringLiteral("The program and its arguments, after --."));
    const QCommandLineOption markerOption(
        QStringLiteral("marker"), QStringLiteral("Colour that shows the page is drawn."), QStringLiteral("RRGGBB"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QStringLiteral("Seconds to wait for the frame."),
                                           QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption idleOption(QStringLiteral("idle"),
                                        QStringLiteral("Seconds of idling before memory is read."), QStringLiteral("S"),
                                        QStringLiteral("10"));
    const QCommandLineOption traceOption(QStringLiteral("trace"),
                                         QStringLiteral("File the program writes its start-up marks to."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption navigateOption(QStringLiteral("navigate"),
                                            QStringLiteral("Route changes by the keyboard after the idle."),
                                            QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption soakOption(QStringLiteral("soak"),
                                        QStringLiteral("Seconds of reloads and route changes after the idle."),
                                        QStringLiteral("S"), QStringLiteral("0"));
    parser.addOptions({markerOption, timeoutOption, idleOption, traceOption, navigateOption, soakOption});
    parser.process(app);
    const QStringList command = parser.positionalArguments();
    bool ok = false;
    const QRgb marker = parser.value(markerOption).toUInt(&ok, 16);
    if (command.isEmpty() || !ok)
        return fail("usage: startup_probe --marker RRGGBB [--timeout S] [--idle S] -- PROGRAM [ARG...]");

    XConnection x;
    if (xcb_connection_has_error(x.connection))
        return fail("no X display");

    const QString tracePath = parser.value(traceOption);
    QProcess program;
    if (!tracePath.isEmpty()) {
        QFile::remove(tracePath);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BW_STARTUP_TRACE"), tracePath);
        program.setProcessEnvironment(environment);
    }
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    RunGroup group;
    if (group.isOpen())
        program.setChildProcessModifier([&group] { group.join(); });
    // The program's processes, and the CPU time of all it ran.
    const auto processes = [&group, &program] {
        return group.isOpen() ? group.processes() : processTree(program.processId());
    };
    const auto programCpuMs = [&group, &program] {
        return group.isOpen() ? group.cpuMs() : treeCpuMs(program.processId());
    };
    QElapsedTimer clock;
    clock.start();
    program.start(command.first(), command.mid(1));
    if (!program.waitForStarted())
        return fail("the program did not start");

    const qint64 startMonotonic = clock.msecsSinceReference();
    qint64 firstWindow = -1;
    qint64 firstFrame = -1;
    qint64 frameCpu = 0;
    qint64 probeCpu = 0;
    xcb_window_t shown = XCB_WINDOW_NONE;
    const qint64 timeout = parser.value(timeoutOption).toLongLong() * 1000;
    QList<xcb_window_t> windows;
    std::unique_ptr<MarkWatch> markWatch;
    while (firstFrame < 0 && clock.elapsed() < timeout && program.state() == QProcess::Running) {
        // The windows are looked for until one is there; then only read.
        if (windows.isEmpty()) {
            windows = windowsOf(x.connection, processes());
            if (!windows.isEmpty()) {
                firstWindow = clock.elapsed();
                if (!tracePath.isEmpty())
                    markWatch = std::make_unique<MarkWatch>(windows.first());
            }
        }
        for (const xcb_window_t window : windows) {
            if (columnShowsMarker(x.connection, window, marker)) {
                firstFrame = clock.elapsed();
                shown = window;
                frameCpu = programCpuMs();
                probeCpu = ownCpuMs();
                break;
            }
        }
        if (firstFrame < 0)
            QThread::msleep(10);
    }
    if (markWatch)
        markWatch->stop();
    if (firstFrame < 0) {
        program.kill();
        program.waitForFinished();
        return fail("no frame with the marker before the time-out");
    }

    QThread::sleep(parser.value(idleOption).toULong());
    qint64 pss = 0;
    const QSet<qint64> tree = processes();
    for (const qint64 pid : tree)
        pss += pssKiB(pid);
    const qint64 pssAlone = pssAloneKiB(tree);
    const qint64 mainPss = pssKiB(program.processId());

    // Route changes by the keyboard to the focused window (XTEST, as typed).
    const int navigations = parser.value(navigateOption).toInt();
    qint64 navCpu = -1;
    int navSeen = 0;
    if (navigations > 0) {
        const QString window = QString::number(shown);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // Home, Inbox, Tasks, Chat, Settings and back: links 0 to 4.
        const auto link = [](int step) { return 4 - qAbs(step % 8 - 4); };
        QImage before = windowImage(shown);
        const qint64 cpuBefore = programCpuMs();
        for (int step = 0; step < navigations; ++step) {
            const bool back = step > 0 && link(step) < link(step - 1);
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("key"), back ? QStringLiteral("shift+Tab") : QStringLiteral("Tab"),
                               QStringLiteral("Return")});
            QThread::msleep(500);
            const QImage after = windowImage(shown);
            navSeen += after != before;
            before = after;
        }
        QThread::msleep(500);
        navCpu = programCpuMs() - cpuBefore;
    }

    // Reloads and route changes in turn, one every two seconds, the main
    // process's memory read every ten.
    QJsonArray soak;
    const qint64 soakMs = parser.value(soakOption).toLongLong() * 1000;
    if (soakMs > 0) {
        const QStringList routes{QStringLiteral("inbox"), QStringLiteral("tasks"), QStringLiteral("chat"),
                                 QStringLiteral("settings"), QString()};
        const QString window = QString::number(shown);
        QElapsedTimer soakClock;
        soakClock.start();
        for (int step = 0; soakClock.elapsed() < soakMs; ++step) {
            if (step % 5 == 0)
                soak.append(QJsonArray{soakClock.elapsed() / 1000, pssKiB(program.processId()),
                                       rollupKiB(program.processId(), "Anonymous:")});
            if (step % 2 == 0) {
                QProcess::execute(
                    QStringLiteral("xdotool"),
                    {QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("ctrl+r")});
            } else {
                QProcess::execute(command.first(),
                                  {QStringLiteral("brindlewick://nav/") + routes.at(step / 2 % routes.size())});
            }
            QThread::msleep(2000);
        }
        soak.append(QJsonArray{soakClock.elapsed() / 1000, pssKiB(program.processId()),
                               rollupKiB(program.processId(), "Anonymous:")});
    }

    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    // Helpers that outlive the program (crash handlers, a zygote) go too.
    if (group.isOpen())
        group.endAll();
    QJsonObject output{{QStringLiteral("window_ms"), firstWindow},
                       {QStringLiteral("first_frame_ms"), firstFrame},
                       {QStringLiteral("cpu_ms"), frameCpu},
                       {QStringLiteral("pss_kib"), pss},
                       {QStringLiteral("pss_alone_kib"), pssAlone},
                       {QStringLiteral("main_pss_kib"), mainPss},
                       {QStringLiteral("processes"), static_cast<qint64>(tree.size())},
                       {QStringLiteral("probe_cpu_ms"), probeCpu},
                       {QStringLiteral("counted"), group.isOpen() ? QStringLiteral("cgroup") : QStringLiteral("tree")}};
    if (navigations > 0) {
        output.insert(QStringLiteral("nav_cpu_ms"), navCpu);
        output.insert(QStringLiteral("nav_seen"), navSeen);
    }
    const QJsonObject phases = phasesFrom(tracePath, startMonotonic);
    for (auto it = phases.constBegin(); it != phases.constEnd(); ++it)
        output.insert(it.key(), it.value());
    // The mark's line and dot take 0.63 s from the window's showing.
    if (markWatch && phases.contains(QStringLiteral("at_window_shown"))
        && phases.contains(QStringLiteral("at_overlay_drawn"))) {
        const qint64 shownAt = startMonotonic + phases.value(QStringLiteral("at_window_shown")).toInteger();
        const qint64 drawnAt = startMonotonic + phases.value(QStringLiteral("at_overlay_drawn")).toInteger();
        const MarkGap gap = markGap(markWatch->changes(), drawnAt, shownAt + 630);
        output.insert(QStringLiteral("mark_gap_max_ms"), gap.longest);
        output.insert(QStringLiteral("mark_gap_at"), gap.at < 0 ? -1 : gap.at - startMonotonic);
        output.insert(QStringLiteral("mark_changes"), gap.changes);
    }
    if (!soak.isEmpty())
        output.insert(QStringLiteral("soak"), soak);
    std::printf("%s\n", QJsonDocument(output).toJson(QJsonDocument::Compact).constData());
    return 0;
}
