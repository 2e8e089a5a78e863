/*
 * Checks the path of a snapshot between memory and disk: encodeSnapshot() and decodeSnapshot() for
 * the JSON, ISO8601 for its dates, saveSnapshot() and readSnapshot() for the file, and
 * publishSnapshot() and currentSnapshot() on top. Decoding is all or nothing: one bad field gives
 * no snapshot, though unknown keys are ignored. The tests take no result from saving and judge it
 * by reading the file again. They share one sandbox, so a test that depends on the file's content
 * first writes or removes the file.
 */
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/store/ISO8601.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "platform/InfoDictionary.h"
#include "platform/NotificationCenter.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::InfoDictionary;
using platform::Instant;

namespace {

// Sets the optional fields to real values, so a field that the writer or reader forgets shows up
// as an inequality. The times are whole seconds because the format keeps nothing finer.
BWSnapshot fullSnapshot()
{
    BWSnapshot snapshot;
    snapshot.fetchedAt = Instant::fromSecondsSince1970(1765900800); // 2025-12-16T16:00:00Z
    snapshot.userFirstName = QStringLiteral("Zoë \"Z\"");
    BWTask task;
    task.id = QStringLiteral("t1");
    task.title = QStringLiteral("Write the report");
    task.projectName = QStringLiteral("Q4");
    task.dueAt = Instant::fromSecondsSince1970(1765908000);
    task.dueLabel = QStringLiteral("6 PM");
    task.estimateMinutes = 45;
    task.sourceLabel = QStringLiteral("Mail");
    task.isCompleted = true;
    // Leaves the optional fields absent. A null QString equals an empty one in Qt, so the title
    // still compares equal after it is read back.
    BWTask bare;
    bare.id = QStringLiteral("t2");
    bare.title = QString();
    snapshot.tasksToday = {task, bare};
    snapshot.overdueCount = 3;
    BWMeeting meeting;
    meeting.id = QStringLiteral("m1");
    meeting.title = QStringLiteral("Planning");
    meeting.startAt = Instant::fromSecondsSince1970(1765904400);
    meeting.endAt = Instant::fromSecondsSince1970(1765908000);
    meeting.provider = QStringLiteral("Zoom");
    meeting.joinURL = QUrl(QStringLiteral("https://x.zoom.us/j/123?pwd=a%20b"));
    meeting.sayFirst = QStringLiteral("Thanks for joining");
    meeting.sourceCount = 4;
    snapshot.nextMeeting = meeting;
    snapshot.upcomingMeetings = {meeting};
    BWApproval approval{QStringLiteral("a1"), QStringLiteral("Reply to Sam"), QStringLiteral("Draft ready"),
                        QStringLiteral("agent-review"), QStringLiteral("Send")};
    snapshot.approvals = {approval};
    snapshot.approvalsCount = 7;
    snapshot.inbox = BWInboxSummary{12, 2, Instant::fromSecondsSince1970(1765850400)};
    snapshot.capturedOvernightCount = 5;
    snapshot.capturedOvernightSource = QStringLiteral("Voice");
    return snapshot;
}

// Splices raw text into a valid document: extraTasks is the inside of the tasks array, and
// extraTop must be empty or begin with a comma. Nothing is checked, so a row can insert faulty
// content on purpose; minimalWith("7"), for example, yields "tasksToday":[7].
QByteArray minimalWith(const char* extraTasks, const char* extraTop = "")
{
    return QByteArray("{\"fetchedAt\":\"2026-01-01T00:00:00Z\",\"tasksToday\":[") + extraTasks
        + "],\"overdueCount\":0,\"upcomingMeetings\":[],\"approvals\":[],\"approvalsCount\":0" + extraTop + "}";
}

} // namespace

class TestSnapshotFile : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

