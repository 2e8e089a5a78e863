// The widget actions against the fake service, the real secret store of the
// test session and a snapshot file in a sandbox.
#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "BrindlewickWidgets/WidgetActions.h"
#include "WidgetTestSupport.h"
#include "platform/InfoDictionary.h"
#include "platform/UserDefaults.h"
#include "support/MintedSession.h"
#include "support/TestSandbox.h"
#include "tools/fake-service/FakeService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <sys/stat.h>

using namespace widgets;

namespace {

struct LogLine {
    QtMsgType type;
    QString text;
};
// File-wide because a Qt message handler is a plain function and can carry no state of its own;
// init() empties it before each test.
QList<LogLine> s_intentLog;
QtMessageHandler s_previousHandler = nullptr;

void recordIntentLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The category may be null, hence the first check. Wrapping it in a QByteArray compares the
    // text instead of the pointers.
    if (context.category && QByteArray(context.category) == "com.brindlewick.desktop.widgets.intent")
        s_intentLog.append({type, text});
    s_previousHandler(type, context, text);
}

// A name other than the default marks whose day is in the file: "Newer" is the other process's,
// "Fresh" the one learned from the service.
BWSnapshot dayWith(QList<BWTask> tasks, const QString& name = QStringLiteral("Ada"))
{
    BWSnapshot day = syncedDay();
    day.userFirstName = name;
    day.tasksToday = std::move(tasks);
    return day;
}

// Tests compare the number before and after an action to tell whether the file was replaced by a
// new one. A failed stat gives 0.
ino_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The child: holds the snapshot file's lock, as a saveSnapshot in another
// process would, until told to write the newer day it brings.
int holdLockThenWrite()
{
    // Held until the function returns, and handed to saveSnapshot so that the write happens under
    // this same lock.
    const SnapshotFileLock lock;
    std::puts("locked");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait for the word in vain.
    std::fflush(stdout);
    std::string line;
    // What the line says does not matter, only that it came; a closed input ends the wait as well.
    std::getline(std::cin, line);
    saveSnapshot(dayWith({task(QStringLiteral("t1")), task(QStringLiteral("t2"))}, QStringLiteral("Newer")), lock);
    return 0;
}

// The child: stores a session in the secret store, as the application does
// when it renews one.
int saveSession(const QString& accessGroup, const QByteArray& sessionJSON)
{
    // This process starts with the built-in group, so the parent's has to be put in before the
    // save, or the parent would not find the session under its own group.
    QVariantMap info = platform::InfoDictionary::builtIn();
    info.insert(QStringLiteral("BWKeychainAccessGroup"), accessGroup);
    platform::InfoDictionary::setMainForTesting(info);
    const std::optional<BWSession> session = BWSession::fromJson(sessionJSON);
    // The parent checks for exit code 0, so JSON that does not parse fails its test there.
    if (!session)
        return 1;
    BWKeychain::shared().save(*session);
    return 0;
}

} // namespace

