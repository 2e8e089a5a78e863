// The capture shortcut as an entry in GNOME's custom keyboard shortcuts,
// against the real GSettings and dconf on a bus and in a home of the test's
// own; what the desktop sees is read back with the `gsettings` tool.

#include "platform/DesktopShortcutList.h"
#include "platform/GlobalShortcut.h"
#include "support/PrivateBus.h"
#include "support/TestSandbox.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gio/gio.h>

namespace {

const QString list = QString::fromLatin1(DesktopShortcutList::listSchema);
const QString ours = QString::fromLatin1(DesktopShortcutList::entryPath);
const QString theirs = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");

// The entry schema has no fixed path, so the `gsettings` tool wants it as SCHEMA:PATH. The same
// schema names either `ours` or `theirs`, depending on what follows the colon.
QString entryOf(const QString& path)
{
    return QString::fromLatin1(DesktopShortcutList::entrySchema) + QLatin1Char(':') + path;
}

// The `gsettings` tool's answer, as the desktop's own settings would read it.
QString gsettings(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), arguments);
    // A timeout, a tool that cannot be started and a non-zero exit code all end here. The failure
    // is returned as text, so the comparison in the calling test fails and prints the tool's own
    // error message.
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QStringLiteral("<gsettings failed: %1>").arg(QString::fromUtf8(tool.readAllStandardError()));
    // Trimming drops the newline the tool prints after a value, which lets the tests compare
    // exactly. A successful `set` or `reset` prints nothing and gives an empty string.
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Values come back in GVariant text form, which is why the expected strings carry quotes of their
// own: a command of xterm reads as 'xterm', an empty binding as ''.
QString get(const QString& schema, const QString& key)
{
    return gsettings({QStringLiteral("get"), schema, key});
}

// The value is given in GVariant text form, so a string brings its own quotes. A failed comparison
// returns from this helper alone: the calling test function is marked as failed but runs on.
void set(const QString& schema, const QString& key, const QString& value)
{
    QCOMPARE(gsettings({QStringLiteral("set"), schema, key, value}), QString());
}

// The program comes first, then its argument. The space in the program's path gives the quoting of
// the written command something to protect.
const QStringList capture{QStringLiteral("/opt/Brindle Apps/brindlewick"), QStringLiteral("brindlewick://capture/new")};
const QKeySequence ctrlAltSpace(Qt::CTRL | Qt::ALT | Qt::Key_Space);

} // namespace

