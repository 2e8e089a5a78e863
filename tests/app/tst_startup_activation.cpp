#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/app/AppDelegate.h"
#include "Brindlewick/app/SingleInstance.h"
#include "Brindlewick/app/StartupActivation.h"

#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// What a window manager that weighs focus requests by time sees on the
// root window, read through a connection of its own: the focus requests
// (_NET_ACTIVE_WINDOW) with the time each carries, and the startup
// notification messages put together from their 20-byte pieces.
class RootWatch {
public:
    RootWatch()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // The three names asked for at once, their answers read in turn.
        const std::array<const char*, 3> names{"_NET_ACTIVE_WINDOW", "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"};
        std::array<xcb_intern_atom_cookie_t, 3> asked{};
        for (size_t i = 0; i < names.size(); ++i)
            asked[i] = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(names[i])), names[i]);
        std::array<xcb_atom_t*, 3> atoms{&m_activeWindow, &m_startupBegin, &m_startupMore};
        for (size_t i = 0; i < asked.size(); ++i) {
            if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, asked[i], nullptr)) {
                *atoms[i] = reply->atom;
                std::free(reply);
            }
        }
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~RootWatch() { xcb_disconnect(m_connection); }
    RootWatch(const RootWatch&) = delete;
    RootWatch& operator=(const RootWatch&) = delete;

    bool isValid() const { return m_root != XCB_WINDOW_NONE; }

    // The time of the last focus request made for `window`, none before one.
    std::optional<quint32> requestTime(xcb_window_t window)
    {
        read();
        return m_requests.contains(window) ? std::optional(m_requests.value(window)) : std::nullopt;
    }

    // Every complete startup notification message seen so far.
    QList<QByteArray> startupMessages()
    {
        read();
        return m_messages;
    }

private:
    void read()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                take(*reinterpret_cast<const xcb_client_message_event_t*>(event));
            std::free(event);
        }
    }

    void take(const xcb_client_message_event_t& message)
    {
        if (message.type == m_activeWindow && message.format == 32) {
            m_requests.insert(message.window, message.data.data32[1]);
            return;
        }
        if (message.format != 8 || (message.type != m_startupBegin && message.type != m_startupMore))
            return;
        QByteArray& pending = m_pending[message.window];
        if (message.type == m_startupBegin)
            pending.clear();
        const char* bytes = reinterpret_cast<const char*>(message.data.data8);
        const auto length = qsizetype(::strnlen(bytes, 20));
        pending.append(bytes, length);
        if (length < 20)
            m_messages.append(std::exchange(pending, {}));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_startupBegin = XCB_ATOM_NONE;
    xcb_atom_t m_startupMore = XCB_ATOM_NONE;
    QHash<xcb_window_t, quint32> m_requests;
    QHash<xcb_window_t, QByteArray> m_pending;
    QList<QByteArray> m_messages;
};

// The main window as the coordinator sees it: an ordinary window that a show
// maps (the real controller's show raises and activates too; here only the
// application's activation does that, so the test sees what it does).
class PlainMainWindow : public MainWindowing {
public:
    explicit PlainMainWindow(QWidget& window)
        : m_window(window)
    {
    }
    void show() override { m_window.show(); }
    void navigate(const QString&) override { }
    bool isWindowVisible() const override { return m_window.isVisible(); }
    BWWebView* webView() override { return nullptr; }

private:
    QWidget& m_window;
};

// _NET_WM_STATE of `window` as xprop prints it.
QString windowState(WId window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(10000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace

// A later launch brings the running window forward with its startup id, on
// an X server with a window manager. The window manager here grants every
// request, so the test also judges the request as one that keeps the focus
// where the user last worked would: a request older than the user's last
// input there is refused.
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

    // The running instance's window is shown and in front of nothing: the
    // user works in another application. A second launch, with the
    // launcher's startup id or with none (from a terminal), goes through the
    // application's own delegate and brings the window forward: it takes the
    // focus, or, where the desktop refuses that, asks for the user's
    // attention; it never does nothing.
    void aSecondLaunchBringsTheRunningWindowForward_data()
    {
        QTest::addColumn<bool>("withStartupId");
        QTest::newRow("launched with a startup id") << true;
        QTest::newRow("launched without one") << false;
    }
    void aSecondLaunchBringsTheRunningWindowForward()
    {
        QFETCH(bool, withStartupId);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        SingleInstance instance(InstanceClaim::defaultSocketPath());
        QVERIFY(instance.listen());
        QWidget window;
        window.setWindowTitle(QStringLiteral("running instance"));
        window.resize(400, 300);
        AppCoordinator::Wiring wiring;
        wiring.makeMainWindow = [&window] { return std::make_unique<PlainMainWindow>(window); };
        wiring.activateApplication = [&window] { StartupActivation::bringForward(&window); };
        AppCoordinator coordinator(std::move(wiring));
        AppDelegate delegate(coordinator);
        delegate.follow(instance);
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
        RootWatch watch;
        QVERIFY(watch.isValid());
        const QString startupId = QStringLiteral("launcher-second-launch_TIME%1").arg(now);
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        if (withStartupId)
            environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), startupId);
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(BW_PROGRAM), {});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), 0);

        const auto ownWindow = xcb_window_t(window.winId());
        QTRY_VERIFY_WITH_TIMEOUT(watch.requestTime(ownWindow).has_value(), 10000);
        if (withStartupId) {
            // The request is no older than the launch, which came after the
            // user's last input in the other application; and the launch's
            // startup notification is ended.
            QCOMPARE_GE(*watch.requestTime(ownWindow), now);
            QTRY_VERIFY_WITH_TIMEOUT(watch.startupMessages().contains("remove: ID=" + startupId.toUtf8()), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(
                window.isActiveWindow()
                    || windowState(window.winId()).contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION")),
                10000);
        }
        other.kill();
        other.waitForFinished();
    }
};

QTEST_MAIN(TestStartupActivation)
#include "tst_startup_activation.moc"
