#include "Brindlewick/app/SingleInstance.h"
#include "Brindlewick/shell/signin/DeepLinkRoute.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class TestSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

    QString socketPath() const { return m_runtime.filePath(QStringLiteral("brindlewick.socket")); }

    // A client in this process, so that the server's event loop keeps
    // running: the answer, up to the server closing the connection.
    QByteArray exchange(const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(2000))
            return "not connected";
        socket.write(bytes);
        socket.flush();
        QByteArray answer;
        QEventLoop loop;
        connect(&socket, &QLocalSocket::readyRead, &loop, [&] { answer += socket.readAll(); });
        connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(SingleInstance::ClientTimeoutMs + 3000, &loop, &QEventLoop::quit);
        if (socket.state() == QLocalSocket::ConnectedState)
            loop.exec();
        return answer + socket.readAll();
    }

    QProcess* startPeer(const QStringList& arguments, const QProcessEnvironment& environment = {})
    {
        auto* process = new QProcess(this);
        if (!environment.isEmpty())
            process->setProcessEnvironment(environment);
        process->start(QStringLiteral(BW_SINGLE_INSTANCE_PEER), QStringList{socketPath()} + arguments);
        return process;
    }

    // Starts the first instance in a process of its own.
    QProcess* startPrimary()
    {
        QProcess* first = startPeer({});
        if (!first->waitForReadyRead(10000) || first->readLine() != "primary\n")
            return nullptr;
        return first;
    }

    // Reads the first instance's lines until `line` comes.
    static bool receives(QProcess* first, const QByteArray& line)
    {
        return QTest::qWaitFor(
            [&] {
                while (first->canReadLine()) {
                    if (first->readLine() == line)
                        return true;
                }
                return false;
            },
            15000);
    }

    // The program's environment for a later launch: this runtime folder, no
    // token, and no display at all.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // `to` as a hard link of `from` where the file system allows, else a copy.
    static bool placeFile(const QString& from, const QString& to)
    {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
            || QFile::copy(from, to);
    }

    // Whether a process holds the claim (the lock beside the socket).
    bool isClaimed() const
    {
        const QByteArray lock = QFile::encodeName(socketPath() + QStringLiteral(".lock"));
        const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }

