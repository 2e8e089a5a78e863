#include "Brindlewick/app/SingleInstance.h"
#include "Brindlewick/app/StartupActivation.h"

#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QGuiApplication>

// A later launch brings the running window forward with its startup id, on
// an X server with a window manager that keeps focus where the user last
// worked unless the request is newer.
class TestStartupActivation : public QObject {
    Q_OBJECT

    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(20000))
            return {};
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
    void launchTimes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("time");
        QTest::newRow("launcher's id") << "gnome-shell-1234-host-brindlewick-7_TIME56789" << qint64(56789);
        QTest::newRow("largest time") << "x_TIME4294967295" << qint64(4294967295);
        QTest::newRow("past 32 bits") << "x_TIME4294967296" << qint64(-1);
        QTest::newRow("no time") << "0d1e2f3a-activation-token" << qint64(-1);
        QTest::newRow("time not at the end") << "x_TIME12_more" << qint64(-1);
        QTest::newRow("time zero") << "x_TIME0" << qint64(-1);
    }
    void launchTimes()
    {
        QFETCH(QString, id);
        QFETCH(qint64, time);
        const std::optional<quint32> read = StartupActivation::launchTime(id);
        QCOMPARE(read ? qint64(*read) : qint64(-1), time);
    }

    void aSecondLaunchBringsTheRunningWindowToTheFocus()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        SingleInstance instance(SingleInstance::defaultSocketPath());
        QVERIFY(instance.listen());
        QWidget window;
        window.setWindowTitle(QStringLiteral("running instance"));
        window.resize(400, 300);
        // What the running instance does with a reopen.
        connect(&instance, &SingleInstance::reopenRequested, &window, [&window](const QString& token) {
            StartupActivation::take(token);
            window.show();
            window.raise();
            window.activateWindow();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The user moves to another application and works in it.
        QProcess other;
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("300x100+600+400"),
                                                 QStringLiteral("another application")});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isActiveWindow(), 10000);
        const QString otherWindow =
            run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                            QStringLiteral("--class"), QStringLiteral("xmessage")})
                .section(QLatin1Char('\n'), 0, 0);
        QVERIFY(!otherWindow.isEmpty());
        // Clicked into, and clicked again once it has the focus: the window
        // manager notes the user's last input at the second click.
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), otherWindow,
                                        QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("click"),
                                        QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                                        QStringLiteral("300"), QStringLiteral("1")});

        // Then launches the program again from a launcher, which stamps the
        // launch with the server's time (read by another client: this one
        // would move its own time on by reading it).
        bool read = false;
        const quint32 now = run(QStringLiteral(BW_X11_TIMESTAMP), {}).toUInt(&read);
        QVERIFY(read);
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"),
                           QStringLiteral("launcher-second-launch_TIME%1").arg(now));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(BW_PROGRAM), {});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 10000);
        other.kill();
        other.waitForFinished();
    }
};

QTEST_MAIN(TestStartupActivation)
#include "tst_startup_activation.moc"
