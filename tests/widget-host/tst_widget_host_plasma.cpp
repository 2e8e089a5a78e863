#include "support/EventWait.h"
#include "support/GnomeDesktop.h"
#include "support/KWinWindows.h"
#include "widget-host/Placements.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <utility>

namespace {

// The background of a widget in the light scheme, Plasma's default.
const QColor light(0xFBF9F4);
// Most of the background of the smallest widget (170x170).
constexpr int widgetArea = 100 * 100;

const QString hostClass = QStringLiteral("brindlewick-widget-host");

// The colour of the normal window (an X11 one), which the test finds it by.
const QColor windowColour(0x6A, 0x2C, 0x91);

QString sizeText(QRect rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

QDBusMessage callDesktops(const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                                      QStringLiteral("/VirtualDesktopManager"), interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

// A property of KWin's virtual desktops ("count", "current").
QVariant desktopsProperty(const QString& name)
{
    const QDBusMessage reply = callDesktops(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                            {QStringLiteral("org.kde.KWin.VirtualDesktopManager"), name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The clock in the panel's right corner, which changes as it likes.
QRegion clockCorner(const QImage& screen)
{
    return QRegion(screen.width() - 240, screen.height() - 60, 240, 60);
}

// Kept for whoever looks at the run (BW_PLASMA_SHOTS names a folder).
void keep(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("BW_PLASMA_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// The widget host on KDE Plasma (a Wayland session; the host runs under
// XWayland, its own choice as at login) with two virtual desktops: a widget
// stays on the screen when the user switches to the other desktop, and KWin
// holds it on all of them.
class TestWidgetHostPlasma : public QObject {
    Q_OBJECT
    GnomeDesktop m_desktop;
    QProcess m_window;
    QProcess m_host;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_desktop.isAvailable(), "not on the Plasma test desktop");
        // A second desktop, added as the pager's "Add Virtual Desktop" adds it.
        const QDBusMessage added = callDesktops(QStringLiteral("org.kde.KWin.VirtualDesktopManager"),
                                                QStringLiteral("createDesktop"), {1u, QStringLiteral("Second")});
        QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
        QTRY_COMPARE_WITH_TIMEOUT(desktopsProperty(QStringLiteral("count")).toUInt(), 2u, 10000);
    }

    // With a normal window on the first desktop and a widget beside it,
    // Ctrl+F2 shows the second desktop: the window is gone, the widget stays.
    void aWidgetStaysWhenTheUserSwitchesDesktops()
    {
        const QString colourName = windowColour.name();
        m_window.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("500x400"),
                                                    QStringLiteral("-bg"), colourName, QStringLiteral("-fg"),
                                                    colourName, QStringLiteral("a normal window")});
        QVERIFY(m_window.waitForStarted());
        QRect normal;
        QVERIFY(waitUntil([&] { return (normal = boundsOfColour(m_desktop.screenshot(), windowColour)).width() >= 480; },
                          20000));
        // The widget stands beside the window, on the wider side that KWin
        // left free.
        const QImage empty = m_desktop.screenshot();
        const QRect leftOfWindow(0, 0, normal.left() - 20, empty.height() - 60);
        const QRect rightOfWindow(normal.right() + 20, 0, empty.width() - normal.right() - 20, empty.height() - 60);
        const QRect beside = leftOfWindow.width() > rightOfWindow.width() ? leftOfWindow : rightOfWindow;
        QVERIFY2(beside.width() >= 300, qPrintable(sizeText(normal)));
        QVERIFY(host::Placements().save(
            {{QStringLiteral("com.brindlewick.widget.today"), beside.topLeft() + QPoint(40, 160)}}));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the host's own choice, as at login
        m_host.setProcessEnvironment(environment);
        m_host.setProcessChannelMode(QProcess::ForwardedChannels);
        m_host.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                     {QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE)});
        QVERIFY(m_host.waitForStarted());
        KWinWindows kwin;
        QJsonArray widgets;
        QVERIFY2(waitUntil([&] { return !(widgets = kwin.of(hostClass)).isEmpty(); }, 30000),
                 qPrintable(describe(kwin.list())));
        QRect widget;
        QImage first;
        QVERIFY2(waitUntil(
                     [&] {
                         first = m_desktop.screenshot();
                         widget = boundsOfColour(first, light, 2, beside);
                         return countPixels(first, light, 2, beside) >= widgetArea;
                     },
                     30000),
                 qPrintable(sizeText(widget)));
        const int visible = countPixels(first, light, 2, widget);
        keep(first, QStringLiteral("widget-first-desktop"));
        const QString firstDesktop = desktopsProperty(QStringLiteral("current")).toString();

        QVERIFY(m_desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_F2}));
        QImage second;
        const bool switched = waitUntil(
            [&] {
                second = m_desktop.screenshot();
                return countPixels(second, windowColour, 8, normal) < normal.width() * normal.height() / 10;
            },
            10000);
        QVERIFY2(switched, "the desktop did not change");
        // The panel follows a little later (its pager and task manager).
        QImage previous = second;
        QVERIFY(waitUntil(
            [&] {
                second = m_desktop.screenshot();
                return changedArea(std::exchange(previous, second), second, clockCorner(second)).isEmpty();
            },
            20000));
        keep(second, QStringLiteral("widget-second-desktop"));
        QVERIFY(desktopsProperty(QStringLiteral("current")).toString() != firstDesktop);
        QVERIFY2(countPixels(second, light, 2, widget) >= visible,
                 qPrintable(QStringLiteral("%1 of %2 pixels of the widget on the second desktop")
                                .arg(countPixels(second, light, 2, widget))
                                .arg(visible)));
        widgets = kwin.of(hostClass);
        QVERIFY2(!widgets.isEmpty(), qPrintable(describe(kwin.list())));
        for (const QJsonValue window : widgets)
            QVERIFY2(window[QStringLiteral("onAllDesktops")].toBool(), qPrintable(describe(widgets)));

        // Back on the first desktop, the window shows again.
        QVERIFY(m_desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_F1}));
        QVERIFY(waitUntil([&] { return countPixels(m_desktop.screenshot(), windowColour, 8, normal) > 0; }, 10000));
    }

    void cleanupTestCase()
    {
        for (QProcess* process : {&m_host, &m_window}) {
            process->terminate();
            if (!process->waitForFinished(10000))
                process->kill();
            process->waitForFinished();
        }
    }
};

QTEST_MAIN(TestWidgetHostPlasma)
#include "tst_widget_host_plasma.moc"
