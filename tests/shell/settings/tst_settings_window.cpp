/*
 * Drives the settings window through its real controller, view and recorder, and checks what the
 * user sees against what is stored. init() builds a fresh defaults file, a shortcut on top of it
 * and a fake login state; open() then hands these to a new controller as hooks, shows the window
 * and returns its view. Clicks and key events go in through the widgets, and results are read back
 * from the view, the defaults, the shortcut or the autostart entry in the sandbox. The login item
 * is either the real one or a fake whose state the test shares. Much of the form's behaviour
 * arrives through the event loop, so those checks wait, while the others demand the result at
 * once. cleanup() takes the objects down in reverse order of building.
 */
#include "Brindlewick/shell/settings/CaptureShortcut.h"
#include "Brindlewick/shell/settings/SettingsSection.h"
#include "Brindlewick/shell/settings/SettingsView.h"
#include "Brindlewick/shell/settings/SettingsWindowController.h"
#include "Brindlewick/shell/settings/ShortcutRecorder.h"
#include "Brindlewick/store/BWSettingsKeys.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "Brindlewick/style/palette/GlancePalette.h"
#include "Brindlewick/style/theme/ApplicationPalette.h"
#include "Brindlewick/style/theme/ThemeController.h"
#include "platform/ActivationObserver.h"
#include "platform/LoginItem.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using Status = platform::LoginItem::Status;

namespace {

// A login item whose state the test sets, as the desktop would.
struct FakeLoginState {
    Status status = Status::notRegistered;
    // What the desktop answers to the next change; nothing: it succeeds.
    std::optional<QString> failure;
    // The state a registration leaves.
    Status registered = Status::requiresApproval;
};

// Passes each call on to a state shared with the test, so the test can change the status behind
// the form's back while the item itself is held elsewhere.
class FakeLoginItem final : public platform::LoginItem {
public:
    explicit FakeLoginItem(std::shared_ptr<FakeLoginState> state)
        : m_state(std::move(state))
    {
    }
    Status status() const override { return m_state->status; }
    std::optional<QString> registerItem() override
    {
        // A failure is not used up by being returned: it answers each registration until the test
        // resets it. The status stays as it was, so a toggle that was off has to go back to off.
        if (m_state->failure)
            return m_state->failure;
        // By default this is requiresApproval, so a successful registration also brings up the
        // approval row. A test that wants the plain form afterwards sets `registered` to enabled
        // first.
        m_state->status = m_state->registered;
        return std::nullopt;
    }
    std::optional<QString> unregisterItem() override
    {
        // `failure` has no say here; removal succeeds whatever it holds.
        m_state->status = Status::notRegistered;
        return std::nullopt;
    }

private:
    std::shared_ptr<FakeLoginState> m_state;
};

// Kept with the scale it was drawn at: "-at-150" for 1.5.
void savePng(const QImage& image, const QString& name)
{
    // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
    const QString folder = QStringLiteral(BW_SETTINGS_PNG_DIR);
    QDir().mkpath(folder);
    image.save(QStringLiteral("%1/%2-at-%3.png").arg(folder, name).arg(qRound(image.devicePixelRatio() * 100)));
}

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    // Declared after the sandbox and before its users: members are destroyed in reverse order, so
    // the file's folder outlives the defaults, and the defaults outlive the shortcut and the
    // controller.
    std::unique_ptr<platform::UserDefaults> m_defaults;
    std::unique_ptr<CaptureShortcut> m_shortcut;
    std::unique_ptr<SettingsWindowController> m_controller;
    std::shared_ptr<FakeLoginState> m_loginState;
    // Counted by the hooks that open() installs and set back to zero in init(), so a test can
    // compare absolute numbers.
    int m_activations = 0;
    int m_accountOpens = 0;
    // Read through a hook at the time of the call, so changing it while the window is open changes
    // what the form is told next.
    GlanceTheme m_theme = GlanceTheme::light;

    // Where the real login item keeps its entry. Tests that pass no `fakeLogin` look at this file
    // on disk.
    QString autostartEntry() const { return m_sandbox.configHome() + QStringLiteral("/autostart/brindlewick.desktop"); }

