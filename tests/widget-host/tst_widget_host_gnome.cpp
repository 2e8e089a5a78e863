#include "support/GnomeDesktop.h"
#include "support/TestSandbox.h"
#include "widget-host/Placements.h"

#include <QProcess>
#include <QTest>

namespace {

// The background of a widget in each scheme.
const QColor light(0xFBF9F4);
const QColor dark(0x1B1E24);
// Most of a 170x170 widget's background.
constexpr int widgetArea = 100 * 100;

bool setScheme(const QString& scheme)
{
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("color-scheme"), scheme});
    return gsettings.waitForFinished(10000) && gsettings.exitCode() == 0;
}

} // namespace

// The widget host on GNOME, started fresh as the desktop starts it: its
// widgets take the desktop's dark style, set in GNOME's own settings before
// the start, and follow every switch through the desktop portal.
class TestWidgetHostGnome : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    GnomeDesktop m_desktop;

    int shown(QColor colour) { return countPixels(m_desktop.screenshot(), colour, 2); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_desktop.isAvailable(), "not on the GNOME test desktop"); }

    void followsTheDesktopsStyleFromTheStartAndLive()
    {
        QVERIFY(setScheme(QStringLiteral("prefer-dark")));
        QVERIFY(host::Placements().save({{QStringLiteral("com.brindlewick.widget.today"), QPoint(200, 200)}}));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the host's own choice, as at login
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                      {QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE)});
        QVERIFY(program.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(shown(dark) >= widgetArea, 30000);
        QCOMPARE(shown(light), 0);

        QVERIFY(setScheme(QStringLiteral("default")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(light) >= widgetArea, 15000);
        QVERIFY(setScheme(QStringLiteral("prefer-dark")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(dark) >= widgetArea && shown(light) == 0, 15000);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }
};

QTEST_MAIN(TestWidgetHostGnome)
#include "tst_widget_host_gnome.moc"