private Q_SLOTS:
    // Qt Test calls this after each test and each data row, even a failed one, so a group set by
    // location() does not reach the next row.
    void cleanup() { InfoDictionary::resetForTesting(); }

    void roundTripKeepsEveryField()
    {
        const BWSnapshot snapshot = fullSnapshot();
        QCOMPARE(decodeSnapshot(encodeSnapshot(snapshot)), std::optional(snapshot));
    }

    void writerLeavesOutAbsentOptionalsAndWritesNoNulls()
    {
        const QByteArray json = encodeSnapshot(placeholderSnapshot());
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QVERIFY(!object.contains("nextMeeting"));
        QVERIFY(!object.contains("inbox"));
        QVERIFY(!object.contains("userFirstName"));
        QVERIFY(!json.contains("null"));
        QVERIFY(!json.contains('\n'));
        QCOMPARE(object.value("fetchedAt").toString(), QStringLiteral("0001-01-01T00:00:00Z"));
    }

    void placeholderSurvivesTheFile()
    {
        const std::optional<BWSnapshot> read = decodeSnapshot(encodeSnapshot(placeholderSnapshot()));
        QVERIFY(read);
        QVERIFY(read->isNeverSynced());
        QCOMPARE(*read, placeholderSnapshot());
    }

    // 1765900800.75 is cut to 1765900800, so what is read back is not equal to what was saved.
    // Code that compares a snapshot with its file copy has to allow for that.
    void fractionIsDroppedOnWriting()
    {
        BWSnapshot snapshot = fullSnapshot();
        snapshot.fetchedAt = Instant::fromSecondsSince1970(1765900800.75);
        const std::optional<BWSnapshot> read = decodeSnapshot(encodeSnapshot(snapshot));
        QCOMPARE(read->fetchedAt, Instant::fromSecondsSince1970(1765900800));
        QVERIFY(!(*read == snapshot));
    }

    // The field rows change one thing in an otherwise valid document, so a false row shows that
    // this one thing is enough to lose the whole snapshot.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        const char* task = R"({"id":"t","title":"x","isCompleted":false})";
        QTest::newRow("minimal") << minimalWith(task) << true;
        QTest::newRow("null first name is absent") << minimalWith("", R"(,"userFirstName":null)") << true;
        QTest::newRow("unknown key ignored") << minimalWith("", R"(,"someday":{"a":1})") << true;
        QTest::newRow("offset and fraction accepted") << QByteArray(
            R"({"fetchedAt":"2026-01-01T01:00:00.5+01:00","tasksToday":[],"overdueCount":0,"upcomingMeetings":[],"approvals":[],"approvalsCount":0})")
                                                      << true;
        QTest::newRow("task lacks isCompleted") << minimalWith(R"({"id":"t","title":"x"})") << false;
        QTest::newRow("one bad task among good ones")
            << minimalWith(R"({"id":"a","title":"x","isCompleted":true},{"id":"b","title":3,"isCompleted":true})")
            << false;
        QTest::newRow("task element not an object") << minimalWith("7") << false;
        QTest::newRow("inbox lacks since") << minimalWith("", R"(,"inbox":{"newCount":1,"needsYouCount":0})") << false;
        QTest::newRow("integer with fraction") << minimalWith("", R"(,"capturedOvernightCount":1.5)") << false;
        QTest::newRow("required key null") << QByteArray(
            R"({"fetchedAt":null,"tasksToday":[],"overdueCount":0,"upcomingMeetings":[],"approvals":[],"approvalsCount":0})")
                                           << false;
        QTest::newRow("date without zone") << QByteArray(
            R"({"fetchedAt":"2026-01-01T00:00:00","tasksToday":[],"overdueCount":0,"upcomingMeetings":[],"approvals":[],"approvalsCount":0})")
                                           << false;
        QTest::newRow("impossible date") << QByteArray(
            R"({"fetchedAt":"2026-02-30T00:00:00Z","tasksToday":[],"overdueCount":0,"upcomingMeetings":[],"approvals":[],"approvalsCount":0})")
                                         << false;
        // The adjacent literals join into one URL whose host name contains a space.
        QTest::newRow("bad join URL") << minimalWith(
            "",
            ",\"nextMeeting\":{\"id\":\"m\",\"title\":\"t\",\"startAt\":\"2026-01-01T00:00:00Z\",\"joinURL\":\"http:/"
            "/a b\"}") << false;
        QTest::newRow("relative join URL") << minimalWith(
            "", R"(,"nextMeeting":{"id":"m","title":"t","startAt":"2026-01-01T00:00:00Z","joinURL":"/j/1"})")
                                           << false;
        QTest::newRow("missing list") << QByteArray(
            R"({"fetchedAt":"2026-01-01T00:00:00Z","overdueCount":0,"upcomingMeetings":[],"approvals":[],"approvalsCount":0})")
                                      << false;
        QTest::newRow("not json") << QByteArray("{") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QCOMPARE(decodeSnapshot(json).has_value(), readable);
    }

    void iso8601_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds"); // NaN: unreadable
        const double bad = qQNaN();
        QTest::newRow("epoch") << "1970-01-01T00:00:00Z" << 0.0;
        QTest::newRow("leap day") << "2024-02-29T12:00:00Z" << 1709208000.0;
        // 16:20 at +01:00 is 15:20 UTC, and 10:20 at -04:00 in the next row is 14:20 UTC, which is
        // 3600 seconds less.
        QTest::newRow("offset") << "2026-03-04T16:20:00+01:00" << 1772637600.0;
        QTest::newRow("negative offset") << "2026-03-04T10:20:00-04:00" << 1772634000.0;
        QTest::newRow("fraction") << "1970-01-01T00:00:01.25Z" << 1.25;
        QTest::newRow("year one") << "0001-01-01T00:00:00Z" << -62135596800.0;
        QTest::newRow("no leap day") << "2025-02-29T00:00:00Z" << bad;
        QTest::newRow("no zone") << "2026-03-04T15:20:00" << bad;
        QTest::newRow("space for T") << "2026-03-04 15:20:00Z" << bad;
        QTest::newRow("trailing text") << "2026-03-04T15:20:00Zx" << bad;
        QTest::newRow("hour 24") << "2026-03-04T24:00:00Z" << bad;
        QTest::newRow("date only") << "2026-03-04" << bad;
        QTest::newRow("empty fraction") << "2026-03-04T15:20:00.Z" << bad;
        // The year limit applies to the time in UTC: 23:30 at -05:00 is 04:30 on 1 January 10000,
        // though the year as written has four digits.
        QTest::newRow("year 10000 in UTC") << "9999-12-31T23:30:00-05:00" << bad;
        // Midnight at +01:00 is 23:00 UTC on the last day of the year before 0000. Year 0000 in
        // UTC is itself accepted, as the boundary test below relies on.
        QTest::newRow("year -1 in UTC") << "0000-01-01T00:00:00+01:00" << bad;
    }

    void iso8601()
    {
        QFETCH(QString, text);
        QFETCH(double, seconds);
        const auto parsed = ISO8601::parseDateTime(text);
        if (qIsNaN(seconds)) {
            QVERIFY(!parsed);
            return;
        }
        QCOMPARE(parsed, std::optional(Instant::fromSecondsSince1970(seconds)));
    }

    void formattingIsUtcWholeSeconds()
    {
        QCOMPARE(ISO8601::formatUTC(Instant::fromSecondsSince1970(1772637600.9)),
                 QStringLiteral("2026-03-04T15:20:00Z"));
        // Fractions are floored, not cut towards zero: -0.5 becomes -1, one second before the
        // epoch. Cutting would give 1970-01-01T00:00:00Z, later than the instant itself.
        QCOMPARE(ISO8601::formatUTC(Instant::fromSecondsSince1970(-0.5)), QStringLiteral("1969-12-31T23:59:59Z"));
        QCOMPARE(ISO8601::formatUTC(BWDistantPast), QStringLiteral("0001-01-01T00:00:00Z"));
    }

    void location_data()
    {
        QTest::addColumn<QVariant>("group");
        QTest::addColumn<bool>("inContainer");
        QTest::newRow("group") << QVariant(QStringLiteral("group.com.brindlewick.desktop")) << true;
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("number") << QVariant(7) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("no container for it") << QVariant(QStringLiteral("../escape")) << false;
        QTest::newRow("dot dot") << QVariant(QStringLiteral("..")) << false;
    }

    void location()
    {
        QFETCH(QVariant, group);
        QFETCH(bool, inContainer);
        QVariantMap info;
        if (group.isValid())
            info.insert(platform::InfoKey::appGroupID, group);
        InfoDictionary::setMainForTesting(info);

        // The folder is built from the group only for rows marked true. It is removed recursively
        // below, so a row such as ".." must stay false or the removal would reach outside the data
        // home.
        const QString folder = inContainer ? m_sandbox.dataHome() + QLatin1Char('/') + group.toString()
                                           : m_sandbox.dataHome() + QStringLiteral("/Brindlewick");
        QDir(folder).removeRecursively();
        const QString path = snapshotFileURL();
        QCOMPARE(path, folder + QStringLiteral("/snapshot.json"));
        QVERIFY(!readSnapshot(path));
        // The folder was removed above, so one of the two calls has made it again, but without
        // creating the file.
        QVERIFY(QFileInfo(folder).isDir());
        // In QFileDevice's flags 0x0077 covers the bits for group and others, so only the owner
        // may have access.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(!QFile::exists(path));
    }

    void saveWritesAPrivateFileThatReadsBack()
    {
        saveSnapshot(fullSnapshot());
        const QString path = snapshotFileURL();
        QCOMPARE(readSnapshot(path), std::optional(fullSnapshot()));
        const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
        QCOMPARE(
            permissions
                & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
            QFileDevice::Permissions());
        // No temporary file is left beside it; the writers' lock file stays.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("snapshot.json"), QStringLiteral("snapshot.json.lock")}));
    }

    // Whatever the writer puts in the file, the reader takes back: the ends of
    // the integer range included.
    void extremeIntegersRoundTripThroughTheFile_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::newRow("2^63-1") << std::numeric_limits<qint64>::max();
        // Doubles just below 2^63 step by 1024, so 2^63-512 lies halfway between two of them and
        // rounds up to 2^63, which no longer fits a qint64. This value and 2^63-1 would both be
        // lost if integers passed through a double; -2^63 is exact in a double and marks the lower
        // end.
        QTest::newRow("2^63-512") << std::numeric_limits<qint64>::max() - 511;
        QTest::newRow("-2^63") << std::numeric_limits<qint64>::min();
    }

    void extremeIntegersRoundTripThroughTheFile()
    {
        QFETCH(qint64, value);
        BWSnapshot snapshot = fullSnapshot();
        snapshot.overdueCount = value;
        snapshot.tasksToday[0].estimateMinutes = value;
        snapshot.upcomingMeetings[0].sourceCount = value;
        snapshot.inbox->newCount = value;
        snapshot.capturedOvernightCount = value;
        saveSnapshot(snapshot);
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(snapshot));
    }

    void boundaryDatesRoundTripThroughTheFile()
    {
        // Year 0000 and year 9999 are the ends of what the parser takes, so the writer must print
        // a four-digit year at both, zeros included.
        const std::optional<Instant> first = ISO8601::parseDateTime(u"0000-01-01T00:00:00Z");
        const std::optional<Instant> last = ISO8601::parseDateTime(u"9999-12-31T23:59:59Z");
        QVERIFY(first && last);
        BWSnapshot snapshot = fullSnapshot();
        snapshot.fetchedAt = *last;
        snapshot.tasksToday[0].dueAt = *first;
        snapshot.upcomingMeetings[0].startAt = *first;
        snapshot.upcomingMeetings[0].endAt = *last;
        snapshot.inbox->since = *first;
        saveSnapshot(snapshot);
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(snapshot));
    }

    void failedWriteLeavesTheOldFile()
    {
        saveSnapshot(placeholderSnapshot());
        const QString path = snapshotFileURL();
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray before = old.readAll();
        old.close();

        // A file-size limit makes the next, larger write fail for real.
        BWSnapshot big = fullSnapshot();
        // With the two tasks from fullSnapshot() this makes 202. Even at 40 bytes each that is
        // 8080 bytes, well past the 4096 allowed below.
        for (int i = 0; i < 200; ++i)
            big.tasksToday.append(big.tasksToday.first());
        // Past the limit the kernel sends SIGXFSZ, which by default ends the process. Ignored, it
        // lets write() fail with EFBIG, the error this test wants.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit original{};
        getrlimit(RLIMIT_FSIZE, &original);
        rlimit limited = original;
        // Only the soft limit goes down. The hard limit stays, so the process may raise the soft
        // one again afterwards without privileges.
        limited.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        saveSnapshot(big);
        // Restored before any check, because a failing QCOMPARE returns and would leave the whole
        // process under the limit.
        setrlimit(RLIMIT_FSIZE, &original);

        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), before);
        QCOMPARE(readSnapshot(path), std::optional(placeholderSnapshot()));
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("snapshot.json"), QStringLiteral("snapshot.json.lock")}));
    }

    // Whatever stands at the path is read at once or not at all: a FIFO
    // without a writer, a device or a directory reads as nothing, and so does
    // a file past the size limit even when it holds a good snapshot.
    void onlyARegularFileWithinTheLimitIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("padding"); // blanks after a good snapshot
        QTest::addColumn<bool>("readable");
        QTest::newRow("FIFO") << "fifo" << qint64(0) << false;
        QTest::newRow("endless device") << "/dev/zero" << qint64(0) << false;
        QTest::newRow("directory") << "directory" << qint64(0) << false;
        // -1 and -2 are markers, not sizes: the test replaces them with the padding that brings
        // the file to the limit or one byte past it, once it knows the length of the good JSON.
        QTest::newRow("file at the limit") << "file" << qint64(-1) << true;
        QTest::newRow("file one byte past the limit") << "file" << qint64(-2) << false;
        QTest::newRow("file of 64 MiB") << "file" << qint64(64) * 1024 * 1024 << false;
    }
    void onlyARegularFileWithinTheLimitIsRead()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, padding);
        QFETCH(bool, readable);
        const QString path = m_sandbox.path() + QStringLiteral("/odd/snapshot.json");
        QDir(m_sandbox.path() + QStringLiteral("/odd")).removeRecursively();
        QVERIFY(QDir().mkpath(m_sandbox.path() + QStringLiteral("/odd")));
        const QByteArray good = encodeSnapshot(fullSnapshot());
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind.startsWith(QLatin1Char('/'))) {
            // A symbolic link puts the device at the path. /dev/zero never reports an end, so a
            // reader that read to the end would not stop.
            QVERIFY(QFile::link(kind, path));
        } else {
            if (padding == -1)
                padding = MaximumSnapshotFileSize - good.size();
            else if (padding == -2)
                padding = MaximumSnapshotFileSize - good.size() + 1;
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(good), good.size());
            // Blanks after a JSON value are legal, so only the size can make a padded file
            // unreadable.
            const QByteArray blanks(1024 * 1024, ' ');
            // Writes blocks of up to 1 MiB; 2.5 MiB would go out as 1, 1 and 0.5. left may end
            // below zero, which stops the loop.
            for (qint64 left = padding; left > 0; left -= blanks.size())
                QCOMPARE(file.write(blanks.constData(), std::min<qint64>(left, blanks.size())),
                         std::min<qint64>(left, blanks.size()));
        }

        // The read runs beside the test, so that a reader stuck on the FIFO
        // fails the test instead of hanging it.
        std::future<std::optional<BWSnapshot>> read = std::async(std::launch::async, [path] { return readSnapshot(path); });
        // A deferred call would never become ready here, which is why std::launch::async is asked
        // for above: it starts the read on its own thread.
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the stuck reader go: a writer that comes and goes ends its wait.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK, opening a FIFO for writing fails at once if nobody has it open for
            // reading, so this side cannot hang either.
            if (writer >= 0)
                ::close(writer);
            // The thread has to end before QFAIL returns from the test, since the future's
            // destructor would wait for it anyway.
            read.wait();
            QFAIL("the reader waited on what stands at the path");
        }
        const std::optional<BWSnapshot> snapshot = read.get();
        QCOMPARE(snapshot.has_value(), readable);
        if (readable)
            QCOMPARE(*snapshot, fullSnapshot());
    }

    // The writer keeps to the reader's limit: the old file stays.
    void aSnapshotPastTheLimitIsNotWritten()
    {
        saveSnapshot(placeholderSnapshot());
        BWSnapshot huge = fullSnapshot();
        // At one byte per letter the title alone is as long as the limit, so the JSON around it is
        // bound to exceed it.
        huge.tasksToday[0].title = QString(MaximumSnapshotFileSize, QLatin1Char('x'));
        saveSnapshot(huge);
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(placeholderSnapshot()));
    }

    void currentSnapshotFirstUseAndPublishing()
    {
        const QString path = snapshotFileURL();
        // Earlier tests have left a file here. No test before this one calls currentSnapshot()
        // itself, and without a file its first value is the placeholder.
        QFile::remove(path);
        QCOMPARE(currentSnapshot(), placeholderSnapshot());
        QVERIFY(!QFile::exists(path));

        // The handler fills this list by reference, so it must not be called after the test has
        // returned.
        QList<BWSnapshot> posted;
        QObject context;
        platform::NotificationCenter::defaultCenter().observe(
            BWSnapshotDidChange, &context, [&](const QVariant& object) {
                // The file and the current value are in place when observers run.
                QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(currentSnapshot()));
                // A failed QCOMPARE above returns from the handler only, so posted stays empty and
                // the last comparison fails too.
                posted.append(object.value<BWSnapshot>());
            });
        publishSnapshot(fullSnapshot());
        QCOMPARE(currentSnapshot(), fullSnapshot());
        // No event loop is run in between, so observers must be called within publishSnapshot(),
        // and just once.
        QCOMPARE(posted, QList<BWSnapshot>{fullSnapshot()});
    }
};

QTEST_GUILESS_MAIN(TestSnapshotFile)
#include "tst_snapshotfile.moc"
