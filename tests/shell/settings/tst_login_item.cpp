/*
 * Checks starting the program at login through a desktop entry in the user's autostart folder,
 * first the entry on disk and then the model behind the settings switch. XdgAutostartLoginItem
 * derives its status from the file and from whether the program exists, while LoginItemModel
 * passes on requests, keeps a failure message and reads the status again. The tests place files by
 * hand to imitate a desktop or another program changing the entry. All of it happens in the
 * sandbox's configuration folder, whose autostart part is removed after each test.
 */
#include "Brindlewick/shell/settings/LoginItemModel.h"
#include "platform/LoginItem.h"
#include "support/TestSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using platform::LoginItem;
using platform::XdgAutostartLoginItem;
using Status = LoginItem::Status;

namespace {

// Creates the parent folder first: the section call drops the last segment, so /a/b/c gives /a/b.
// An existing file is overwritten, and the text is flushed when the file object goes out of scope.
// A failed QVERIFY leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that cannot be opened reads as empty, so a test about absence has to ask QFile::exists()
// instead.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLoginItem : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;

    QString entryPath() const { return m_sandbox.configHome() + QStringLiteral("/autostart/brindlewick.desktop"); }
    // This test program stands in for ours: an executable that exists.
    static QString program() { return QCoreApplication::applicationFilePath(); }
    // Each call gives a new item on the same path. The caller owns it and can hand it on to a
    // model.
    std::unique_ptr<XdgAutostartLoginItem> item(const QString& programPath = program()) const
    {
        return std::make_unique<XdgAutostartLoginItem>(entryPath(), programPath);
    }

private Q_SLOTS:
    // Without this, an entry registered by one test would make the next start as enabled.
    void cleanup() { QDir(m_sandbox.configHome() + QStringLiteral("/autostart")).removeRecursively(); }

    void theApplicationsEntryIsInTheUsersAutostartFolder()
    {
        const XdgAutostartLoginItem own = XdgAutostartLoginItem::mainApp();
        QCOMPARE(own.entryPath(), entryPath());
        // Not registered, as opposed to not found, shows that the running program was recognised
        // as an existing one.
        QCOMPARE(own.status(), Status::notRegistered);
    }

    void registeringWritesAnEntryThatStartsTheProgram()
    {
        auto login = item();
        QCOMPARE(login->status(), Status::notRegistered);
        // Both operations return an optional failure text, so an empty optional means success.
        QCOMPARE(login->registerItem(), std::nullopt);
        QCOMPARE(login->status(), Status::enabled);
        const QByteArray text = readFile(entryPath());
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        // The newline on either side pins the match to a complete line, so a longer value or
        // another key ending in Exec would not pass.
        QVERIFY(text.contains("\nExec=\"" + program().toUtf8() + "\"\n"));
        QVERIFY(!text.contains("Hidden"));

        QCOMPARE(login->unregisterItem(), std::nullopt);
        QVERIFY(!QFile::exists(entryPath()));
        QCOMPARE(login->status(), Status::notRegistered);
        // Removing what is not there is no failure.
        QCOMPARE(login->unregisterItem(), std::nullopt);
    }

