// The X test harness: a test started with bw_add_x11_test runs on its own X
// server under a window manager, so focus and stacking behave as on a desktop.

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace {

// The window the window manager calls active, as a desktop tool sees it.
WId activeWindowByXdotool()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!xdotool.waitForFinished(5000) || xdotool.exitCode() != 0)
        return 0;
    return xdotool.readAllStandardOutput().trimmed().toULongLong();
}

} // namespace

class TestX11Harness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnXUnderAWindowManager()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    }

    void theWindowManagerMovesFocusBetweenWindows()
    {
        QWidget first;
        first.setWindowTitle(QStringLiteral("first"));
        first.resize(300, 200);
        QWidget second;
        second.setWindowTitle(QStringLiteral("second"));
        second.resize(300, 200);

        first.show();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        second.show();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        QTRY_COMPARE(activeWindowByXdotool(), second.winId());

        first.raise();
        first.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        QTRY_COMPARE(activeWindowByXdotool(), first.winId());
        QCOMPARE(QApplication::activeWindow(), &first);
    }
};

QTEST_MAIN(TestX11Harness)
#include "tst_x11_harness.moc"