    // A fresh controller; with a fake login item when `fakeLogin`, else the
    // real autostart entry of this sandbox.
    SettingsView& open(bool fakeLogin = false)
    {
        // The hooks carry raw pointers and lambdas that capture `this`, so the controller must be
        // gone before the defaults, the shortcut or this object are.
        SettingsWindowController::Hooks hooks;
        hooks.form.defaults = m_defaults.get();
        hooks.form.shortcut = m_shortcut.get();
        hooks.form.openAccountSettings = [this] { ++m_accountOpens; };
        hooks.activateApplication = [this] { ++m_activations; };
        hooks.theme = [this] { return m_theme; };
        if (fakeLogin) {
            // Copied into the lambda so that the item shares ownership of the state. Both sides
            // see the same object: a later write through m_loginState is what the item reports
            // next.
            std::shared_ptr<FakeLoginState> state = m_loginState;
            hooks.makeLoginItem = [state] { return std::make_unique<FakeLoginItem>(state); };
        }
        m_controller = std::make_unique<SettingsWindowController>(std::move(hooks));
        m_controller->show();
        // Good until cleanup() resets the controller; a test must not keep it beyond its own end.
        return *m_controller->view();
    }

    // The user clicks into the shortcut field, which then records.
    static void clickInto(ShortcutRecorder* recorder)
    {
        // The recorder is a QKeySequenceEdit, which puts a line edit inside itself, and that child
        // is what a real click hits. Without such a child the recorder gets the click itself.
        auto* line = recorder->findChild<QLineEdit*>();
        QTest::mouseClick(line ? static_cast<QWidget*>(line) : recorder, Qt::LeftButton);
        // QVERIFY returns from this helper only. A failure here is recorded, but the calling test
        // carries on with its next line.
        QVERIFY(recorder->isRecording());
    }

private Q_SLOTS:
    // Fonts come before any view: wearsTheStyleKitsLook() asks which family a font resolves to,
    // and an unregistered face would be replaced by a fallback.
    void initTestCase() { QVERIFY(Typefaces::registerBundled()); }

    void init()
    {
        // A file left by the previous test would bring its keys along, and several tests depend on
        // a key being absent.
        QFile::remove(m_sandbox.configHome() + QStringLiteral("/settings-test.conf"));
        m_defaults =
            std::make_unique<platform::UserDefaults>(m_sandbox.configHome() + QStringLiteral("/settings-test.conf"));
        // Built on the defaults just made, so it starts from an empty file and therefore with the
        // default binding.
        m_shortcut = std::make_unique<CaptureShortcut>(*m_defaults);
        m_loginState = std::make_shared<FakeLoginState>();
        m_activations = m_accountOpens = 0;
        m_theme = GlanceTheme::light;
    }
    void cleanup()
    {
        // The controller holds pointers to the other two, and the shortcut was built on the
        // defaults, so each goes before what it uses.
        m_controller.reset();
        m_shortcut.reset();
        m_defaults.reset();
        // Two removals for one path: the first deals with a folder holding an entry, the next with
        // the plain file that aFailureIsShownBelowTheToggleUntilTheNextChange() puts there.
        // Anything left would change the login state the next test starts from.
        QDir(m_sandbox.configHome() + QStringLiteral("/autostart")).removeRecursively();
        QFile::remove(m_sandbox.configHome() + QStringLiteral("/autostart"));
        // The palette belongs to the whole application, so the one installed by
        // wearsTheStyleKitsLook() would otherwise colour the tests after it.
        ApplicationPalette::install(false);
    }