    void statusFollowsTheEntryTheDesktopReads_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<Status>("expected");
        // Exec=x names a different program and still counts as enabled: the status does not
        // compare the command with our own path.
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << Status::enabled;
        QTest::newRow("Hidden=true") << QByteArray("[Desktop Entry]\nExec=x\nHidden=true\n") << Status::notRegistered;
        QTest::newRow("switched off by GNOME")
            << QByteArray("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n") << Status::notRegistered;
        QTest::newRow("switched on by GNOME")
            << QByteArray("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=true\n") << Status::enabled;
        QTest::newRow("Hidden=false") << QByteArray("[Desktop Entry]\nExec=x\nHidden=false\n") << Status::enabled;
        // Blanks around both the key and the value are ignored, so this reads as Hidden=true.
        QTest::newRow("spaces around") << QByteArray("[Desktop Entry]\n Hidden = true \n") << Status::notRegistered;
        // Only the Desktop Entry group counts; the same key under an action says nothing about
        // autostart.
        QTest::newRow("in another group")
            << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action x]\nHidden=true\n") << Status::enabled;
        // The file being there is enough. It takes an explicit switch-off to make an entry count
        // as not registered.
        QTest::newRow("empty file") << QByteArray() << Status::enabled;
    }
    void statusFollowsTheEntryTheDesktopReads()
    {
        QFETCH(QByteArray, entry);
        QFETCH(Status, expected);
        writeFile(entryPath(), entry);
        QCOMPARE(item()->status(), expected);
    }

    // Success has to mean the entry is live again, so the old Hidden=true must not survive
    // registration.
    void turningOnAHiddenEntryReplacesIt()
    {
        writeFile(entryPath(), "[Desktop Entry]\nExec=x\nHidden=true\n");
        auto login = item();
        QCOMPARE(login->registerItem(), std::nullopt);
        QCOMPARE(login->status(), Status::enabled);
    }

    void anUnknownProgramIsNotFoundAndCannotBeRegistered_data()
    {
        QTest::addColumn<QString>("programPath");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << m_sandbox.path() + QStringLiteral("/gone/brindlewick");
        // This path exists, but a folder cannot be started, so existence alone does not suffice.
        QTest::newRow("a folder") << m_sandbox.path();
    }
    void anUnknownProgramIsNotFoundAndCannotBeRegistered()
    {
        QFETCH(QString, programPath);
        auto login = item(programPath);
        QCOMPARE(login->status(), Status::notFound);
        const std::optional<QString> failure = login->registerItem();
        QVERIFY(failure.has_value());
        QVERIFY(!failure->isEmpty());
        // A refused registration leaves no entry behind that would point at a program that is not
        // there.
        QVERIFY(!QFile::exists(entryPath()));
    }

    // The expected text passes through two layers: quoting for the Exec command, then the escaping
    // of strings in a desktop file, which doubles each backslash. Read these literals with the C++
    // escapes removed.
    void execLineQuotesEveryCharacterTheDesktopWouldRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/brindlewick"
                               << "\"/usr/bin/brindlewick\"";
        QTest::newRow("space") << "/opt/My Apps/brindlewick"
                               << "\"/opt/My Apps/brindlewick\"";
        // A percent sign starts a field code such as %u, so a literal one is written twice.
        QTest::newRow("field code") << "/opt/100%u/b"
                                    << "\"/opt/100%%u/b\"";
        // The quote gets one backslash from the command quoting, and the second layer makes it
        // two: a"b is written a\\"b.
        QTest::newRow("double quote") << "/opt/a\"b"
                                      << "\"/opt/a\\\\\"b\"";
        QTest::newRow("dollar, backtick") << "/opt/$(x)`y`"
                                          << "\"/opt/\\\\$(x)\\\\`y\\\\`\"";
        // One backslash becomes two for the command and four in the file.
        QTest::newRow("backslash") << "/opt/a\\b"
                                   << "\"/opt/a\\\\\\\\b\"";
        // Inside the double quotes a semicolon, a space and a tilde have no special meaning, so
        // they stay as they are.
        QTest::newRow("semicolon") << "/opt/a;rm -rf ~"
                                   << "\"/opt/a;rm -rf ~\"";
    }
    void execLineQuotesEveryCharacterTheDesktopWouldRead()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostartLoginItem::execLine(path), exec);
    }

    void aPathThatBreaksTheLineIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        // Written as is, this path would end the Exec line early and put Hidden=true on a line of
        // its own. No quoting is tried for such a path; the result is an empty optional.
        QTest::newRow("newline") << "/opt/a\nHidden=true\n/b";
        QTest::newRow("carriage return") << "/opt/a\rb";
        QTest::newRow("line separator") << QStringView(u"/opt/a\u2028b").toString();
    }
    void aPathThatBreaksTheLineIsRefused()
    {
        QFETCH(QString, path);
        QCOMPARE(XdgAutostartLoginItem::execLine(path), std::nullopt);
    }

    // The model: the failure sentences, the state read again afterwards.

    void modelReportsAFailedRegistrationAndShowsTheRealState()
    {
        // A file where the autostart folder should be: nothing can be written.
        writeFile(m_sandbox.configHome() + QStringLiteral("/autostart"), "not a folder");
        // The model takes ownership of the item, so from here the test acts on it through the
        // model alone.
        LoginItemModel model(item());
        QSignalSpy changed(&model, &LoginItemModel::changed);
        model.setEnabled(true);
        // The switch stays off, but the signal is still needed because there is now a message to
        // show.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!model.isEnabled());
        QCOMPARE(model.status(), Status::notRegistered);
        QVERIFY(model.errorMessage().has_value());
        QVERIFY2(model.errorMessage()->startsWith("Brindlewick couldn't be added to Login Items. "),
                 qPrintable(*model.errorMessage()));
        // The message is longer than the fixed sentence, so a reason follows it.
        QVERIFY(model.errorMessage()->size() > QStringLiteral("Brindlewick couldn't be added to Login Items. ").size());
        // With the blocking file gone, the same model can create the folder and succeed.
        QFile::remove(m_sandbox.configHome() + QStringLiteral("/autostart"));

        // The next change clears the message.
        model.setEnabled(true);
        QCOMPARE(model.errorMessage(), std::nullopt);
        QVERIFY(model.isEnabled());
    }

    void modelReportsAFailedRemoval()
    {
        // A folder in place of the entry cannot be removed as a file.
        QDir().mkpath(entryPath() + QStringLiteral("/inside"));
        LoginItemModel model(item());
        model.setEnabled(false);
        QVERIFY(model.errorMessage().has_value());
        QVERIFY2(model.errorMessage()->startsWith("Brindlewick couldn't be removed from Login Items. "),
                 qPrintable(*model.errorMessage()));
        QDir(entryPath()).removeRecursively();
    }

    void modelOnAnUnknownProgramSaysWhy()
    {
        // An empty path names no program, so the model begins as not found and a failed attempt to
        // turn it on must leave it there.
        LoginItemModel model(item(QString()));
        QCOMPARE(model.status(), Status::notFound);
        QVERIFY(!model.isEnabled());
        model.setEnabled(true);
        QCOMPARE(model.status(), Status::notFound);
        QVERIFY(model.errorMessage()->startsWith("Brindlewick couldn't be added to Login Items. "));
    }

    void refreshSeesChangesMadeElsewhere()
    {
        LoginItemModel model(item());
        QSignalSpy changed(&model, &LoginItemModel::changed);
        model.refreshStatus();
        // A refresh that finds nothing new stays silent.
        QCOMPARE(changed.size(), 0);
        // The entry is written behind the model's back; the refresh below picks it up and signals
        // once.
        writeFile(entryPath(), "[Desktop Entry]\nExec=x\n");
        model.refreshStatus();
        QCOMPARE(changed.size(), 1);
        QVERIFY(model.isEnabled());
    }
};

// No window is needed, but an application object is: applicationFilePath() depends on it.
QTEST_GUILESS_MAIN(TestLoginItem)
#include "tst_login_item.moc"
