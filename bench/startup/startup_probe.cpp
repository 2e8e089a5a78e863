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
// CPU time of the process tree up to the first frame, pss_kib the PSS as the
// kernel counts it (library pages shared with every other program on the
// machine split with them) and pss_alone_kib the same pages split only among
// the program's own processes, as if it ran alone.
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

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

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
// "cpu_NAME", the program's own CPU time by then, where it gave one.
QJsonObject phasesFrom(const QString& path, qint64 startMonotonic)
{
    QJsonObject phases;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return phases;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        const QString name = QString::fromLatin1(fields.at(0));
        phases.insert(QStringLiteral("at_") + name, fields.at(1).toLongLong() - startMonotonic);
        if (fields.at(2).toLongLong() >= 0)
            phases.insert(QStringLiteral("cpu_") + name, fields.at(2).toLongLong());
    }
    return phases;
}

bool showsMarker(const QImage& image, QRgb marker)
{
    const int tolerance = 3;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAbs(qRed(line[x]) - qRed(marker)) <= tolerance && qAbs(qGreen(line[x]) - qGreen(marker)) <= tolerance
                && qAbs(qBlue(line[x]) - qBlue(marker)) <= tolerance)
                return true;
        }
    }
    return false;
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
    QElapsedTimer clock;
    clock.start();
    program.start(command.first(), command.mid(1));
    if (!program.waitForStarted())
        return fail("the program did not start");

    const qint64 startMonotonic = clock.msecsSinceReference();
    qint64 firstWindow = -1;
    qint64 firstFrame = -1;
    qint64 frameCpu = 0;
    xcb_window_t shown = XCB_WINDOW_NONE;
    const qint64 timeout = parser.value(timeoutOption).toLongLong() * 1000;
    while (firstFrame < 0 && clock.elapsed() < timeout && program.state() == QProcess::Running) {
        const QList<xcb_window_t> windows = windowsOf(x.connection, processTree(program.processId()));
        if (firstWindow < 0 && !windows.isEmpty())
            firstWindow = clock.elapsed();
        for (const xcb_window_t window : windows) {
            if (showsMarker(windowImage(window), marker)) {
                firstFrame = clock.elapsed();
                shown = window;
                frameCpu = treeCpuMs(program.processId());
                break;
            }
        }
        if (firstFrame < 0)
            QThread::msleep(5);
    }
    if (firstFrame < 0) {
        program.kill();
        program.waitForFinished();
        return fail("no frame with the marker before the time-out");
    }

    QThread::sleep(parser.value(idleOption).toULong());
    qint64 pss = 0;
    const QSet<qint64> tree = processTree(program.processId());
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
        const qint64 cpuBefore = treeCpuMs(program.processId());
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
        navCpu = treeCpuMs(program.processId()) - cpuBefore;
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
    QJsonObject output{{QStringLiteral("window_ms"), firstWindow},
                       {QStringLiteral("first_frame_ms"), firstFrame},
                       {QStringLiteral("cpu_ms"), frameCpu},
                       {QStringLiteral("pss_kib"), pss},
                       {QStringLiteral("pss_alone_kib"), pssAlone},
                       {QStringLiteral("main_pss_kib"), mainPss},
                       {QStringLiteral("processes"), static_cast<qint64>(tree.size())}};
    if (navigations > 0) {
        output.insert(QStringLiteral("nav_cpu_ms"), navCpu);
        output.insert(QStringLiteral("nav_seen"), navSeen);
    }
    const QJsonObject phases = phasesFrom(tracePath, startMonotonic);
    for (auto it = phases.constBegin(); it != phases.constEnd(); ++it)
        output.insert(it.key(), it.value());
    if (!soak.isEmpty())
        output.insert(QStringLiteral("soak"), soak);
    std::printf("%s\n", QJsonDocument(output).toJson(QJsonDocument::Compact).constData());
    return 0;
}