    void firstOpenShowsBothMenuBarChoicesOn()
    {
        SettingsView& view = open();
        QVERIFY(view.showMenuBarItem()->isChecked());
        QVERIFY(view.showMeetingCountdown()->isChecked());
        QVERIFY(view.showMeetingCountdown()->isEnabled());
        // This reads the real login item: the sandbox has no autostart entry yet, so the toggle is
        // off and neither extra line shows.
        QVERIFY(!view.openAtLogin()->isChecked());
        QVERIFY(!view.approvalRow()->isVisible());
        QVERIFY(!view.loginMessage()->isVisible());
        // Reading them stores nothing.
        QVERIFY(!m_defaults->contains(BWSettingsKey::showMenuBarItem));
        QVERIFY(!m_defaults->contains(BWSettingsKey::showMeetingCountdown));
    }

    void choicesAreStoredAtOnceAndTheCountdownFollowsTheItem()
    {
        SettingsView& view = open();
        // Turned off first, away from its default of on. Only then can the later checks tell a
        // kept value from one that fell back to the default.
        view.showMeetingCountdown()->click();
        QCOMPARE(m_defaults->value(BWSettingsKey::showMeetingCountdown), QVariant(false));

        view.showMenuBarItem()->click();
        QCOMPARE(m_defaults->value(BWSettingsKey::showMenuBarItem), QVariant(false));
        QVERIFY(!view.showMeetingCountdown()->isEnabled());
        // Greyed out, its value kept, and a click changes nothing.
        QVERIFY(!view.showMeetingCountdown()->isChecked());
        // Qt ignores click() on a disabled button, so the false stored above has to survive.
        view.showMeetingCountdown()->click();
        QCOMPARE(m_defaults->value(BWSettingsKey::showMeetingCountdown), QVariant(false));

        view.showMenuBarItem()->click();
        QCOMPARE(m_defaults->value(BWSettingsKey::showMenuBarItem), QVariant(true));
        QVERIFY(view.showMeetingCountdown()->isEnabled());
        // Enabled again with the stored false, not switched on along with the item.
        QVERIFY(!view.showMeetingCountdown()->isChecked());
    }

    void choicesChangedElsewhereAreShown()
    {
        SettingsView& view = open();
        // Written past the view, straight into the defaults. No event loop runs before the next
        // line, so the form has to be updated by the time setValue() returns.
        m_defaults->setValue(BWSettingsKey::showMenuBarItem, false);
        QVERIFY(!view.showMenuBarItem()->isChecked());
        QVERIFY(!view.showMeetingCountdown()->isEnabled());
    }

    void openAtLoginWritesAndRemovesTheAutostartEntry()
    {
        // No fake here: the real login item runs, and the proof is the file itself.
        SettingsView& view = open();
        view.openAtLogin()->click();
        QVERIFY(QFile::exists(autostartEntry()));
        QVERIFY(view.openAtLogin()->isChecked());
        QVERIFY(!view.loginMessage()->isVisible());

        view.openAtLogin()->click();
        QVERIFY(!QFile::exists(autostartEntry()));
        QVERIFY(!view.openAtLogin()->isChecked());
    }

    void aFailureIsShownBelowTheToggleUntilTheNextChange()
    {
        // A file where the autostart folder belongs: the entry cannot be written.
        QFile blocker(m_sandbox.configHome() + QStringLiteral("/autostart"));
        // Opening for writing creates the empty file, and closing leaves it in place.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        SettingsView& view = open();
        view.openAtLogin()->click();
        QVERIFY(!view.openAtLogin()->isChecked());
        QVERIFY(view.loginMessage()->isVisible());
        // Only the fixed beginning is compared. The reason follows after the space and depends on
        // the system, so it is printed if the check fails.
        QVERIFY2(view.loginMessage()->text().startsWith("Brindlewick couldn't be added to Login Items. "),
                 qPrintable(view.loginMessage()->text()));

        // The failed attempt left the toggle off, so the next click is a registration again. With
        // the path free it succeeds, and that success must clear the old message.
        QVERIFY(QFile::remove(blocker.fileName()));
        view.openAtLogin()->click();
        QVERIFY(view.openAtLogin()->isChecked());
        QVERIFY(!view.loginMessage()->isVisible());
    }