// Sandbox, bus and dconf service are set up once and shared by the whole run, so what one test
// writes is still there for the next. init() therefore puts the list and both entries back to a
// known state.
class TestDesktopShortcutList : public QObject {
    Q_OBJECT

public:
    // The order of steps matters: the environment has to be complete before this process first
    // uses GSettings, and before the dconf service and the `gsettings` tool start, because child
    // processes inherit it.
    TestDesktopShortcutList()
    {
        // Settings written here land in the sandbox through a dconf service
        // of this test's own, on its own bus.
        QDir().mkpath(m_sandbox.path() + QStringLiteral("/run"));
        // Access for the owner alone (0700) is what the XDG base directory specification demands
        // of a runtime directory.
        QFile::setPermissions(m_sandbox.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (m_sandbox.path() + QStringLiteral("/run")).toLocal8Bit());
        qputenv("GSETTINGS_BACKEND", "dconf");
        m_bus = std::make_unique<PrivateBus>();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toLocal8Bit());
        // start() returns before the service is up; initTestCase() waits for the process and then
        // for its name on the bus.
        m_dconf.start(QStringLiteral("/usr/libexec/dconf-service"), {});
        // GSettings' connection to the session bus ends the process when the
        // bus goes away, which this test's bus does before the test ends.
        if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            // GIO shares one session bus connection among its users in a process, so the flag set
            // here also holds for GSettings. The reference belongs to the caller and is given back
            // afterwards.
            g_dbus_connection_set_exit_on_close(connection, FALSE);
            g_object_unref(connection);
        }
    }

    // The service is stopped while its bus and its directory still exist. The members go after
    // this body, in reverse order of declaration: the process object, then the bus, then the
    // sandbox.
    ~TestDesktopShortcutList() override
    {
        m_dconf.terminate();
        m_dconf.waitForFinished(5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bus->isRunning());
        QVERIFY(m_dconf.waitForStarted(5000));
        QDBusConnection bus = m_bus->connect();
        // A started process has not necessarily claimed its name yet, so this polls until the bus
        // lists it.
        QTRY_VERIFY(bus.interface()->isServiceRegistered(QStringLiteral("ca.desrt.dconf")));
        QVERIFY2(DesktopShortcutList::isAvailable(), "the media-keys schemas are not installed");
    }

    // Runs before each test function and, for the data-driven ones, before each row.
    void init()
    {
        // Someone else's shortcut is in the list before ours.
        set(entryOf(theirs), QStringLiteral("name"), QStringLiteral("'Terminal'"));
        set(entryOf(theirs), QStringLiteral("command"), QStringLiteral("'xterm'"));
        set(entryOf(theirs), QStringLiteral("binding"), QStringLiteral("'<Super>t'"));
        set(list, QStringLiteral("custom-keybindings"), QStringLiteral("['%1']").arg(theirs));
        // A reset returns our entry's keys to the schema's defaults, so that a binding or command
        // written by an earlier test does not carry over.
        for (const char* key : {"name", "command", "binding"})
            QCOMPARE(gsettings({QStringLiteral("reset"), entryOf(ours), QString::fromLatin1(key)}), QString());
    }

    void acceleratorsInTheDesktopsNotation_data()
    {
        QTest::addColumn<QKeySequence>("binding");
        QTest::addColumn<QString>("accelerator");
        QTest::newRow("ctrl alt space") << ctrlAltSpace << "<Control><Alt>space";
        // Meta becomes <Super>, with <Shift> written before it. The modifiers are flags without an
        // order, so the order in the text comes from acceleratorFor().
        QTest::newRow("super shift F5") << QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_F5) << "<Shift><Super>F5";
        QTest::newRow("letter") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K) << "<Control><Alt>k";
        // A sequence may hold several chords but an accelerator names one: Ctrl+K is dropped, and
        // the letter J is written in lower case.
        QTest::newRow("first chord only") << QKeySequence(QStringLiteral("Ctrl+Alt+J, Ctrl+K")) << "<Control><Alt>j";
        // A key without a known name gives an empty text, not a partial one such as <Control>;
        // callers see the same result as for an empty sequence.
        QTest::newRow("key without a name here") << QKeySequence(Qt::CTRL | Qt::Key_Home) << "";
        QTest::newRow("nothing") << QKeySequence() << "";
    }
    void acceleratorsInTheDesktopsNotation()
    {
        QFETCH(QKeySequence, binding);
        QFETCH(QString, accelerator);
        QCOMPARE(DesktopShortcutList::acceleratorFor(binding), accelerator);
    }

    void acceleratorsCompareAsChords_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("same text") << "<Control><Alt>space" << "<Control><Alt>space" << true;
        QTest::newRow("primary is control") << "<Primary><Alt>space" << "<Control><Alt>space" << true;
        // Neither the order of the modifiers nor the case of the key counts, and <Ctrl> is another
        // spelling of <Control>.
        QTest::newRow("ctrl, order, case") << "<Alt><Ctrl>Space" << "<Control><Alt>space" << true;
        QTest::newRow("a modifier fewer") << "<Control>space" << "<Control><Alt>space" << false;
        QTest::newRow("another key") << "<Control><Alt>k" << "<Control><Alt>space" << false;
        // An unknown modifier must not simply be skipped: without it both sides would read "space"
        // and wrongly compare as equal.
        QTest::newRow("unknown modifier") << "<Hyperdrive>space" << "space" << false;
        // Two empty accelerators do not match, so an entry without a binding cannot pass for one
        // that holds a chord.
        QTest::newRow("empty") << "" << "" << false;
    }
    void acceleratorsCompareAsChords()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(DesktopShortcutList::sameAccelerator(first, second), same);
    }

    void theEntryIsWrittenAndListedBesideOthers()
    {
        DesktopShortcutList shortcuts(QStringLiteral("Brindlewick quick capture"), capture);
        QVERIFY(!shortcuts.holds(ctrlAltSpace));

        QVERIFY(shortcuts.setBinding(ctrlAltSpace));
        QVERIFY(shortcuts.holds(ctrlAltSpace));
        QVERIFY(!shortcuts.holds(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)));
        // Our path is appended after the one already there, whose place in the list stays the
        // same.
        QCOMPARE(get(list, QStringLiteral("custom-keybindings")), QStringLiteral("['%1', '%2']").arg(theirs, ours));
        QCOMPARE(get(entryOf(ours), QStringLiteral("binding")), QStringLiteral("'<Control><Alt>space'"));
        QCOMPARE(get(entryOf(ours), QStringLiteral("name")), QStringLiteral("'Brindlewick quick capture'"));
        // Quoted for the desktop's command line: the path has a space.
        QCOMPARE(get(entryOf(ours), QStringLiteral("command")),
                 QStringLiteral("\"'/opt/Brindle Apps/brindlewick' 'brindlewick://capture/new'\""));

        // Another key: the same entry, listed once.
        QVERIFY(shortcuts.setBinding(QKeySequence(Qt::META | Qt::Key_F5)));
        QVERIFY(shortcuts.holds(QKeySequence(Qt::META | Qt::Key_F5)));
        QVERIFY(!shortcuts.holds(ctrlAltSpace));
        QCOMPARE(get(list, QStringLiteral("custom-keybindings")), QStringLiteral("['%1', '%2']").arg(theirs, ours));

        // The other shortcut was never touched.
        QCOMPARE(get(entryOf(theirs), QStringLiteral("binding")), QStringLiteral("'<Super>t'"));
        QCOMPARE(get(entryOf(theirs), QStringLiteral("command")), QStringLiteral("'xterm'"));
    }

    void removingTakesOnlyOurEntryOut()
    {
        DesktopShortcutList shortcuts(QStringLiteral("Brindlewick quick capture"), capture);
        QVERIFY(shortcuts.setBinding(ctrlAltSpace));
        // An empty sequence is the request to take the entry out, and it counts as a success.
        QVERIFY(shortcuts.setBinding(QKeySequence()));
        QVERIFY(!shortcuts.holds(ctrlAltSpace));
        QCOMPARE(get(list, QStringLiteral("custom-keybindings")), QStringLiteral("['%1']").arg(theirs));
        // Our entry's binding is emptied as well as unlisted, so no key remains at its path.
        QCOMPARE(get(entryOf(ours), QStringLiteral("binding")), QStringLiteral("''"));
        QCOMPARE(get(entryOf(theirs), QStringLiteral("binding")), QStringLiteral("'<Super>t'"));
        // Removing what is not there leaves the list alone.
        QVERIFY(shortcuts.remove());
        QCOMPARE(get(list, QStringLiteral("custom-keybindings")), QStringLiteral("['%1']").arg(theirs));
    }

    // What the desktop's own settings do to the entry counts: another key, another
    // command, or the entry taken out of the list.
    void changesByOthersAreSeen_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("holds");
        // The stored text changes and the signal is emitted, yet holds() stays true, because it
        // compares chords and not strings.
        QTest::newRow("same chord, other spelling") << entryOf(ours) << "binding" << "'<Primary><Alt>space'" << true;
        QTest::newRow("another key") << entryOf(ours) << "binding" << "'<Control><Alt>k'" << false;
        QTest::newRow("another command") << entryOf(ours) << "command" << "'xterm'" << false;
        // This row changes the list and not the entry: the binding and command are still stored at
        // our path, but an entry outside the list does not count.
        QTest::newRow("unlisted") << list << "custom-keybindings" << QStringLiteral("['%1']").arg(theirs) << false;
    }
    void changesByOthersAreSeen()
    {
        QFETCH(QString, schema);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, holds);
        DesktopShortcutList shortcuts(QStringLiteral("Brindlewick quick capture"), capture);
        QVERIFY(shortcuts.setBinding(ctrlAltSpace));
        // The spy is created after our own write, so signals emitted during setBinding() are not
        // counted as somebody else's change.
        QSignalSpy changed(&shortcuts, &DesktopShortcutList::changed);
        set(schema, key, value);
        // The change is made by another process and reaches this one over the bus, so the event
        // loop has to run before the signal can arrive.
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(shortcuts.holds(ctrlAltSpace), holds);
    }

    // On GNOME on Wayland the application's global shortcut is that entry:
    // nothing is written until the user records the key, which is then in
    // force; taken out by the desktop's settings, it is no longer.
    void theGlobalShortcutOnGnomeWaylandIsTheEntry()
    {
        // The variable is a colon-separated list of names, and GNOME has to be found in it even
        // when it is not the first.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        qputenv("XDG_SESSION_TYPE", "wayland");
        GlobalShortcut shortcut;
        // The variables can go again at once: the backend is chosen while the object is
        // constructed, and the check below still sees that choice.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("XDG_SESSION_TYPE");
        QCOMPARE(shortcut.backend(), GlobalShortcut::Backend::desktopList);

        // At start: not in force, and nothing written.
        QVERIFY(!shortcut.setBinding(ctrlAltSpace));
        QVERIFY(!shortcut.isActive());
        QVERIFY(!shortcut.errorString().isEmpty());
        QCOMPARE(get(list, QStringLiteral("custom-keybindings")), QStringLiteral("['%1']").arg(theirs));

        QSignalSpy ready(&shortcut, &GlobalShortcut::bindingReady);
        QSignalSpy failed(&shortcut, &GlobalShortcut::bindingFailed);
        // This call writes the entry. The setBinding() after it is the same call that returned
        // false above, and it now succeeds because the desktop's list holds the chord.
        QVERIFY(shortcut.recordInDesktop(ctrlAltSpace));
        QVERIFY(shortcut.setBinding(ctrlAltSpace));
        QVERIFY(shortcut.isActive());
        QVERIFY(get(entryOf(ours), QStringLiteral("command")).contains(QStringLiteral("brindlewick://capture/new")));

        set(list, QStringLiteral("custom-keybindings"), QStringLiteral("['%1']").arg(theirs));
        // Losing the entry is reported through bindingFailed, once, without any call from the
        // application.
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!shortcut.isActive());
        QVERIFY(!shortcut.errorString().isEmpty());
    }

    void otherSessionsKeepTheirBackends_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QByteArray>("session");
        QTest::newRow("GNOME on X11") << QByteArray("GNOME") << QByteArray("x11");
        QTest::newRow("Plasma on Wayland") << QByteArray("KDE") << QByteArray("wayland");
    }
    void otherSessionsKeepTheirBackends()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QByteArray, session);
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        qputenv("XDG_SESSION_TYPE", session);
        // Removed while the object is built, so that running the test inside a Wayland session
        // does not sway the choice for the X11 row.
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        GlobalShortcut shortcut;
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("XDG_SESSION_TYPE");
        // Restored before the first check, since a failing check returns from the function at
        // once. An unset variable reads as empty and is left unset.
        if (!wayland.isEmpty())
            qputenv("WAYLAND_DISPLAY", wayland);
        QVERIFY(shortcut.backend() != GlobalShortcut::Backend::desktopList);
        // Elsewhere recording in the desktop's list succeeds without doing anything, as the
        // unchanged list below shows.
        QVERIFY(shortcut.recordInDesktop(ctrlAltSpace));
        QCOMPARE(get(list, QStringLiteral("custom-keybindings")), QStringLiteral("['%1']").arg(theirs));
    }

private:
    TestSandbox m_sandbox;
    // Held by pointer because the bus may start only after the constructor has set up the runtime
    // directory.
    std::unique_ptr<PrivateBus> m_bus;
    QProcess m_dconf;
};

// The application object is built before the test object, so Qt's platform plugin is already
// loaded when the constructor changes the environment.
QTEST_MAIN(TestDesktopShortcutList)
#include "tst_desktop_shortcut_list.moc"
