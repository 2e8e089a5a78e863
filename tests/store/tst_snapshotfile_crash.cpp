/*
 * Kills a process while it is saving snapshots in a loop and checks that the file left behind
 * still reads as one whole version. The same executable plays both parts: started with --writer it
 * saves until killed, otherwise it runs the test. Each round starts a new writer, waits for its
 * first output, sends SIGKILL after a random delay and reads the file back.
 */
#include "Brindlewick/store/SnapshotFile.h"
#include "support/TestSandbox.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>
#include <cstdio>

using platform::Instant;

namespace {

// Two snapshots of clearly different sizes, so that a torn write would show.
BWSnapshot version(int which)
{
    BWSnapshot snapshot;
    snapshot.fetchedAt = Instant::fromSecondsSince1970(1765900000 + which);
    const int tasks = which == 0 ? 3 : 400;
    for (int i = 0; i < tasks; ++i) {
        BWTask task;
        task.id = QString::number(i);
        task.title = QStringLiteral("Task number %1 of version %2").arg(i).arg(which);
        task.isCompleted = i % 2;
        snapshot.tasksToday.append(task);
    }
    snapshot.overdueCount = which;
    return snapshot;
}

// The child: writes the two versions in turn until it is killed.
[[noreturn]] void runWriter()
{
    saveSnapshot(version(0));
    // Printed only once the first save has returned, so output tells the parent that a save is
    // done. Without the flush the word would stay in the pipe's buffer.
    std::puts("ready");
    std::fflush(stdout);
    for (int i = 1;; ++i)
        saveSnapshot(version(i % 2));
}

} // namespace

class TestSnapshotFileCrash : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

private Q_SLOTS:
    void killedWriterNeverLeavesATornFile()
    {
        const QString path = snapshotFileURL();
        const BWSnapshot first = version(0);
        const BWSnapshot second = version(1);
        for (int round = 0; round < 60; ++round) {
            QProcess writer;
            writer.setProgram(QCoreApplication::applicationFilePath());
            writer.setArguments({QStringLiteral("--writer")});
            writer.start();
            QVERIFY(writer.waitForStarted());
            QVERIFY(writer.waitForReadyRead(10000));
            // Gives 1 to 39 ms, as the upper bound is exclusive, so the kills fall at different
            // points of the loop.
            QTest::qSleep(QRandomGenerator::global()->bounded(1, 40));
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            const std::optional<BWSnapshot> read = readSnapshot(path);
            QVERIFY2(read, qPrintable(QStringLiteral("round %1: unreadable file").arg(round)));
            QVERIFY(*read == first || *read == second);
        }
    }
};

int main(int argc, char** argv)
{
    // Decided before the test object exists, so the child never builds its TestSandbox member.
    if (argc > 1 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        runWriter();
    }
    QCoreApplication app(argc, argv);
    TestSnapshotFileCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_snapshotfile_crash.moc"