    void approvalRowFollowsTheStatusAndActivationRefreshesIt()
    {
        m_loginState->status = Status::requiresApproval;
        SettingsView& view = open(true);
        QVERIFY(view.openAtLogin()->isChecked());
        QVERIFY(view.approvalRow()->isVisible());

        // The user allows it in the desktop's settings and comes back.
        m_loginState->status = Status::enabled;
        // Changing the fake state tells the form nothing by itself. Calling the observer's slot
        // directly plays the return to the application, without needing a real change of focus.
        auto* activation = m_controller->window()->findChild<platform::ActivationObserver*>();
        QVERIFY(activation);
        activation->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(view.openAtLogin()->isChecked());
        QVERIFY(!view.approvalRow()->isVisible());
    }

    void loginStatesAsTheFormShowsThem_data()
    {
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("approvalRow");
        QTest::newRow("notRegistered") << Status::notRegistered << false << false;
        QTest::newRow("enabled") << Status::enabled << true << false;
        // Waiting for approval counts as on, because the item is registered; the extra row carries
        // the difference from enabled.
        QTest::newRow("requiresApproval") << Status::requiresApproval << true << true;
        // Shown just like notRegistered: off, and with no approval row.
        QTest::newRow("notFound") << Status::notFound << false << false;
    }
    void loginStatesAsTheFormShowsThem()
    {
        QFETCH(Status, status);
        QFETCH(bool, on);
        QFETCH(bool, approvalRow);
        m_loginState->status = status;
        SettingsView& view = open(true);
        QCOMPARE(view.openAtLogin()->isChecked(), on);
        QCOMPARE(view.approvalRow()->isVisible(), approvalRow);
    }

