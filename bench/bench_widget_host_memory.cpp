// The widget host's resident memory with five widgets placed (one of each
// kind), offscreen or on a given display, on a private bus. Target: at most 60 MB RSS.
// Prints the RSS once it has settled.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

// The kernel's status text has a line such as "VmRSS:    51200 kB". The six characters of the
// label are cut off, the rest is trimmed and split at the space, which gives 51200. The result is
// -1 when the process has no status file or no such line, as after it has exited.
long residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The directory and all in it are deleted when this object goes out of scope, so the run
    // neither reads nor changes the user's own configuration.
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral(".config/Brindlewick")));
    QJsonArray placements;
    int x = 0;
    for (const char* kind : {"today", "upnext", "capture", "brief", "inbox"}) {
        placements.append(QJsonObject{{"kind", QStringLiteral("com.brindlewick.widget.") + QString::fromLatin1(kind)},
                                      {"x", x},
                                      {"y", 0}});
        // The widgets stand in one row, at x = 0, 380, 760, 1140 and 1520.
        x += 380;
    }
    QFile file(home.filePath(QStringLiteral(".config/Brindlewick/widget-host.json")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(placements).toJson());
    // Closing writes out what is still buffered; the host is another process and would otherwise
    // find an incomplete file.
    file.close();

    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // The daemon prints its address as its first line of output, so waiting for that also makes
    // sure that there is a bus to hand to the host.
    if (!bus.waitForReadyRead(5000))
        return 1;
    const QByteArray address = bus.readLine().trimmed();

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    // This replaces the session bus address copied from the system environment, which would put
    // the host on the user's own bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    // Offscreen unless a display is given (e.g. under xvfb-run: BW_BENCH_QPA=xcb).
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       qEnvironmentVariable("BW_BENCH_QPA", QStringLiteral("offscreen")));
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM), {});
    if (!host.waitForStarted())
        return 1;

    // Settled: the same reading three times in a row, 250 ms apart.
    long last = -1;
    int steady = 0;
    // The count goes up when a reading equals the one before it and falls back to 0 at a change:
    // 50000, 51000, 51000, 51000, 51000 kB gives 0, 0, 1, 2, 3. A host that has exited before the
    // first poll reads -1 each time, equal to the starting value, and ends the loop after three
    // polls. The loop gives up after 80 polls, about 20 s.
    for (int i = 0; i < 80 && steady < 3; ++i) {
        QThread::msleep(250);
        const long now = residentKilobytes(host.processId());
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    std::printf("widget host, five widgets placed: RSS %.1f MB (target <= 60 MB)\n", double(last) / 1024.0);
    host.terminate();
    host.waitForFinished(5000);
    bus.terminate();
    bus.waitForFinished(5000);
    // The exit code tells only whether there was a reading; a figure above the target is printed
    // but still returns 0.
    return last > 0 ? 0 : 1;
}
