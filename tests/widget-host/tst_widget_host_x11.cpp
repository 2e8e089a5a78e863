#include "support/TestSandbox.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

const QString hostService = QStringLiteral("com.brindlewick.WidgetHost");

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString windowProperty(const QString& window, const QString& name)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name});
}

// The client windows bottom to top, as the window manager stacks them.
QStringList stacking()
{
    const QString line =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList windows;
    for (const QString& id : line.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        windows.append(QString::number(id.trimmed().toULong(nullptr, 16)));
    return windows;
}

} // namespace

// The real widget host under an X server with a window manager: its widgets
// belong to the desktop (below every normal window, also after a raise, on
// every workspace, in no switcher), and its gallery opens by itself at the
// very first start only.
class TestWidgetHostX11 : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    QProcess m_host;

    QString placementsPath() const { return m_sandbox.configHome() + QStringLiteral("/Brindlewick/widget-host.json"); }

    bool startHost()
    {
        m_host.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                     {QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE)});
        if (!m_host.waitForStarted())
            return false;
        // Once its own object answers on the bus (from its event loop; a
        // ping would be answered by the bus library), what it shows at start
        // has been asked of the X server.
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (!QTest::qWaitFor([&] { return bus->isServiceRegistered(hostService).value(); }, 20000))
            return false;
        const QDBusMessage call = QDBusMessage::createMethodCall(hostService,
                                                                 QStringLiteral("/com/brindlewick/WidgetHost"),
                                                                 hostService, QStringLiteral("ReloadAllTimelines"));
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }
    void stopHost()
    {
        m_host.terminate();
        if (!m_host.waitForFinished(10000))
            m_host.kill();
        m_host.waitForFinished();
    }
    // The gallery's window, mapped or not yet (its name is set as it is made).
    QString galleryWindow()
    {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Widget Gallery$")});
    }

private Q_SLOTS:
    void cleanup() { stopHost(); }

    void theGalleryOpensByItselfAtTheFirstStartOnly()
    {
        QFile::remove(placementsPath());
        QVERIFY(startHost());
        QTRY_VERIFY_WITH_TIMEOUT(!galleryWindow().isEmpty(), 10000);
        stopHost();
        // The user closed it without adding a widget; the next login starts
        // the host again.
        QVERIFY(startHost());
        QCOMPARE(galleryWindow(), QString());
    }

    void widgetsStayOnTheDesktop()
    {
        QDir().mkpath(QFileInfo(placementsPath()).absolutePath());
        QFile placements(placementsPath());
        QVERIFY(placements.open(QIODevice::WriteOnly | QIODevice::Truncate));
        placements.write(R"([{"kind":"com.brindlewick.widget.inbox","x":100,"y":100}])");
        placements.close();

        // A normal window is open where the widget will stand.
        QProcess other;
        other.start(QStringLiteral("xmessage"),
                    {QStringLiteral("-geometry"), QStringLiteral("300x120+60+60"), QStringLiteral("a normal window")});
        QVERIFY(other.waitForStarted());
        const QString otherWindow =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--class"), QStringLiteral("xmessage")})
                .section(QLatin1Char('\n'), 0, 0);
        QVERIFY(!otherWindow.isEmpty());

        QVERIFY(startHost());
        const QString widget = run(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--class"), QStringLiteral("brindlewick-widget-host")})
                                   .section(QLatin1Char('\n'), 0, 0);
        QVERIFY(!widget.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(stacking().contains(widget), 10000);

        const QString state = windowProperty(widget, QStringLiteral("_NET_WM_STATE"));
        for (const char* expected : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(state.contains(QLatin1String(expected)), qPrintable(state));
        const QString desktop = windowProperty(widget, QStringLiteral("_NET_WM_DESKTOP"));
        QVERIFY2(desktop.endsWith(QLatin1String("= 4294967295")), qPrintable(desktop));

        // Below the normal window from the first map on, and still after
        // the widget is raised.
        QVERIFY(stacking().indexOf(widget) < stacking().indexOf(otherWindow));
        run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), widget});
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), widget});
        QVERIFY(stacking().indexOf(widget) < stacking().indexOf(otherWindow));
        other.kill();
        other.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestWidgetHostX11)
#include "tst_widget_host_x11.moc"
