/*
 * Checks how the drawing path is chosen from the device nodes in a folder, and how that choice is
 * then written into environment variables. Detection runs against a temporary folder, so the
 * machine's own devices play no part. The variables belong to the whole process, so each test
 * starts with them unset and reads them back after apply.
 */
#include "Brindlewick/app/DrawingPath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Kind = DrawingPath::Kind;

class TestDrawingPath : public QObject {
    Q_OBJECT

    static constexpr const char* Variables[] = {"QTWEBENGINE_CHROMIUM_FLAGS", "QT_QUICK_BACKEND",
                                                "QT_XCB_GL_INTEGRATION"};

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so a value set by one test
    // cannot reach the next.
    void init()
    {
        for (const char* name : Variables)
            qunsetenv(name);
    }

    void detect_data()
    {
        QTest::addColumn<QStringList>("nodes"); // empty: no directory at all
        QTest::addColumn<Kind>("expected");
        QTest::newRow("no device directory (Xvfb, a container)") << QStringList{} << Kind::Software;
        QTest::newRow("a card without a render node") << QStringList{"card0"} << Kind::Software;
        QTest::newRow("a render node") << QStringList{"card0", "renderD128"} << Kind::Hardware;
    }
    void detect()
    {
        QFETCH(QStringList, nodes);
        QFETCH(Kind, expected);
        QTemporaryDir root;
        const QString devices = root.filePath(QStringLiteral("dri"));
        // With no nodes the folder is not created either, and detect gets a path that does not
        // exist.
        if (!nodes.isEmpty())
            QVERIFY(QDir().mkpath(devices));
        for (const QString& node : nodes) {
            // Empty plain files serve as nodes. The last two rows differ only by the name
            // renderD128, and that alone turns Software into Hardware.
            QFile file(devices + u'/' + node);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(DrawingPath::detect(devices), expected);
    }

    void softwareTurnsTheGpuOffEverywhere()
    {
        // A flag that is already set must survive: apply puts --disable-gpu after it, separated by
        // a space.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--use-fake-device-for-media-stream");
        DrawingPath::apply(Kind::Software);
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--use-fake-device-for-media-stream --disable-gpu");
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), "software");
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), "none");

        // Applied again (a restart in the same environment), nothing doubles.
        DrawingPath::apply(Kind::Software);
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--use-fake-device-for-media-stream --disable-gpu");
    }

    void theUsersSettingsAndTheHardwarePathAreLeftAlone()
    {
        qputenv("QT_QUICK_BACKEND", "rhi");
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
        DrawingPath::apply(Kind::Software);
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), "rhi");
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), "xcb_egl");

        // Clears the values set above, so a variable found set below can only come from
        // apply(Kind::Hardware).
        init();
        DrawingPath::apply(Kind::Hardware);
        for (const char* name : Variables)
            QVERIFY2(!qEnvironmentVariableIsSet(name), name);
    }
};

QTEST_GUILESS_MAIN(TestDrawingPath)
#include "tst_drawing_path.moc"
