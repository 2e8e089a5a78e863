/*
 * Exercises the global quick-capture shortcut against a real X server, from the stored setting
 * through the key grab to the settings window. Key presses come from a separate xdotool process,
 * and a second X connection plays a competing program, so grabs are tested as other clients meet
 * them. A change written with storeBinding() reaches a living CaptureShortcut through the shared
 * defaults object. Each test starts with an empty settings file, and the defaults must outlive the
 * shortcut and the window that use them.
 */
#include "Brindlewick/shell/settings/CaptureShortcut.h"
#include "Brindlewick/shell/settings/SettingsView.h"
#include "Brindlewick/shell/settings/SettingsWindowController.h"
#include "Brindlewick/shell/settings/ShortcutRecorder.h"
#include "Brindlewick/store/BWSettingsKeys.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

namespace {

// True means xdotool ran and exited with 0; a missing program gives false. The press is only on
// its way at that point, so callers wait for its effect with a QTRY macro.
bool sendKeys(const QString& keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Another X client that holds Ctrl+Alt+Space for as long as it lives.
class RivalGrab {
public:
    // A connection of its own makes this a different client to the server, even inside the same
    // process. The grab fails if someone else already holds the same key and modifiers on the root
    // window.
    RivalGrab()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const xcb_keycode_t space = 65; // in the X server's default keymap
        auto cookie = xcb_grab_key_checked(m_connection, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, space,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's verdict, so held() is final once the constructor returns. No
        // error means the grab was granted; the error object belongs to the caller and freeing
        // null is harmless.
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        m_held = !error;
        std::free(error);
    }
    // Closing the connection makes the server release the grab.
    ~RivalGrab() { xcb_disconnect(m_connection); }
    bool held() const { return m_held; }

private:
    xcb_connection_t* m_connection;
    bool m_held = false;
};

} // namespace

class TestCaptureShortcut : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::unique_ptr<platform::UserDefaults> m_defaults;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }
    void init()
    {
        const QString file = m_sandbox.configHome() + QStringLiteral("/shortcut-test.conf");
        // The file is deleted before the defaults open it, so a binding stored by one test cannot
        // leak into the next.
        QFile::remove(file);
        m_defaults = std::make_unique<platform::UserDefaults>(file);
    }
    // Runs after the test function has returned, when the shortcut that refers to these defaults
    // is already gone.
    void cleanup() { m_defaults.reset(); }

    void storedBindingReadsTheUsersChoice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QKeySequence>("expected");
        const QKeySequence fallback = CaptureShortcut::defaultBinding();
        QTest::newRow("nothing stored") << QVariant() << fallback;
        // An empty string is a choice, "no shortcut", and must not fall back to the default as a
        // missing value does.
        QTest::newRow("removed") << QVariant(QString()) << QKeySequence();
        QTest::newRow("a chord") << QVariant(QStringLiteral("Ctrl+Alt+K"))
                                 << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
        QTest::newRow("two chords: the first")
            << QVariant(QStringLiteral("Ctrl+K, Ctrl+J")) << QKeySequence(Qt::CTRL | Qt::Key_K);
        // Text that names no key, and values that are not text, count as nothing stored.
        QTest::newRow("unreadable") << QVariant(QStringLiteral("Ctrl+Nonsense")) << fallback;
        QTest::newRow("not text") << QVariant(42) << fallback;
    }
    void storedBindingReadsTheUsersChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(QKeySequence, expected);
        // The "nothing stored" row carries an invalid variant and must leave the key absent, so
        // nothing is written for it.
        if (stored.isValid())
            m_defaults->setValue(BWSettingsKey::quickCaptureShortcut, stored);
        QCOMPARE(CaptureShortcut::storedBinding(*m_defaults), expected);
    }

    void theDefaultIsGrabbedAtStart()
    {
        CaptureShortcut shortcut(*m_defaults);
        QVERIFY2(shortcut.isInForce(), qPrintable(shortcut.errorString()));
        QCOMPARE(shortcut.description(), QStringLiteral("Ctrl+Alt+Space"));
        QSignalSpy activated(&shortcut, &CaptureShortcut::activated);
        QVERIFY(sendKeys("ctrl+alt+space"));
        QTRY_COMPARE(activated.size(), 1);
        // The key's time reaches whoever shows the panel.
        QVERIFY(activated[0][0].toUInt() > 0);
    }

    void aChangedBindingIsGrabbedLiveAndTheOldOneLetGo()
    {
        CaptureShortcut shortcut(*m_defaults);
        QSignalSpy changed(&shortcut, &CaptureShortcut::changed);
        QSignalSpy activated(&shortcut, &CaptureShortcut::activated);
        CaptureShortcut::storeBinding(*m_defaults, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
        // Checked without waiting: the new binding is in force by the time storeBinding() returns.
        QCOMPARE(changed.size(), 1);
        QVERIFY2(shortcut.isInForce(), qPrintable(shortcut.errorString()));
        QCOMPARE(shortcut.description(), QStringLiteral("Ctrl+Alt+K"));

        QVERIFY(sendKeys("ctrl+alt+k"));
        QTRY_COMPARE(activated.size(), 1);
        // The old key no longer fires, and another client may take it.
        QVERIFY(sendKeys("ctrl+alt+space"));
        QVERIFY(sendKeys("ctrl+alt+k"));
        // Both presses are sent before events are handled here. Had the old key fired as well, the
        // count would go from 1 to 3 instead of 2.
        QTRY_COMPARE(activated.size(), 2);
        QCOMPARE(activated.size(), 2);
        RivalGrab rival;
        // The server grants this only if the shortcut really released its former key.
        QVERIFY(rival.held());
    }

    void aRemovedBindingGrabsNothing()
    {
        CaptureShortcut shortcut(*m_defaults);
        QSignalSpy activated(&shortcut, &CaptureShortcut::activated);
        CaptureShortcut::storeBinding(*m_defaults, QKeySequence());
        QVERIFY(!shortcut.isInForce());
        // A removed shortcut is not in force, yet that is no failure, so there is no error text to
        // show.
        QCOMPARE(shortcut.errorString(), QString());
        QCOMPARE(shortcut.description(), QString());
        RivalGrab rival;
        QVERIFY(rival.held());
    }

    void aKeyHeldByAnotherClientIsReportedInTheSettingsWindow()
    {
        // The rival has to exist before the shortcut, whose constructor makes the grab. It lives
        // to the end of the test, so recovery further down needs a different key.
        RivalGrab rival;
        QVERIFY(rival.held());
        CaptureShortcut shortcut(*m_defaults);
        QVERIFY(!shortcut.isInForce());
        QVERIFY(!shortcut.errorString().isEmpty());
        QCOMPARE(shortcut.description(), QString()); // no hint shows a key that does nothing

        SettingsWindowController::Hooks hooks;
        // The form gets the same defaults and shortcut objects as the test, by pointer. Both are
        // declared before the controller and so are destroyed after it.
        hooks.form.defaults = m_defaults.get();
        hooks.form.shortcut = &shortcut;
        SettingsWindowController controller(hooks);
        controller.show();
        QLabel* message = controller.view()->shortcutMessage();
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), shortcut.errorString());

        // Choosing another key in the form grabs it and clears the report.
        CaptureShortcut::storeBinding(*m_defaults, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J));
        QVERIFY(shortcut.isInForce());
        // The open window follows the shortcut by itself; the test neither reopens nor refreshes
        // it.
        QVERIFY(!message->isVisible());
    }

    void theRecorderReceivesTheGrabbedKeyAndRebindsLive()
    {
        CaptureShortcut shortcut(*m_defaults);
        QSignalSpy activated(&shortcut, &CaptureShortcut::activated);
        SettingsWindowController::Hooks hooks;
        hooks.form.defaults = m_defaults.get();
        hooks.form.shortcut = &shortcut;
        SettingsWindowController controller(hooks);
        controller.show();
        // Key presses go to the active window, so clicking and typing have to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(controller.window()));
        ShortcutRecorder* recorder = controller.view()->recorder();
        QTest::mouseClick(recorder, Qt::LeftButton); // the field records once the user clicks into it
        // Recording suspends the shortcut. Sending keys before this holds could fire it instead of
        // filling the field.
        QTRY_VERIFY(shortcut.isSuspended());

        // While the field waits for keys the shortcut does not fire: its
        // key reaches the field, here to choose another one.
        QVERIFY(sendKeys("ctrl+alt+l"));
        // The recorder stores the chord itself, with no separate confirmation, and recording ends
        // with it.
        QTRY_COMPARE(m_defaults->string(BWSettingsKey::quickCaptureShortcut), QStringLiteral("Ctrl+Alt+L"));
        QVERIFY(!shortcut.isSuspended());
        QVERIFY(shortcut.isInForce());
        // The press that chose the chord must not also count as a use of it. The next press of the
        // same chord is the first activation.
        QCOMPARE(activated.size(), 0);

        // At once, the new key fires from anywhere.
        QVERIFY(sendKeys("ctrl+alt+l"));
        QTRY_COMPARE(activated.size(), 1);
    }
};

// The settings window is made of widgets, so this main creates a full QApplication.
QTEST_MAIN(TestCaptureShortcut)
#include "tst_capture_shortcut.moc"