    void theRecorderTakesOneChordAndStoresIt()
    {
        SettingsView& view = open();
        ShortcutRecorder* recorder = view.recorder();
        // Nothing is stored yet, so the field shows the default binding.
        QCOMPARE(recorder->keySequence(), CaptureShortcut::defaultBinding());
        clickInto(recorder);
        QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(m_defaults->string(BWSettingsKey::quickCaptureShortcut), QStringLiteral("Ctrl+Alt+K"));
        // Checked straight after the key: the first chord ends the recording, without the pause in
        // which a QKeySequenceEdit normally waits for further chords.
        QVERIFY(!recorder->isRecording());
        // A second chord replaces the first instead of following it.
        clickInto(recorder);
        QTest::keyClick(recorder, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_defaults->string(BWSettingsKey::quickCaptureShortcut), QStringLiteral("Ctrl+Shift+J"));
        QCOMPARE(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
        // A QKeySequenceEdit can collect several chords. Had the second been appended, the field
        // would hold "Ctrl+Alt+K, Ctrl+Shift+J" and count 2.
        QCOMPARE(recorder->keySequence().count(), 1);
        // The field, the stored text and the live shortcut must agree; a change that reached only
        // the first two would leave the old keys in use.
        QCOMPARE(m_shortcut->binding(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    }

    // Opening the window (or coming back to it) focuses the field; only
    // moving into it by keyboard or mouse lets the grab go.
    void theWindowsOwnFocusKeepsTheShortcutGrabbed()
    {
        SettingsView& view = open();
        ShortcutRecorder* recorder = view.recorder();
        // Focus events are made by hand because the reason is what is under test, and a real focus
        // change would leave that choice to the window system.
        QFocusEvent activation(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(recorder, &activation);
        QVERIFY(!m_shortcut->isSuspended());
        QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
        // Suspended while the field has the focus, so that the shortcut's own keys can reach the
        // recorder instead of being taken by the grab.
        QCoreApplication::sendEvent(recorder, &tab);
        QVERIFY(m_shortcut->isSuspended());
        // Leaving because the window lost activation must end the suspension too, or the shortcut
        // would stay off while the user works in another window.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(recorder, &away);
        QVERIFY(!m_shortcut->isSuspended());
    }

    void theWindowOpensWithTheFocusOutsideTheField()
    {
        SettingsView& view = open();
        QWidget* window = m_controller->window();
        // Activation is asynchronous; before it is done, the focus checks below could look at a
        // window that has not settled.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(window->focusWidget());
        QVERIFY(window->focusWidget() != view.recorder());
        QVERIFY(!view.recorder()->isRecording());
        QVERIFY(!m_shortcut->isSuspended());
        // Tab moves into the field, which then records.
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        // One Tab is enough, so this also fixes the tab order: the widget focused at opening comes
        // directly before the recorder.
        QCOMPARE(window->focusWidget(), view.recorder());
        QVERIFY(view.recorder()->isRecording());
        QVERIFY(m_shortcut->isSuspended());
    }

    void windowKeysCloseTheWindowWhileTheFieldDoesNotRecord_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("afterARecording");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << false;
        // In this row and the next the focus stays in the field after the chord, but recording is
        // over, so the key belongs to the window again.
        QTest::newRow("Esc in the field after a recording") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+W in the field after a recording") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
    }
    void windowKeysCloseTheWindowWhileTheFieldDoesNotRecord()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, afterARecording);
        SettingsView& view = open();
        QWidget* window = m_controller->window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // What must be in the defaults after the window closes: the recorded chord, untouched by
        // the closing key, or nothing. A missing entry is compared as an empty string below.
        const QString stored = afterARecording ? QStringLiteral("Ctrl+Alt+K") : QString();
        if (afterARecording) {
            clickInto(view.recorder());
            QTest::keyClick(view.recorder(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
            // Shows that the closing key really goes to the field; if the focus had moved on,
            // these rows would repeat the first two.
            QCOMPARE(window->focusWidget(), view.recorder());
        }
        QTest::keyClick(window->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!window->isVisible());
        QCOMPARE(m_defaults->string(BWSettingsKey::quickCaptureShortcut).value_or(QString()), stored);
        // The key must do one thing only. A field that also took it as a chord would leave one of
        // its refusals in the message.
        QVERIFY(!view.shortcutMessage()->text().contains("can't be a shortcut"));
        QVERIFY(!view.shortcutMessage()->text().contains("closes windows"));
        // Closing while the field has the focus must release the suspension as well.
        QVERIFY(!m_shortcut->isSuspended());
    }

    void aWindowKeyIsRefusedWithItsReason_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    }
    // The counterpart of windowKeysCloseTheWindowWhileTheFieldDoesNotRecord(): while the field
    // records, the same kind of key is taken as an attempted chord, so the window stays open and
    // the chord is turned down.
    void aWindowKeyIsRefusedWithItsReason()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        SettingsView& view = open();
        QWidget* window = m_controller->window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        clickInto(view.recorder());
        QTest::keyClick(view.recorder(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(window->isVisible());
        // Checked with contains(), so that a refused key may not write anything, not even the old
        // binding.
        QVERIFY(!m_defaults->contains(BWSettingsKey::quickCaptureShortcut));
        QCOMPARE(view.recorder()->keySequence(), CaptureShortcut::defaultBinding());
        QVERIFY(view.shortcutMessage()->isVisible());
        QVERIFY2(view.shortcutMessage()->text().contains("closes windows and quits apps"),
                 qPrintable(view.shortcutMessage()->text()));
    }

    void theRecorderRefusesAKeyWithoutCtrlAltOrSuper_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier);
        // Shift alone does not qualify: Shift+A is ordinary typing, and grabbing it would take a
        // capital letter from other applications.
        QTest::newRow("shift+letter") << int(Qt::Key_A) << int(Qt::ShiftModifier);
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void theRecorderRefusesAKeyWithoutCtrlAltOrSuper()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        SettingsView& view = open();
        clickInto(view.recorder());
        QTest::keyClick(view.recorder(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!m_defaults->contains(BWSettingsKey::quickCaptureShortcut));
        // The refused key must not stay on display; the field goes back to the binding that is
        // still valid.
        QCOMPARE(view.recorder()->keySequence(), CaptureShortcut::defaultBinding());
        QVERIFY(view.shortcutMessage()->isVisible());
        QVERIFY(view.shortcutMessage()->text().contains("add Ctrl, Alt or Super"));
    }

    void modifiersAloneChangeNothing()
    {
        SettingsView& view = open();
        ShortcutRecorder* recorder = view.recorder();
        clickInto(recorder);
        // Only the modifier goes down and up, so no chord is ever completed.
        QTest::keyPress(recorder, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyRelease(recorder, Qt::Key_Control);
        // Set up after the key events on purpose: the signal comes from a timer that starts once
        // the keys are released, so it cannot have passed already. wait() runs the event loop
        // until then.
        QSignalSpy finished(recorder, &QKeySequenceEdit::editingFinished);
        QVERIFY(finished.wait());
        // When the recording runs out with nothing in it, the previous binding has to come back.
        // An empty result taken at face value would remove the shortcut.
        QCOMPARE(recorder->keySequence(), CaptureShortcut::defaultBinding());
        QVERIFY(!m_defaults->contains(BWSettingsKey::quickCaptureShortcut));
    }

    void aFunctionKeyServesAlone()
    {
        SettingsView& view = open();
        clickInto(view.recorder());
        // The exception to the rule in theRecorderRefusesAKeyWithoutCtrlAltOrSuper(): a function
        // key types no text, so F9 is accepted with no modifier.
        QTest::keyClick(view.recorder(), Qt::Key_F9);
        QCOMPARE(m_defaults->string(BWSettingsKey::quickCaptureShortcut), QStringLiteral("F9"));
    }

    void clearingTheRecorderRemovesTheShortcut()
    {
        SettingsView& view = open();
        auto* line = view.recorder()->findChild<QLineEdit*>();
        QVERIFY(line);
        line->clear(); // what the field's clear button does
        QCOMPARE(m_defaults->string(BWSettingsKey::quickCaptureShortcut), QString());
        // Cleared is not the same as never set: a fresh file gives the default binding, this one
        // gives none.
        QVERIFY(m_shortcut->binding().isEmpty());
        QCOMPARE(m_shortcut->description(), QString());
        // Removing the shortcut is a valid choice, not a refused chord, so no message appears.
        QVERIFY(!view.shortcutMessage()->isVisible());
    }

    void aFailedGrabIsShownUnderTheRecorder()
    {
        // Without an X server, and with no shortcut portal on the bus, no
        // key can be taken: the form says so once the answer is in.
        SettingsView& view = open();
        QVERIFY(!m_shortcut->isInForce());
        // The answer arrives through the event loop, so this and the next check retry instead of
        // looking once.
        QTRY_VERIFY(!m_shortcut->errorString().isEmpty());
        QTRY_VERIFY(view.shortcutMessage()->isVisible());
        QCOMPARE(view.shortcutMessage()->text(), m_shortcut->errorString());
        // A binding exists, but since it is not in force there is nothing to describe to the user.
        QCOMPARE(m_shortcut->description(), QString());
    }

    void theWindowIsBuiltOnceAndReused()
    {
        SettingsView& view = open();
        QWidget* window = m_controller->window();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(window->objectName(), QStringLiteral("settings"));
        QCOMPARE(window->width(), 460);
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(window->isVisible());
        // The first of three: open() shows the window once, the call on the visible window makes
        // two, and the one after closing makes three.
        QCOMPARE(m_activations, 1);

        const QPoint centre = window->screen()->availableGeometry().center();
        // A few pixels of slack, since halving odd sizes rounds. Being off by 2 across and 2 down
        // gives a distance of 4 and still passes.
        QVERIFY2((window->frameGeometry().center() - centre).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2 %3,%4")
                                .arg(window->frameGeometry().center().x())
                                .arg(window->frameGeometry().center().y())
                                .arg(centre.x())
                                .arg(centre.y())));
        // Visible: shown again where the user moved it.
        window->move(10, 20);
        // The window is far from the centre now, so centring it on this call would show up in the
        // next check.
        m_controller->show();
        QCOMPARE(window->pos(), QPoint(10, 20));

        // Closed and shown again: the same window and form, centred anew.
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        // Closing only hides the window; had it been deleted, the reference `view` would dangle
        // below.
        QCOMPARE(m_controller->window(), window);
        m_controller->show();
        QCOMPARE(m_controller->window(), window);
        QCOMPARE(m_controller->view(), &view);
        QVERIFY(window->isVisible());
        QVERIFY((window->frameGeometry().center() - centre).manhattanLength() <= 4);
        QCOMPARE(m_activations, 3);
    }

    void accountSettingsOpensTheWebAppsSettings()
    {
        SettingsView& view = open();
        QCOMPARE(view.accountSettings()->text(), QStringLiteral("Account Settings…"));
        // Ends at the hook, which counts and opens nothing.
        QTest::mouseClick(view.accountSettings(), Qt::LeftButton);
        QCOMPARE(m_accountOpens, 1);
    }

    // The form wears the native views' look: the glance palette of the
    // theme (also after a change of theme while it is open) and the glance's
    // sans face, whatever the application's standard palette is.
    void wearsTheStyleKitsLook_data()
    {
        QTest::addColumn<GlanceTheme>("opened");
        QTest::addColumn<GlanceTheme>("theme");
        QTest::newRow("light") << GlanceTheme::light << GlanceTheme::light;
        QTest::newRow("dark") << GlanceTheme::dark << GlanceTheme::dark;
        // The only row where the two differ, so it alone goes through the change of theme below.
        QTest::newRow("light, then dark while open") << GlanceTheme::light << GlanceTheme::dark;
    }
    void wearsTheStyleKitsLook()
    {
        QFETCH(GlanceTheme, opened);
        QFETCH(GlanceTheme, theme);
        // The standard palette says the opposite of the theme.
        ApplicationPalette::install(!glanceThemeUsesDarkAppearance(theme));
        m_theme = opened;
        SettingsView& view = open();
        if (theme != opened) {
            // The member changes first, because the form asks the hook for the theme when the
            // notification reaches it; in the other order it would read the old one.
            m_theme = theme;
            platform::NotificationCenter::defaultCenter().post(ThemeController::didChangeNotification);
        }
        QWidget* window = m_controller->window();
        const QImage image = window->grab().toImage();
        // Saved before the comparisons, so a picture is there to look at when one of them fails.
        savePng(image, QStringLiteral("settings-%1").arg(glanceThemeRawValue(theme)));
        const GlancePalette palette{theme};
        const qreal ratio = image.devicePixelRatio();
        // Points are in the window's coordinates, the image in device pixels: at a ratio of 1.5
        // the point (2, 2) is read at (3, 3).
        const auto colourAt = [&](QPoint point) { return image.pixelColor(point * ratio).rgb(); };

        // The background around the cards, and a card.
        QCOMPARE(colourAt(QPoint(2, 2)), palette.background().rgb());
        // The toggle's parent is the card. Its point is mapped to the window, because the grabbed
        // image starts at the window's corner.
        const QPoint insideCard = view.openAtLogin()->parentWidget()->mapTo(window, QPoint(4, 20));
        QCOMPARE(colourAt(insideCard), palette.card().rgb());
        // Rows in the glance's face and primary text, secondary lines smaller
        // and in the secondary colour.
        for (QWidget* row :
             {static_cast<QWidget*>(view.openAtLogin()), static_cast<QWidget*>(view.accountSettings())}) {
            QCOMPARE(row->font(), glanceSansFont(13));
            // Equal fonts only prove equal requests. QFontInfo tells which family was really found
            // for them.
            QCOMPARE(QFontInfo(row->font()).family(), QFontInfo(glanceSansFont(13)).family());
        }
        QCOMPARE(view.openAtLogin()->palette().color(QPalette::WindowText), palette.primaryText());
        QLabel* callout = view.shortcutMessage();
        QCOMPARE(callout->font(), glanceSansFont(12));
        // The label is asked for its own foreground role, since it need not paint with WindowText.
        QCOMPARE(callout->palette().color(callout->foregroundRole()), palette.secondaryText());
    }

    // The window is exactly as high as its form: below the account card the
    // same margin as above the first card, no empty band, nothing cut; with
    // a long message from the desktop it grows, and shrinks back when the
    // message goes.
    void fitsItsFormExactly_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("approval");
        QTest::newRow("plain") << QString() << false;
        QTest::newRow("a long failure message")
            << QStringLiteral("The autostart folder %1 cannot be written: permission denied by the desktop's policy.")
                   .arg(QStringLiteral("/home/a-person-with-a-rather-long-name/.config/autostart"))
            << false;
        QTest::newRow("the approval row") << QString() << true;
    }
    void fitsItsFormExactly()
    {
        QFETCH(QString, failure);
        QFETCH(bool, approval);
        if (approval)
            m_loginState->status = Status::requiresApproval;
        // With the fake item, both the status and the failure text come from the row.
        SettingsView& view = open(true);
        QWidget* window = m_controller->window();
        // Here no key can be grabbed: once that answer is in, the form says
        // so under the recorder, and the window has grown for it.
        QTRY_VERIFY(view.shortcutMessage()->isVisible());
        QTRY_COMPARE(window->size(), QSize(460, view.heightForWidth(460)));
        // Taken only after the shortcut message has settled. Measured earlier, it would lack that
        // line, and the window could never return to it at the end.
        const int plainHeight = window->height();
        if (!failure.isEmpty()) {
            // Set after opening, so the click is what meets it and the growth can be put down to
            // the message alone.
            m_loginState->failure = failure;
            view.openAtLogin()->click();
            QVERIFY(view.loginMessage()->isVisible());
            QTRY_VERIFY(window->height() > plainHeight);
        }
        // The form's own height at the window's width.
        QTRY_COMPARE(window->size(), QSize(460, view.heightForWidth(460)));
        // The size limits must move along with the height, so the window stays fixed after
        // growing.
        QCOMPARE(window->minimumSize(), window->maximumSize());

        const QImage image = window->grab().toImage();
        savePng(
            image,
            QStringLiteral("settings-fit-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        const qreal ratio = image.devicePixelRatio();
        QCOMPARE(image.size(), window->size() * ratio);
        // Down and up a column through the cards: the first pixel that is
        // not the background is a card's edge.
        const QRgb background = image.pixelColor(0, 0).rgb();
        // 40 is in window coordinates; at a ratio of 1.5 the column is pixel 60.
        const int x = qRound(40 * ratio);
        int top = 0;
        while (top < image.height() && image.pixelColor(x, top).rgb() == background)
            ++top;
        int bottom = image.height() - 1;
        while (bottom > 0 && image.pixelColor(x, bottom).rgb() == background)
            --bottom;
        // Rows between the last card pixel and the image's end. With 900 rows and the last card
        // pixel in row 869, that is 899 - 869 = 30, which matches a first card starting at row 30.
        const int bandBelow = image.height() - 1 - bottom;
        // One pixel of difference is allowed, as a fractional ratio rounds the two edges
        // separately.
        QVERIFY2(std::abs(bandBelow - top) <= 1,
                 qPrintable(QStringLiteral("%1 above, %2 below").arg(top).arg(bandBelow)));
        // The account card is the last thing, whole.
        QWidget* accountCard = view.accountSettings()->parentWidget();
        // `top` counts device pixels and is divided by the ratio first. With 30 at 1.5 the margin
        // is 20, so a card ending at 580 fits a window 600 high.
        QCOMPARE(accountCard->mapTo(window, QPoint(0, accountCard->height())).y() + top / ratio, window->height());

        if (!failure.isEmpty()) {
            // The next change succeeds: the message goes, the window with it.
            m_loginState->failure.reset();
            // The default, requiresApproval, would bring up the approval row, and its height would
            // keep the window from returning to plainHeight.
            m_loginState->registered = Status::enabled;
            view.openAtLogin()->click();
            QVERIFY(!view.loginMessage()->isVisible());
            QTRY_COMPARE(window->height(), plainHeight);
        }
    }
};

// Provides main() with a QApplication, which the widgets need. The moc include below is required
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
