/*
 * Feeds CaptureFileRead::read a table of paths and byte budgets, plus a named pipe with nobody
 * writing to it. Rows either write a small file into the temporary directory or name a path
 * directly, and each row compares the status and the number of bytes handed back.
 */
#include "Brindlewick/capture/models/CaptureFileRead.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Status = CaptureFileRead::Status;

// Reading what the user attaches: regular files only, never past the budget.
class TestCaptureFileRead : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Gives an empty path instead of a half-written file's name when writing fails. The QFile
    // closes on return, so the content is on disk before the read under test opens it.
    QString file(const QString& name, const QByteArray& content)
    {
        QFile out(m_dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            return {};
        return out.fileName();
    }

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<Status>("status");
        QTest::addColumn<qint64>("bytes");

        QTest::newRow("fits") << file("a", "hello") << qint64(100) << Status::read << qint64(5);
        QTest::newRow("exactly the budget") << file("b", "hello") << qint64(5) << Status::read << qint64(5);
        // Five bytes against a budget of 4: the file is refused whole, with no truncated data,
        // hence 0 bytes.
        QTest::newRow("one byte over") << file("c", "hello") << qint64(4) << Status::tooLarge << qint64(0);
        QTest::newRow("empty file, no budget left") << file("d", "") << qint64(0) << Status::read << qint64(0);
        QTest::newRow("missing") << m_dir.filePath("none") << qint64(100) << Status::unreadable << qint64(0);
        QTest::newRow("folder") << m_dir.path() << qint64(100) << Status::unreadable << qint64(0);
        QTest::newRow("device") << "/dev/urandom" << qint64(100) << Status::unreadable << qint64(0);
        // Reports size 0 and then has content, as a file that grew after the
        // check would: what is read is measured again.
        QTest::newRow("grows after the check") << "/proc/self/maps" << qint64(16) << Status::tooLarge << qint64(0);
    }
    void reads()
    {
        QFETCH(QString, path);
        QFETCH(qint64, budget);
        QFETCH(Status, status);
        QFETCH(qint64, bytes);
        const CaptureFileRead read = CaptureFileRead::read(path, budget);
        QCOMPARE(read.status, status);
        QCOMPARE(read.data.size(), bytes);
    }

    void aPipeWithoutAWriterDoesNotBlock()
    {
        // A plain blocking open of a pipe for reading waits for a writer, so a mistake here shows
        // as a hang, not as a failed compare.
        const QString path = m_dir.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(CaptureFileRead::read(path, 100).status, Status::unreadable);
    }
};

QTEST_GUILESS_MAIN(TestCaptureFileRead)
#include "tst_capture_file_read.moc"
