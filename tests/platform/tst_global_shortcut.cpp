/*
 * Checks the global shortcut on a real X server by pressing keys with the xdotool program and
 * counting the activated signals that come back. The tests cover lock keys, rebinding and a key
 * that another X client already holds. Key grabs belong to the whole server, so each test lets its
 * shortcut objects go out of scope before the next one binds the same chord. Without the xcb
 * platform the whole class is skipped.
 */
#include "platform/GlobalShortcut.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// True only if xdotool ran and exited with 0; a missing program gives a negative result and so
// counts as a failure.
bool sendKeys(const QString& keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

} // namespace

class TestGlobalShortcut : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    void defaultIsCtrlAltSpace()
    {
        QCOMPARE(GlobalShortcut::defaultBinding().toString(QKeySequence::PortableText), "Ctrl+Alt+Space");
    }

    // X matches a grab on the exact modifier state, and Caps Lock and Num Lock are part of that
    // state, so each row presses the chord with a different lock on.
    void keyPressFromAnyLockState_data()
    {
        QTest::addColumn<QString>("locks");
        QTest::newRow("no locks") << QString();
        QTest::newRow("caps lock") << "Caps_Lock";
        QTest::newRow("num lock") << "Num_Lock";
    }
    void keyPressFromAnyLockState()
    {
        QFETCH(QString, locks);
        GlobalShortcut shortcut;
        QVERIFY2(shortcut.setBinding(GlobalShortcut::defaultBinding()), qPrintable(shortcut.errorString()));
        QVERIFY(shortcut.isActive());
        QSignalSpy activated(&shortcut, &GlobalShortcut::activated);
        if (!locks.isEmpty())
            QVERIFY(sendKeys(locks));
        QVERIFY(sendKeys("ctrl+alt+space"));
        QTRY_COMPARE(activated.size(), 1);
        // The first argument is the X server's time of the key press, which is not zero for a real
        // event.
        QVERIFY(activated[0][0].toUInt() > 0);
        // Other combinations are not taken.
        QVERIFY(sendKeys("ctrl+space"));
        QTest::qWait(100);
        QCOMPARE(activated.size(), 1);
        // The same key press turns the lock off again, so the next row starts without it.
        if (!locks.isEmpty())
            QVERIFY(sendKeys(locks));
    }

    void rebindingReleasesTheOldKey()
    {
        GlobalShortcut shortcut;
        QVERIFY(shortcut.setBinding(GlobalShortcut::defaultBinding()));
        QVERIFY(shortcut.setBinding(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)));
        QSignalSpy activated(&shortcut, &GlobalShortcut::activated);
        QVERIFY(sendKeys("ctrl+alt+k"));
        QTRY_COMPARE(activated.size(), 1);
        // The old key is free again: another client can grab it.
        GlobalShortcut other;
        // X refuses a grab that another client holds, so success here shows that `shortcut` let go
        // of the default chord.
        QVERIFY(other.setBinding(GlobalShortcut::defaultBinding()));
    }

    void keyHeldByAnotherClientIsReported()
    {
        // Another X client grabs Ctrl+Alt+Space first.
        xcb_connection_t* rival = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(rival));
        const xcb_setup_t* setup = xcb_get_setup(rival);
        xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        // Space's key code in the X server's default keymap.
        const xcb_keycode_t space = 65;
        auto cookie = xcb_grab_key_checked(rival, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, space,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // The checked request returns no error when the rival got the key; otherwise the rest
        // would prove nothing.
        QVERIFY(!xcb_request_check(rival, cookie));

        GlobalShortcut shortcut;
        QVERIFY(!shortcut.setBinding(GlobalShortcut::defaultBinding()));
        QVERIFY(!shortcut.isActive());
        QVERIFY(!shortcut.errorString().isEmpty());
        xcb_disconnect(rival);
    }
};

QTEST_MAIN(TestGlobalShortcut)
#include "tst_global_shortcut.moc"
