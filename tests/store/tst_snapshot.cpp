/*
 * Checks the value types of a snapshot in memory: the never-synced placeholder, the count of
 * completed tasks, equality, hashing and the data errors. task() and sample() build the inputs,
 * and the equality cases copy a value, change one field and compare. Equality covers the content,
 * not just the id, and hashing has to agree with it.
 */
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWSnapshot.h"

#include <QSet>
#include <QTest>

using platform::Instant;

namespace {
BWTask task(const QString& id, bool done)
{
    BWTask t;
    t.id = id;
    t.title = QStringLiteral("Task ") + id;
    t.isCompleted = done;
    return t;
}

BWSnapshot sample()
{
    BWSnapshot snapshot;
    snapshot.fetchedAt = Instant::fromSecondsSince1970(1765900000);
    snapshot.userFirstName = QStringLiteral("Ada");
    snapshot.tasksToday = {task(QStringLiteral("1"), true), task(QStringLiteral("2"), false),
                           task(QStringLiteral("3"), true)};
    BWMeeting meeting;
    meeting.id = QStringLiteral("m");
    meeting.title = QStringLiteral("Standup");
    meeting.startAt = Instant::fromSecondsSince1970(1765903600);
    meeting.joinURL = QUrl(QStringLiteral("https://meet.example.com/abc"));
    snapshot.nextMeeting = meeting;
    snapshot.upcomingMeetings = {meeting};
    snapshot.inbox = BWInboxSummary{3, 1, Instant::fromSecondsSince1970(1765850000)};
    return snapshot;
}
} // namespace

class TestSnapshot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The whole second matters because the snapshot file drops fractions: otherwise the
    // placeholder would not equal itself after being written and read.
    void placeholderIsEmptyAndNeverSynced()
    {
        const BWSnapshot& placeholder = placeholderSnapshot();
        QCOMPARE(placeholder.fetchedAt, BWDistantPast);
        QVERIFY(placeholder.isNeverSynced());
        QCOMPARE(placeholder.completedTaskCount(), 0);
        QVERIFY(placeholder.tasksToday.isEmpty() && placeholder.upcomingMeetings.isEmpty()
                && placeholder.approvals.isEmpty());
        QVERIFY(!placeholder.userFirstName && !placeholder.nextMeeting && !placeholder.inbox
                && !placeholder.capturedOvernightCount && !placeholder.capturedOvernightSource);
        // The distant past is a whole second.
        QCOMPARE(BWDistantPast.secondsSince1970(), std::floor(BWDistantPast.secondsSince1970()));
    }

    // sample() holds three tasks marked done, open, done, so the count is 2.
    void completedTaskCount() { QCOMPARE(sample().completedTaskCount(), 2); }

    void equalityAndHashing()
    {
        const BWSnapshot a = sample();
        const BWSnapshot copy = a;
        QCOMPARE(copy, a);
        QCOMPARE(qHash(copy), qHash(a));

        BWSnapshot later = a;
        later.fetchedAt = a.fetchedAt.addingSeconds(1);
        QVERIFY(!(later == a));

        BWTask withoutEstimate = task(QStringLiteral("t"), false);
        BWTask zeroEstimate = withoutEstimate;
        zeroEstimate.estimateMinutes = 0;
        QVERIFY(!(withoutEstimate == zeroEstimate));
        // Unequal values may share a hash in general; this asks that an absent estimate and an
        // estimate of 0 are hashed apart.
        QVERIFY(qHash(withoutEstimate) != qHash(zeroEstimate));

        BWTask done = withoutEstimate;
        // The id stays the same, so an equality that compared ids alone would miss this change.
        done.isCompleted = true;
        QCOMPARE(done.id, withoutEstimate.id);
        QVERIFY(!(done == withoutEstimate));

        // Usable as set elements.
        QSet<BWTask> tasks{withoutEstimate, zeroEstimate, withoutEstimate};
        // Of the three elements the first and third are equal and collapse into one.
        QCOMPARE(tasks.size(), 2);
    }

    void dataErrors()
    {
        QCOMPARE(BWDataError::server(404), BWDataError::server(404));
        // The status code is part of a server error's identity.
        QVERIFY(!(BWDataError::server(404) == BWDataError::server(500)));
        QVERIFY(!(BWDataError::signedOut() == BWDataError::offline()));
        QCOMPARE(BWDataError::decoding(), BWDataError::decoding());
    }
};

QTEST_GUILESS_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