private Q_SLOTS:
    void init() { QFile::remove(socketPath()); }

    void theSocketIsTheUsersAlone()
    {
        SingleInstance instance(socketPath());
        QCOMPARE(instance.claim({}), SingleInstance::Claim::Primary);
        struct stat status { };
        QCOMPARE(::stat(QFile::encodeName(socketPath()).constData(), &status), 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        QCOMPARE(status.st_mode & 0077, 0u);
    }

    void acceptedRequests_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("url"); // empty: a reopen
        QTest::newRow("open") << QByteArray("open brindlewick://open/inbox\n") << "brindlewick://open/inbox";
        QTest::newRow("reopen") << QByteArray("reopen\n") << "";
        QTest::newRow("in pieces") << QByteArray("reopen tok\n") << "";
    }

    void acceptedRequests()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, url);
        SingleInstance instance(socketPath());
        QVERIFY(instance.listen());
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QSignalSpy reopens(&instance, &SingleInstance::reopenRequested);
        QCOMPARE(exchange(line), QByteArray("ok\n"));
        QCOMPARE(links.size(), url.isEmpty() ? 0 : 1);
        QCOMPARE(reopens.size(), url.isEmpty() ? 1 : 0);
        if (!url.isEmpty())
            QCOMPARE(links.first().first().toString(), url);
    }

    void garbageIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown word") << QByteArray("quit\n");
        QTest::newRow("web URL") << QByteArray("open https://evil.example/\n");
        QTest::newRow("file URL") << QByteArray("open file:///etc/passwd\n");
        QTest::newRow("binary") << QByteArray("\x01\x02\xff\n", 4);
        QTest::newRow("link that is not UTF-8") << QByteArray("open brindlewick://nav/a\xff\xfe" "b\n");
        QTest::newRow("endless line") << QByteArray(LaunchRequest::MaxLineLength + 10, 'a');
        QTest::newRow("silence") << QByteArray();
    }
    void garbageIsRefused()
    {
        QFETCH(QByteArray, bytes);
        SingleInstance instance(socketPath());
        QVERIFY(instance.listen());
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QSignalSpy reopens(&instance, &SingleInstance::reopenRequested);
        QCOMPARE(exchange(bytes), QByteArray());
        QCOMPARE(links.size() + reopens.size(), 0);
        // The instance still serves the next launch.
        QCOMPARE(exchange("reopen\n"), QByteArray("ok\n"));
    }

    void anotherUserIsRefused()
    {
        if (getuid() != 0)
            QSKIP("needs root to act as another user");
        SingleInstance instance(socketPath());
        QVERIFY(instance.listen());
        QSignalSpy reopens(&instance, &SingleInstance::reopenRequested);
        // Open the door that the file modes keep shut, to reach the uid check.
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0777);
        ::chmod(QFile::encodeName(socketPath()).constData(), 0777);
        const auto shut = qScopeGuard([this] { ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700); });

        // A client of another user: it says "reopen" and prints the answer.
        const QString client = QStringLiteral("import socket, sys\n"
                                              "s = socket.socket(socket.AF_UNIX)\n"
                                              "s.connect(sys.argv[1])\n"
                                              "s.sendall(b'reopen\\n')\n"
                                              "try:\n"
                                              "    print('answer:' + s.recv(16).decode())\n"
                                              "except ConnectionResetError:\n"
                                              "    print('answer:')\n");
        QProcess other;
        other.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), client, socketPath()});
        QTRY_VERIFY_WITH_TIMEOUT(other.state() == QProcess::NotRunning, 10000);
        if (other.error() == QProcess::FailedToStart)
            QSKIP("needs setpriv and python3");
        QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("answer:"));
        QCOMPARE(reopens.size(), 0);
    }

    void aStaleSocketIsReplaced()
    {
        {
            // A listener that went away without removing its socket file.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, QFile::encodeName(socketPath()).constData(), sizeof address.sun_path - 1);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        QVERIFY(QFileInfo::exists(socketPath()));
        SingleInstance instance(socketPath());
        QCOMPARE(instance.claim({}), SingleInstance::Claim::Primary);
    }

    // The claim is the lock: with the socket file gone, a second launch still
    // finds the first one there and never listens itself.
    void theClaimIsTheLockNotTheSocketFile()
    {
        SingleInstance first(socketPath());
        QCOMPARE(first.claim({}), SingleInstance::Claim::Primary);
        QVERIFY(QFile::remove(socketPath()));
        SingleInstance second(socketPath());
        QCOMPARE(second.claim({}), SingleInstance::Claim::Unanswered);
        QVERIFY(!second.listen());
        QVERIFY(!QFileInfo::exists(socketPath()));
    }

    // A link too long for the socket's line is refused by the launch that
    // was given it: it comes forward as a reopen, and the first instance
    // stays the only one.
    void aLinkOverTheLimitIsRefusedByTheLaunchItself()
    {
        QProcess* first = startPrimary();
        QVERIFY(first);
        const auto stop = qScopeGuard([first] {
            first->kill();
            first->waitForFinished();
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        const QString link = QStringLiteral("brindlewick://nav/") + QString(5000, QLatin1Char('a'));
        QProcess* second = startPeer({link}, environment);
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->readAll(), QByteArray("forwarded\n"));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(receives(first, "reopen \n"));

        QProcess* third = startPeer({QStringLiteral("brindlewick://nav/inbox")}, environment);
        QVERIFY(third->waitForFinished(20000));
        QCOMPARE(third->readAll(), QByteArray("forwarded\n"));
        QVERIFY(receives(first, "link brindlewick://nav/inbox \n"));
    }

    // A thousand clients at once cost the first instance no more than a few
    // descriptors: it keeps its socket and serves the next launch.
    void aThousandConnectionsAtOnceLeaveTheInstanceServing()
    {
        // The first instance runs with half the usual 1,024 descriptors: the
        // program spends hundreds on its engine and windows, the peer none.
        // This process makes room for its clients.
        rlimit original{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
        if (original.rlim_max < 1100)
            QSKIP("needs room for 1,000 descriptors");
        rlimit usual = original;
        usual.rlim_cur = 512;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &usual), 0);
        QProcess* first = startPrimary();
        rlimit raised = original;
        raised.rlim_cur = std::min<rlim_t>(original.rlim_max, 4096);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &raised), 0);
        QVERIFY(first);
        const auto stop = qScopeGuard([first] {
            first->kill();
            first->waitForFinished();
        });
        QList<int> clients;
        const auto closeAll = qScopeGuard([&] {
            for (const int fd : std::as_const(clients))
                ::close(fd);
            ::setrlimit(RLIMIT_NOFILE, &original);
        });

        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(socketPath()).constData(), sizeof address.sun_path - 1);
        int refused = 0;
        // Each client connects once there is room in the listen queue; one
        // that is refused outright counts as refused.
        QVERIFY(QTest::qWaitFor(
            [&] {
                while (clients.size() + refused < 1000) {
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                    if (fd < 0)
                        return false;
                    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                        clients.append(fd);
                        continue;
                    }
                    const int error = errno;
                    ::close(fd);
                    if (error != EAGAIN)
                        ++refused;
                    return false; // the queue is full: let it drain
                }
                return true;
            },
            60000));
        const qsizetype connected = clients.size();
        for (const int fd : std::as_const(clients))
            ::close(fd);
        clients.clear();

        QVERIFY(QFileInfo::exists(socketPath()));
        QProcess* second = startPeer({});
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->readAll(), QByteArray("forwarded\n"));
        QVERIFY(receives(first, "reopen \n"));
        QCOMPARE(refused, 0);
        QCOMPARE(connected, 1000);
    }

    // A first instance that answers nobody (stopped) keeps the claim: the
    // later launch says so and ends without starting a second one.
    void aFrozenInstanceNeverGetsASecond()
    {
        QProcess* first = startPrimary();
        QVERIFY(first);
        const qint64 pid = first->processId();
        const auto stop = qScopeGuard([first, pid] {
            ::kill(pid_t(pid), SIGCONT);
            first->kill();
            first->waitForFinished();
        });
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        QProcess* second = startPeer({QStringLiteral("brindlewick://nav/inbox")});
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->readAll(), QByteArray("unanswered\n"));
        QCOMPARE(second->exitCode(), 3);
        QVERIFY(QFileInfo::exists(socketPath()));

        // Awake again, it is the one that serves.
        QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
        QProcess* third = startPeer({});
        QVERIFY(third->waitForFinished(20000));
        QCOMPARE(third->readAll(), QByteArray("forwarded\n"));
        QVERIFY(receives(first, "reopen \n"));
    }

    void aSecondProcessForwardsItsURLAndExits()
    {
        QProcess* first = startPeer({});
        QVERIFY(first->waitForReadyRead(10000));
        QCOMPARE(first->readLine(), QByteArray("primary\n"));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-1"));
        QProcess* second = startPeer({QStringLiteral("brindlewick://capture/new?mode=voice")}, environment);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(second->readAll(), QByteArray("forwarded\n"));
        QTRY_VERIFY(first->canReadLine());
        QCOMPARE(first->readLine(), QByteArray("link brindlewick://capture/new?mode=voice token-1\n"));

        QProcess* third = startPeer({});
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 0);
        QTRY_VERIFY(first->canReadLine());
        QCOMPARE(first->readLine(), QByteArray("reopen \n"));

        first->kill();
        first->waitForFinished();
    }

    // A parsed URL would lower-case the first segment and normalise the
    // percent-encoding of the rest; the route must read what was written.
    void aForwardedLinkArrivesAsWritten()
    {
        const QString link = QStringLiteral("brindlewick://Nav/%7eAda/R%c3%a9sum%C3%A9?x=%41");
        const QString path = QStringLiteral("/%7eAda/R%c3%a9sum%C3%A9?x=%41");
        const std::optional<DeepLinkRoute> normalised =
            DeepLinkRoute::parse(QUrl(link, QUrl::StrictMode).toString(QUrl::FullyEncoded));
        QVERIFY(normalised);
        QCOMPARE_NE(normalised->path, std::optional(path));

        QProcess* first = startPeer({});
        QVERIFY(first->waitForReadyRead(10000));
        QCOMPARE(first->readLine(), QByteArray("primary\n"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        QProcess* second = startPeer({link}, environment);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->readAll(), QByteArray("forwarded\n"));
        QTRY_VERIFY(first->canReadLine());
        const QByteArray line = first->readLine();
        QCOMPARE(line, "link " + link.toUtf8() + " \n");

        const QString received = QString::fromUtf8(line.sliced(5).chopped(2));
        const std::optional<DeepLinkRoute> route = DeepLinkRoute::parse(received);
        QVERIFY(route);
        QCOMPARE(route->kind, DeepLinkRoute::Kind::Main);
        QCOMPARE(route->path, std::optional(path));
        first->kill();
        first->waitForFinished();
    }

    void theProgramForwardsToTheRunningInstance_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("tokenVariable"); // empty: launched without a token
        QTest::addColumn<QByteArray>("received");
        // Whether the launch is over before any library of Qt is loaded.
        QTest::addColumn<bool>("withoutQt");
        QTest::newRow("link") << QStringList{"brindlewick://open/tasks"} << ""
                              << QByteArray("link brindlewick://open/tasks \n") << true;
        // The desktop's custom shortcut, and launches that carry a token.
        QTest::newRow("capture link") << QStringList{"brindlewick://capture/new"} << ""
                                      << QByteArray("link brindlewick://capture/new \n") << true;
        QTest::newRow("activation token") << QStringList{"brindlewick://capture/new"} << "XDG_ACTIVATION_TOKEN"
                                          << QByteArray("link brindlewick://capture/new launch-7\n") << true;
        QTest::newRow("startup id") << QStringList{"brindlewick://open/tasks"} << "DESKTOP_STARTUP_ID"
                                    << QByteArray("link brindlewick://open/tasks launch-7\n") << true;
        // The desktop entry's actions.
        QTest::newRow("quick capture") << QStringList{"--quick-capture"} << "" << QByteArray("dock quick-capture \n")
                                       << true;
        QTest::newRow("new task") << QStringList{"--new-task"} << "" << QByteArray("dock new-task \n") << true;
        QTest::newRow("open inbox") << QStringList{"--open-inbox"} << "" << QByteArray("dock open-inbox \n") << true;
        // The application chooses then, as it would have from the start.
        QTest::newRow("a link the instance refuses gives way to the next")
            << QStringList{"brindlewick://nav/%zz", "brindlewick://open/tasks"} << ""
            << QByteArray("link brindlewick://open/tasks \n") << false;
        QTest::newRow("link beyond ASCII") << QStringList{QStringLiteral("brindlewick://nav/\u00e9")} << ""
                                           << QByteArray("link brindlewick://nav/\xc3\xa9 \n") << false;
    }
    void theProgramForwardsToTheRunningInstance()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, tokenVariable);
        QFETCH(QByteArray, received);
        QFETCH(bool, withoutQt);
        QProcess* first = startPrimary();
        QVERIFY(first);
        const auto stop = qScopeGuard([first] {
            first->kill();
            first->waitForFinished();
        });

        // The program finds the running instance in the runtime folder and
        // hands its request over before it makes anything of its own: here
        // it has no display to connect to, which the application object
        // would need.
        QProcess program;
        QProcessEnvironment environment = programEnvironment();
        if (!tokenVariable.isEmpty())
            environment.insert(tokenVariable, QStringLiteral("launch-7"));
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(BW_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTRY_VERIFY(first->canReadLine());
        QCOMPARE(first->readLine(), received);
        const QByteArray loaded = program.readAllStandardError();
        QVERIFY2(loaded.contains("libc.so"), loaded.constData());
        QCOMPARE(loaded.contains("libQt6Core"), !withoutQt);
    }

    // With no instance running, the program loads the application (from
    // beside it as built, or from lib/brindlewick as installed), which
    // serves the claim: a later launch of the program is taken by it.
    void theProgramBecomesTheInstanceWhenNoneRuns_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("as built") << false;
        QTest::newRow("as installed") << true;
    }
    void theProgramBecomesTheInstanceWhenNoneRuns()
    {
        QFETCH(bool, installed);
        QString program = QStringLiteral(BW_PROGRAM);
        // Beside the build, so that the application's files are linked, not copied.
        QTemporaryDir prefix(QDir::currentPath() + QStringLiteral("/installed-XXXXXX"));
        if (installed) {
            QVERIFY(prefix.isValid());
            const QString built = QFileInfo(program).absolutePath();
            QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
            QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("lib/brindlewick"))));
            QVERIFY(placeFile(program, prefix.filePath(QStringLiteral("bin/brindlewick"))));
            QVERIFY(placeFile(built + QStringLiteral("/brindlewick-app.so"),
                              prefix.filePath(QStringLiteral("lib/brindlewick/brindlewick-app.so"))));
            program = prefix.filePath(QStringLiteral("bin/brindlewick"));
        }
        // The application as a user runs it, drawing off screen, its web app
        // at a port nobody listens on, its settings in a folder of its own.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            QSettings defaults(home.filePath(QStringLiteral("config/Brindlewick/Brindlewick.conf")),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("BWAppURL"), QStringLiteral("http://127.0.0.1:9/"));
        }
        QProcessEnvironment environment = programEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.setProcessEnvironment(environment);
        first.start(program);
        const auto stop = qScopeGuard([&first] {
            first.terminate();
            if (!first.waitForFinished(15000)) {
                first.kill();
                first.waitForFinished();
            }
        });
        QVERIFY(QTest::qWaitFor(
            [&] { return QFileInfo(socketPath()).exists() || first.state() == QProcess::NotRunning; }, 60000));
        QVERIFY2(first.state() == QProcess::Running, first.readAll().constData());
        QVERIFY(isClaimed());

        QProcess second;
        second.setProcessEnvironment(programEnvironment());
        second.start(program, {QStringLiteral("brindlewick://open/tasks")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
    }

    // A first instance holds the claim from its first moment and listens
    // once its application object exists; a launch in between waits for it
    // and is taken, never run beside it.
    void aLaunchWaitsForAFirstInstanceStillStarting()
    {
        QProcessEnvironment starting = QProcessEnvironment::systemEnvironment();
        starting.insert(QStringLiteral("BW_PEER_LISTEN_DELAY_MS"), QStringLiteral("1500"));
        QProcess* first = startPeer({}, starting);
        const auto stop = qScopeGuard([first] {
            first->kill();
            first->waitForFinished();
        });
        QVERIFY(QTest::qWaitFor([this] { return isClaimed(); }, 10000));
        QVERIFY(!first->canReadLine());

        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(QStringLiteral(BW_PROGRAM), {QStringLiteral("brindlewick://capture/new")});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(receives(first, "link brindlewick://capture/new \n"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
