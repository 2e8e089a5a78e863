#include "widget-host/Placements.h"
#include "support/FakeSettingsPortal.h"
#include "support/PrivateBus.h"
#include "support/ScreenPixel.h"
#include "support/TestSandbox.h"

#include <QProcess>
#include <QTest>

namespace {

const QString todayKind = QStringLiteral("com.brindlewick.widget.today");
// The background of a widget in each scheme.
const QRgb light = QColor(0xFBF9F4).rgb();
const QRgb dark = QColor(0x1B1E24).rgb();

} // namespace

// The widget host as the desktop starts it: a program of its own, fresh, on a
// session bus with the desktop portal, its widgets on a real X server.
class TestWidgetHostProgram : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

private Q_SLOTS:
    // The host takes the scheme the desktop had before it started, and
    // follows every later switch without a restart.
    void followsTheDesktopsSchemeFromTheStartAndLive()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        FakeSettingsPortal portal;
        QVERIFY(portal.serve(bus.connect(), FakeSettingsPortal::preferDark));
        const QPoint origin(40, 40);
        QVERIFY(host::Placements().save({{todayKind, origin}}));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                      {QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE)});
        QVERIFY(program.waitForStarted());

        // A spot of the widget's background, clear of its text and corners.
        const QPoint background = origin + QPoint(160, 8);
        const auto shown = [&] { return screenPixel(background).rgb(); };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), dark, 30000);

        QVERIFY(portal.setScheme(FakeSettingsPortal::preferLight));
        QTRY_COMPARE_WITH_TIMEOUT(shown(), light, 10000);
        QVERIFY(portal.setScheme(FakeSettingsPortal::preferDark));
        QTRY_COMPARE_WITH_TIMEOUT(shown(), dark, 10000);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }
};

QTEST_MAIN(TestWidgetHostProgram)
#include "tst_widget_host_program.moc"
