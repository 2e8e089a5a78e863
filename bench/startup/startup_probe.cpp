// startup_probe: starts a program, times it from process start to the first
// frame of its window that shows a page (a marker colour on screen), then
// lets it idle and sums the proportional set size of it and every process it
// started (the web engine's, or a browser's, helpers included).
//
//   startup_probe --marker RRGGBB [--timeout S] [--idle S] -- PROGRAM [ARG...]
//
// Prints one JSON line: {"window_ms": N, "first_frame_ms": N, "pss_kib": N,
// "processes": N}, window_ms being when the window was first managed.
// Runs on X (the bench script gives it Xvfb and a window manager): the window
// is found by the _NET_WM_PID that its owner sets, through the window
// manager's _NET_CLIENT_LIST.

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <memory>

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

qint64 pssKiB(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return 0;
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
    parser.addOptions({markerOption, timeoutOption, idleOption});
    parser.process(app);
    const QStringList command = parser.positionalArguments();
    bool ok = false;
    const QRgb marker = parser.value(markerOption).toUInt(&ok, 16);
    if (command.isEmpty() || !ok)
        return fail("usage: startup_probe --marker RRGGBB [--timeout S] [--idle S] -- PROGRAM [ARG...]");

    XConnection x;
    if (xcb_connection_has_error(x.connection))
        return fail("no X display");

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    program.start(command.first(), command.mid(1));
    if (!program.waitForStarted())
        return fail("the program did not start");

    qint64 firstWindow = -1;
    qint64 firstFrame = -1;
    const qint64 timeout = parser.value(timeoutOption).toLongLong() * 1000;
    while (firstFrame < 0 && clock.elapsed() < timeout && program.state() == QProcess::Running) {
        const QList<xcb_window_t> windows = windowsOf(x.connection, processTree(program.processId()));
        if (firstWindow < 0 && !windows.isEmpty())
            firstWindow = clock.elapsed();
        for (const xcb_window_t window : windows) {
            if (showsMarker(app.primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32),
                            marker)) {
                firstFrame = clock.elapsed();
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

    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
    const QJsonObject result{{QStringLiteral("window_ms"), firstWindow},
                             {QStringLiteral("first_frame_ms"), firstFrame},
                             {QStringLiteral("pss_kib"), pss},
                             {QStringLiteral("processes"), static_cast<qint64>(tree.size())}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