// Each test starts signed in, with a snapshot file where t1 is open and t2 done. The fake service
// lives for the whole run and init() does not reset its tasks, so a test that depends on their
// state there has to set it first.
class TestWidgetActions : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    std::unique_ptr<bwfake::FakeService> m_fake;
    int m_reloads = 0;
    // The file as it stood at each reload. The first entry shows what the widget drew before the
    // service had answered, which the file alone no longer tells once the intent has ended.
    QList<std::optional<BWSnapshot>> m_fileAtReload;

    // The hook keeps a pointer to this object and reads the file at the very moment the intent
    // asks for a reload.
    IntentEnvironment environment()
    {
        IntentEnvironment environment;
        environment.reloadAllTimelines = [this] {
            ++m_reloads;
            m_fileAtReload.append(readSnapshotFile());
        };
        return environment;
    }

    // Mints a new session on each call, so that an expired or invalidated token left by one test
    // does not reach the next.
    void signIn() { BWKeychain::shared().save(sessionFrom(m_fake->mintSession(QStringLiteral("user-1")), testNow)); }

    // Asks the service's own record, where isDone() asks the snapshot file. An unknown id counts
    // as not done.
    bool serviceHasDone(const QString& id) const
    {
        for (const QJsonObject& task : m_fake->fixture().tasks) {
            if (task.value(QStringLiteral("id")).toString() == id)
                return task.value(QStringLiteral("status")).toString() == QLatin1String("completed");
        }
        return false;
    }

    // The fixture is edited as a copy and takes effect only when it is set back.
    void setServiceDone(const QString& id, bool done)
    {
        bwfake::Fixture fixture = m_fake->fixture();
        for (QJsonObject& task : fixture.tasks) {
            if (task.value(QStringLiteral("id")).toString() == id)
                task.insert(QStringLiteral("status"), done ? QStringLiteral("completed") : QStringLiteral("todo"));
        }
        m_fake->setFixture(fixture);
    }

    // Returns once the intent has finished, running an event loop meanwhile. Tests that must act
    // while a change is still on its way call perform() themselves.
    void tick(const QString& id) { QCoro::waitFor(ToggleTaskIntent(id).perform(environment())); }

    // Needs a readable snapshot file, since the optional is used unchecked. With a repeated id the
    // first task answers; an unknown id gives false.
    bool isDone(const QString& id)
    {
        const std::optional<BWSnapshot> day = readSnapshotFile();
        for (const BWTask& task : day->tasksToday) {
            if (task.id == id)
                return task.isCompleted;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        s_previousHandler = qInstallMessageHandler(recordIntentLog);
        // An access group of this process alone: tests share the keyring.
        QVariantMap info = platform::InfoDictionary::builtIn();
        // The process id keeps two runs at the same time from overwriting each other's session.
        info.insert(QStringLiteral("BWKeychainAccessGroup"),
                    QStringLiteral("test.widget-actions.%1").arg(QCoreApplication::applicationPid()));
        platform::InfoDictionary::setMainForTesting(info);
        bwfake::Fixture fixture;
        fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}});
        for (const char* id : {"t1", "t2"})
            fixture.tasks.append(
                QJsonObject{{"id", id}, {"title", "Task"}, {"due_date", "2026-12-16"}, {"status", "todo"}});
        m_fake = std::make_unique<bwfake::FakeService>(fixture);
        QVERIFY(m_fake->start());
        // Sends the actions to the fake service; stored after the start, when its address is
        // settled.
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), m_fake->baseUrl().toString());
    }

    // QTest runs this before each test function and again before each data row.
    void init()
    {
        m_reloads = 0;
        m_fileAtReload.clear();
        s_intentLog.clear();
        m_fake->clearScripts();
        m_fake->clearRequests();
        signIn();
        // With t2 already done, a tick on it takes the opposite path, a reopen.
        saveSnapshot(dayWith({task(QStringLiteral("t1")), task(QStringLiteral("t2"), std::nullopt, true)}));
    }

    void tickIsShownAtOnceAndKeptOnSuccess()
    {
        tick(QStringLiteral("t1"));
        // One reload shows the flip and another follows before the intent ends.
        QCOMPARE(m_reloads, 2);
        QVERIFY(m_fileAtReload.first()->tasksToday.first().isCompleted); // before the reply
        QVERIFY(isDone(QStringLiteral("t1")));
        QCOMPARE(m_fake->requestCount("PATCH", QStringLiteral("tasks/t1/complete")), 1);
        QVERIFY(s_intentLog.isEmpty());

        tick(QStringLiteral("t2")); // a done task is reopened
        QVERIFY(!isDone(QStringLiteral("t2")));
        QCOMPARE(m_fake->requestCount("PATCH", QStringLiteral("tasks/t2/reopen")), 1);
    }

    void refusalRevertsWithOneErrorLine()
    {
        // Only one request is refused: a retry would get the service's normal answer and leave the
        // task done, which the check on the file would catch.
        m_fake->script("PATCH", QStringLiteral("tasks/*/complete"), bwfake::Script{.status = 500, .times = 1});
        tick(QStringLiteral("t1"));
        QVERIFY(m_fileAtReload.first()->tasksToday.first().isCompleted);
        QVERIFY(!isDone(QStringLiteral("t1")));
        // The flip, then the revert.
        QCOMPARE(m_reloads, 2);
        QCOMPARE(s_intentLog.size(), 1);
        QCOMPARE(s_intentLog.first().type, QtCriticalMsg);
        QVERIFY2(s_intentLog.first().text.endsWith(QStringLiteral("; reverting")),
                 qPrintable(s_intentLog.first().text));
        QVERIFY(s_intentLog.first().text.contains(QStringLiteral("500")));
    }

    // The service out of reach, or refusing the token: the widget never
    // renews one, so the tick springs back like any refusal.
    void otherFailuresRevertWithoutRenewal_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("logged");
        QTest::newRow("offline") << "offline"
                                 << "offline";
        QTest::newRow("token refused") << "401"
                                       << "signed out";
        QTest::newRow("token expired") << "expired"
                                       << "signed out";
    }

    void otherFailuresRevertWithoutRenewal()
    {
        QFETCH(QString, failure);
        QFETCH(QString, logged);
        // Kept so that the service can come back at the same address, the one stored in the
        // defaults by initTestCase().
        const quint16 port = m_fake->port();
        // Each row breaks the change in another way: no server at all, a 401 for a token that is
        // otherwise valid, or a stored session whose access token has run out.
        if (failure == QLatin1String("offline"))
            m_fake->stop();
        else if (failure == QLatin1String("401"))
            m_fake->script("PATCH", QStringLiteral("tasks/*/complete"), bwfake::Script{.status = 401});
        else
            BWKeychain::shared().save(sessionFrom(
                {m_fake->mintExpiredAccessToken(QStringLiteral("user-1")), QStringLiteral("refresh-1"),
                 QStringLiteral("user-1"), testNow.addingSeconds(-60)},
                testNow));

        tick(QStringLiteral("t1"));
        // Restarted ahead of the checks, because a failing check leaves the function at once and
        // later tests would find no service.
        if (!m_fake->isRunning())
            QVERIFY(m_fake->start(port));

        QVERIFY(m_fileAtReload.first()->tasksToday.first().isCompleted);
        QVERIFY(!isDone(QStringLiteral("t1")));
        QCOMPARE(m_reloads, 2);
        QCOMPARE(s_intentLog.size(), 1);
        QCOMPARE(s_intentLog.first().type, QtCriticalMsg);
        QVERIFY2(s_intentLog.first().text.endsWith(QStringLiteral("; reverting")), qPrintable(s_intentLog.first().text));
        QVERIFY2(s_intentLog.first().text.contains(logged, Qt::CaseInsensitive), qPrintable(s_intentLog.first().text));
        // A renewal would show as a request to this path, even an unsuccessful one.
        QCOMPARE(m_fake->requestCount("POST", QStringLiteral("auth/refresh")), 0);
    }

    void revertLeavesANewerValueAlone()
    {
        m_fake->script("PATCH", QStringLiteral("tasks/*/complete"),
                       bwfake::Script{.status = 500, .hold = true, .times = 1});
        // A QCoro task starts running without being awaited, so the tick goes ahead while the test
        // changes the file behind its back.
        auto running = ToggleTaskIntent(QStringLiteral("t1")).perform(environment());
        // Once the request is held, the flip has been made and the intent is waiting for its
        // answer; saving earlier could let the flip land on top of the new day.
        QTRY_COMPARE(m_fake->heldCount(), 1);
        // Meanwhile the application learned from the service that t1 is open.
        const BWSnapshot fromService =
            dayWith({task(QStringLiteral("t1")), task(QStringLiteral("t2"))}, QStringLiteral("Fresh"));
        saveSnapshot(fromService);
        const ino_t written = inodeOf(snapshotFileURL());
        m_fake->releaseAll();
        QCoro::waitFor(std::move(running));
        QCOMPARE(readSnapshotFile(), std::optional(fromService));
        QCOMPARE(inodeOf(snapshotFileURL()), written); // nothing to change: not rewritten
        // The second reload comes even though the revert had nothing to write.
        QCOMPARE(m_reloads, 2);
    }

    // Tick, then untick while the first change is still on its way: the
    // service and the file both end with the task open.
    void overlappingTicksEndInTheLastChoice_data()
    {
        QTest::addColumn<int>("firstStatus"); // 0: the service's own reply
        QTest::newRow("first accepted") << 0;
        QTest::newRow("first refused") << 500;
    }

    void overlappingTicksEndInTheLastChoice()
    {
        QFETCH(int, firstStatus);
        // An earlier test or the row before may have left t1 completed on the service.
        setServiceDone(QStringLiteral("t1"), false);
        // Without a status the held request gets the service's own answer when released, so that
        // the first row really completes the task.
        bwfake::Script held{.hold = true, .times = 1};
        if (firstStatus != 0)
            held.status = firstStatus;
        m_fake->script("PATCH", QStringLiteral("tasks/*/complete"), held);
        auto tickRun = ToggleTaskIntent(QStringLiteral("t1")).perform(environment());
        QTRY_COMPARE(m_fake->heldCount(), 1);
        // The file already shows t1 as done, so the same intent now asks for the opposite. Its
        // request has to wait for the first one's outcome.
        auto untickRun = ToggleTaskIntent(QStringLiteral("t1")).perform(environment());
        QVERIFY(!isDone(QStringLiteral("t1"))); // shown at once
        // Room for a second change to overtake the held one, were it sent now.
        m_fake->waitForRequests(2, 1000);
        m_fake->releaseAll();
        QCoro::waitFor(std::move(tickRun));
        QCoro::waitFor(std::move(untickRun));

        QVERIFY(!isDone(QStringLiteral("t1")));
        QVERIFY(!serviceHasDone(QStringLiteral("t1")));
        // Order counts as much as content: a reopen that arrived before the complete would leave
        // the task done on the service.
        QStringList sent;
        for (const bwfake::RecordedRequest& request : m_fake->requests())
            sent.append(request.segments.join(QLatin1Char('/')));
        // A refused tick leaves the task open on the service: nothing to undo.
        const QStringList expected = firstStatus == 0 ? QStringList{"tasks/t1/complete", "tasks/t1/reopen"}
                                                      : QStringList{"tasks/t1/complete"};
        QCOMPARE(sent, expected);
    }

    // Both tasks carry the same id, so a flip or revert that went by id alone would change the two
    // of them. The first goes done and back to open, while the second is still open at the flip.
    void duplicateIDFlipsAndRestoresOnlyTheFirst()
    {
        saveSnapshot(dayWith({task(QStringLiteral("dup")), task(QStringLiteral("dup"))}));
        m_fake->script("PATCH", QStringLiteral("tasks/*/complete"), bwfake::Script{.status = 500, .times = 1});
        tick(QStringLiteral("dup"));
        QCOMPARE(m_fileAtReload.first()->tasksToday.at(0).isCompleted, true);
        QCOMPARE(m_fileAtReload.first()->tasksToday.at(1).isCompleted, false);
        QCOMPARE(readSnapshotFile()->tasksToday.at(0).isCompleted, false);
    }

    void withoutASessionNothingHappens()
    {
        const auto group = platform::InfoDictionary::value(QStringLiteral("BWKeychainAccessGroup")).toString();
        // The item of the web app the test points at, which carries its origin.
        QCOMPARE(platform::SecretStore::system().remove({QStringLiteral("com.brindlewick.desktop.session"),
                                                         QStringLiteral("session"), group,
                                                         BWKeychain::itemAppURL(m_fake->baseUrl())}),
                 platform::SecretStatus::success);
        // Two ways of writing need two checks: a change in place shows in the bytes read again
        // through this open handle, a replaced file in its inode number.
        QFile file(snapshotFileURL());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        const ino_t inode = inodeOf(snapshotFileURL());
        QVERIFY(!canMakeDataSource());
        tick(QStringLiteral("t1"));
        QCOMPARE(m_reloads, 0);
        QCOMPARE(inodeOf(snapshotFileURL()), inode);
        file.seek(0);
        QCOMPARE(file.readAll(), before);
        QCOMPARE(s_intentLog.size(), 1);
        QCOMPARE(s_intentLog.first().text,
                 QStringLiteral("ToggleTaskIntent without a data source; leaving state unchanged"));
        // Without a session the intent stops before it sends anything, so not even a request
        // without a token arrives.
        QCOMPARE(m_fake->requestCount(), 0);
    }

    void unknownIDOrMissingFileDoNothing()
    {
        tick(QStringLiteral("nope"));
        // The second tick runs with no file at all and must not create one; init() writes it again
        // for the next test.
        QVERIFY(QFile::remove(snapshotFileURL()));
        tick(QStringLiteral("t1"));
        QCOMPARE(m_reloads, 0);
        QCOMPARE(m_fake->requestCount(), 0);
        QVERIFY(!QFileInfo::exists(snapshotFileURL()));
    }

    // The application's saveSnapshot in another process is never undone by a
    // flip made from an older read.
    void flipWaitsForAWriterInAnotherProcess()
    {
        QProcess writer;
        // The test program starts itself: main() sees the switch and runs holdLockThenWrite() in
        // place of the tests.
        writer.setProgram(QCoreApplication::applicationFilePath());
        writer.setArguments({QStringLiteral("--hold-lock")});
        writer.start();
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000));
        // The word proves that the child holds the lock. Without this wait the tick could take the
        // lock first and the test would show nothing.
        QCOMPARE(writer.readLine().trimmed(), QByteArray("locked"));
        // Sent before the tick, because the tick blocks this thread on the lock and the child
        // would never be told to write.
        writer.write("write\n");
        QVERIFY(writer.waitForBytesWritten(5000));
        tick(QStringLiteral("t1")); // blocks on the lock until the writer is done
        // The event loop of the tick may have seen the writer end already.
        QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished(10000));
        QCOMPARE(writer.exitCode(), 0);
        const std::optional<BWSnapshot> day = readSnapshotFile();
        // Both changes survive: the name comes from the child's day, and the tick was applied on
        // top of it. A flip made from a day read before the lock was free would have brought back
        // "Ada".
        QCOMPARE(day->userFirstName, std::optional(QStringLiteral("Newer")));
        QVERIFY(day->tasksToday.at(0).isCompleted);
    }

    // The host lives for days: each intent reads the session the application
    // stored last, not one kept in memory.
    void sessionRenewedByAnotherProcessIsUsedNext()
    {
        tick(QStringLiteral("t1"));
        QCOMPARE(m_fake->requestCount("PATCH", QStringLiteral("tasks/t1/complete")), 1);

        // The session from init() is refused from here on, so the next tick can succeed only with
        // the renewed one.
        m_fake->invalidateAllTokens();
        const bwfake::MintedSession renewed = m_fake->mintSession(QStringLiteral("user-1"));
        // A save made in this process could also refresh a copy held in memory; from a separate
        // process the new session can arrive only through the secret store.
        QProcess application;
        application.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--save-session"),
                           platform::InfoDictionary::value(QStringLiteral("BWKeychainAccessGroup")).toString(),
                           QString::fromUtf8(sessionFrom(renewed, testNow).toJson())});
        QVERIFY(application.waitForFinished(10000));
        QCOMPARE(application.exitCode(), 0);

        // The first tick left t1 done, so this one sends a reopen.
        tick(QStringLiteral("t1"));
        const QList<bwfake::RecordedRequest> reopen = m_fake->requests("PATCH", QStringLiteral("tasks/t1/reopen"));
        QCOMPARE(reopen.size(), 1);
        // Shows which token was used, not merely that the service accepted the request.
        QCOMPARE(reopen.first().header("Authorization"), "Bearer " + renewed.accessToken.toUtf8());
        QVERIFY(!isDone(QStringLiteral("t1")));
        QVERIFY(s_intentLog.isEmpty());
    }

    void deepLinks()
    {
        QCOMPARE(WidgetLink::app().toString(), QStringLiteral("brindlewick://"));
        QCOMPARE(WidgetLink::tasks().toString(), QStringLiteral("brindlewick://tasks"));
        QCOMPARE(WidgetLink::inbox().toString(), QStringLiteral("brindlewick://inbox"));
        QStringList captures;
        for (const WidgetLink::CaptureMode mode : WidgetLink::allCaptureModes())
            captures.append(WidgetLink::capture(mode).toString());
        // Comparing the whole list fixes the order of the modes as well as their links.
        QCOMPARE(captures,
                 (QStringList{"brindlewick://capture/new?mode=voice", "brindlewick://capture/new?mode=note",
                              "brindlewick://capture/new?mode=link", "brindlewick://capture/new?mode=file"}));
        QCOMPARE(WidgetLink::captureMode(QStringLiteral("note")), std::optional(WidgetLink::CaptureMode::note));
        // Names are matched with their case, and an unknown one gives nothing instead of a default
        // mode.
        QCOMPARE(WidgetLink::captureMode(QStringLiteral("Note")), std::nullopt);
        QCOMPARE(WidgetLink::captureMode(QStringLiteral("photo")), std::nullopt);

        // Links of the application's own scheme are handed back to be opened. The refused ones
        // include a longer scheme that merely begins alike and a text with no scheme.
        QCOMPARE(OpenDeepLinkIntent(WidgetLink::inbox()).perform(), std::optional(WidgetLink::inbox()));
        for (const char* refused : {"https://example.com/", "file:///etc/passwd", "BRINDLEWICKX://tasks", "tasks"})
            QCOMPARE(OpenDeepLinkIntent(QUrl(QString::fromLatin1(refused))).perform(), std::nullopt);
    }

    void dataSourceNeverRenewsAndNeedsAnAccessGroup()
    {
        const std::shared_ptr<BrindlewickAPI> client = makeDataSource();
        QVERIFY(client);
        QVERIFY(!client->allowsTokenRefresh());
        QCOMPARE(client->baseURL(), m_fake->apiUrl());

        // Kept to be put back at the end: the dictionary is shared by the whole process, and
        // signIn() relies on its group.
        const QVariantMap withGroup = platform::InfoDictionary::main();
        QVariantMap info = withGroup;
        // An empty group counts as none, even though the key is present.
        info.insert(QStringLiteral("BWKeychainAccessGroup"), QString());
        platform::InfoDictionary::setMainForTesting(info);
        QVERIFY(!makeDataSource());
        platform::InfoDictionary::setMainForTesting(withGroup);
    }
};

// Runs the tests or, given one of two switches, plays the other process that a test needs. The
// switches are looked at before QTest sees the arguments, since it rejects options it does not
// know.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--hold-lock") == 0)
        return holdLockThenWrite();
    // The switch takes two values, the access group and the session's JSON, so at least four
    // arguments are needed before argv[3] may be read.
    if (argc > 3 && qstrcmp(argv[1], "--save-session") == 0)
        return saveSession(QString::fromUtf8(argv[2]), QByteArray(argv[3]));
    TestWidgetActions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_widget_actions.moc"
