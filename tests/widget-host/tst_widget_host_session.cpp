// The widget host under X with a window manager and a session manager: the
// session ending, a quit or a signal keep the placed widgets; the window
// manager's close of one widget removes that one.
#include "support/PrivateBus.h"
#include "support/TestSandbox.h"
#include "widget-host/Placements.h"
#include "widget-host/WidgetBundleLoader.h"
#include "widget-host/WidgetHost.h"
#include "widget-host/WidgetWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

const QString today = QStringLiteral("com.brindlewick.widget.today");
const QString inbox = QStringLiteral("com.brindlewick.widget.inbox");
const QString capture = QStringLiteral("com.brindlewick.widget.capture");

const QList<host::Placement> threeWidgets{
    {today, QPoint(24, 24)}, {inbox, QPoint(412, 24)}, {capture, QPoint(606, 24)}};

bool xdotool(const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return false;
    if (output)
        *output = tool.readAllStandardOutput().trimmed();
    return true;
}

// The X window of the visible top-level window titled `title`; empty when none.
QByteArray windowTitled(const QString& title)
{
    QByteArray found;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^%1$").arg(title)},
            &found);
    return found.split('\n').value(0);
}

} // namespace

class TestWidgetHostSession : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    PrivateBus m_bus;
    QTemporaryDir m_home;
    QProcess m_manager;
    QProcess m_host;
    QByteArray m_managerSaid;

    QString placementsPath() const { return m_home.filePath(QStringLiteral("config/Brindlewick/widget-host.json")); }

    bool managerSays(const QByteArray& line)
    {
        return QTest::qWaitFor(
            [&] {
                m_managerSaid += m_manager.readAllStandardOutput();
                return m_managerSaid.split('\n').contains(line);
            },
            20000);
    }

    void tellManager(const QByteArray& line)
    {
        m_manager.write(line + '\n');
        QVERIFY(m_manager.waitForBytesWritten());
    }

    // Starts the session manager and, in its session, the host program (on a
    // bus of its own) with
    // `placed` in its placement file; returns once the host has registered
    // with the session manager and shows its widgets.
    void startSession(const QList<host::Placement>& placed, const QString& scale = QStringLiteral("1"))
    {
        QVERIFY(host::Placements(placementsPath()).save(placed));
        m_managerSaid.clear();
        m_manager.start(QStringLiteral(BW_SESSION_MANAGER), {});
        QVERIFY(m_manager.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return m_manager.canReadLine(); }, 10000));
        const QByteArray address = m_manager.readLine().trimmed();
        QVERIFY2(address.startsWith("SESSION_MANAGER="), address.constData());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(address.mid(16)));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        m_host.setProcessEnvironment(environment);
        m_host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_host.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                     {QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE)});
        QVERIFY(m_host.waitForStarted());
        QVERIFY(managerSays("registered"));
        const QHash<QString, QString> titles{
            {today, QStringLiteral("Today")}, {inbox, QStringLiteral("Inbox")}, {capture, QStringLiteral("Quick capture")}};
        for (const host::Placement& placement : placed)
            QTRY_VERIFY_WITH_TIMEOUT(!windowTitled(titles.value(placement.kind)).isEmpty(), 20000);
    }

    void endHost()
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished();
        }
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.closeWriteChannel();
            if (!m_manager.waitForFinished(5000)) {
                m_manager.kill();
                m_manager.waitForFinished();
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDir().mkpath(QStringLiteral(BW_WIDGET_PNG_DIR));
        QVERIFY(m_home.isValid());
        QVERIFY(m_bus.isRunning());
    }

    void cleanup() { endHost(); }

    // Logging out: the session manager asks the host to save itself for a
    // shutdown and then to die, or says "die" at once; a signal ends it
    // without a word. The next start shows the same widgets.
    void sessionEndKeepsTheWidgets_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("save, then die") << QStringLiteral("save-and-die");
        QTest::newRow("die") << QStringLiteral("die");
        QTest::newRow("terminated") << QStringLiteral("SIGTERM");
    }

    void sessionEndKeepsTheWidgets()
    {
        QFETCH(QString, end);
        startSession(threeWidgets);
        if (QTest::currentTestFailed())
            return;
        if (end == QLatin1String("SIGTERM"))
            ::kill(pid_t(m_host.processId()), SIGTERM);
        else
            tellManager(end.toLatin1());
        QVERIFY(m_host.waitForFinished(20000));
        if (end == QLatin1String("save-and-die"))
            QVERIFY(managerSays("save-yourself-done"));
        QCOMPARE(host::Placements(placementsPath()).load(), threeWidgets);
    }

    // Alt+F4 on one widget while the host runs: the window manager closes it
    // and that widget alone is gone, also after the session has ended.
    void windowManagerCloseRemovesOneWidget()
    {
        startSession(threeWidgets);
        if (QTest::currentTestFailed())
            return;
        const QByteArray window = windowTitled(QStringLiteral("Inbox"));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(window)}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
        const QList<host::Placement> left{threeWidgets[0], threeWidgets[2]};
        QTRY_COMPARE_WITH_TIMEOUT(host::Placements(placementsPath()).load(), left, 20000);
        QVERIFY(windowTitled(QStringLiteral("Inbox")).isEmpty());
        QCOMPARE(m_host.state(), QProcess::Running);

        tellManager("die");
        QVERIFY(m_host.waitForFinished(20000));
        QCOMPARE(host::Placements(placementsPath()).load(), left);
    }

    // On a scaled screen a widget's size need not be whole device pixels
    // (170 at 125 % is 212.5): its last row and column are painted like the
    // rest, with no light seam along the dark capture widget's edges.
    void edgesArePaintedWhenScaled_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::newRow("100 %") << QStringLiteral("1");
        QTest::newRow("125 %") << QStringLiteral("1.25");
        QTest::newRow("150 %") << QStringLiteral("1.5");
    }

    void edgesArePaintedWhenScaled()
    {
        QFETCH(QString, scale);
        startSession({{capture, QPoint(24, 24)}}, scale);
        if (QTest::currentTestFailed())
            return;
        QByteArray shell;
        QVERIFY(xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                         QString::fromLatin1(windowTitled(QStringLiteral("Quick capture")))},
                        &shell));
        QHash<QString, int> geometry;
        for (const QString& line : QString::fromLatin1(shell).split(u'\n'))
            geometry.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
        const QRect frame(geometry.value(QStringLiteral("X")), geometry.value(QStringLiteral("Y")),
                          geometry.value(QStringLiteral("WIDTH")), geometry.value(QStringLiteral("HEIGHT")));
        QCOMPARE(frame.width(), qRound(170 * scale.toDouble()));
        // The widget is painted once it shows its ink.
        QImage image;
        QVERIFY(QTest::qWaitFor(
            [&] {
                image = QGuiApplication::primaryScreen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage();
                return image.pixelColor(frame.width() / 2, frame.height() - 4).lightness() < 100;
            },
            10000));
        image.save(QStringLiteral(BW_WIDGET_PNG_DIR "/capture-edges-%1.png").arg(scale));
        const int right = frame.width() - 1;
        const int bottom = frame.height() - 1;
        for (const int y : {frame.height() / 4, frame.height() / 2, bottom}) {
            QVERIFY2(image.pixelColor(right, y) == image.pixelColor(right - 3, y),
                     qPrintable(QStringLiteral("right edge at %1: %2, inside %3")
                                    .arg(y)
                                    .arg(image.pixelColor(right, y).name(), image.pixelColor(right - 3, y).name())));
        }
        for (const int x : {frame.width() / 4, frame.width() / 2, right}) {
            QVERIFY2(image.pixelColor(x, bottom) == image.pixelColor(x, bottom - 3),
                     qPrintable(QStringLiteral("bottom edge at %1: %2, inside %3")
                                    .arg(x)
                                    .arg(image.pixelColor(x, bottom).name(), image.pixelColor(x, bottom - 3).name())));
        }
    }

    // The application quits (quit() from its event loop): the windows close
    // and the widgets stay placed. Last, as it ends this process's loop.
    void quitKeepsTheWidgets()
    {
        host::WidgetBundleLoader loader;
        QVERIFY2(loader.load(QStringLiteral(BW_WIDGETS_PLUGIN_FILE)), qPrintable(loader.errorString()));
        const QString placements = m_home.filePath(QStringLiteral("quit.json"));
        host::WidgetHost widgetHost(loader.bundle(), {platform::Clock::system(), host::UrlOpener::desktop(),
                                                      placements, m_bus.connect()});
        QPointer<host::WidgetWindow> first = widgetHost.place(today, threeWidgets[0].position);
        widgetHost.place(inbox, threeWidgets[1].position);
        widgetHost.place(capture, threeWidgets[2].position);
        QVERIFY(QTest::qWaitForWindowExposed(first.data()));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(!first || !first->isVisible());
        QCOMPARE(host::Placements(placements).load(), threeWidgets);
    }
};

QTEST_MAIN(TestWidgetHostSession)
#include "tst_widget_host_session.moc"
