// The fake-service program: announces its address and a token pair, serves
// the fixture, and ends cleanly on SIGTERM.

#include "FakeHttp.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A started program: its port and the token pair it printed.
struct Started {
    // 0 means the start failed, so tests check it before using the tokens.
    quint16 port = 0;
    QString access;
    QString refresh;
};

// Starts the program and reads its first two lines; the port is 0 when it
// did not say where it listens.
Started startProgram(QProcess& program, const QStringList& arguments)
{
    program.start(QStringLiteral(FAKE_SERVICE_PROGRAM), arguments);
    QByteArray output;
    // Output may arrive in pieces, even mid-line, so it is gathered until two line ends are in.
    // The loop also ends when the program exits or says nothing for 10 seconds.
    while (output.count('\n') < 2 && program.waitForReadyRead(10000))
        output += program.readAllStandardOutput();
    const QList<QByteArray> lines = output.split('\n');
    // Splitting gives one piece more than there are line ends, so fewer than two pieces means that
    // not even the address line was complete.
    if (lines.size() < 2)
        return {};
    const QRegularExpressionMatch tokens =
        QRegularExpression(QStringLiteral("access_token=(\\S+) refresh_token=(\\S+)"))
            .match(QString::fromLatin1(lines.at(1)));
    // 13 is the length of "listening on ", which leaves the URL. port(0) gives 0 when the URL has
    // no port, and tokens that did not match come out empty.
    return {static_cast<quint16>(QUrl(QString::fromLatin1(lines.at(0).mid(13))).port(0)), tokens.captured(1),
            tokens.captured(2)};
}

QByteArray refreshBody(const QString& token)
{
    // The token goes in unescaped, so it must hold no quote or backslash.
    return QByteArray("{\"refresh_token\":\"") + token.toLatin1() + "\"}";
}

} // namespace

// Runs the real program as a child process, since signals, exit codes and printed lines are what
// is tested. Each test starts its own and shares no state with the others, so they can run in any
// order. Most read the port and tokens through startProgram(); those that check the printed lines
// themselves or expect a failure start the program directly.
class TestFakeServiceProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void servesTheFixtureUntilTerminated()
    {
        QProcess program;
        // Asks for port 0 and then takes the real port from the printed address, which must not be
        // 0.
        program.start(QStringLiteral(FAKE_SERVICE_PROGRAM),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixture"),
                       QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json"), QStringLiteral("--access-lifetime"),
                       QStringLiteral("120")});
        QVERIFY(program.waitForStarted());

        QByteArray output;
        while (output.count('\n') < 2 && program.waitForReadyRead(10000))
            output += program.readAllStandardOutput();
        const QList<QByteArray> lines = output.split('\n');
        QVERIFY2(lines.size() >= 2, output.constData());

        // Stricter than startProgram(): the pattern is anchored at both ends, so anything extra on
        // the address line fails the test.
        const QRegularExpressionMatch address =
            QRegularExpression(QStringLiteral(R"(^listening on http://127\.0\.0\.1:(\d+)$)"))
                .match(QString::fromLatin1(lines.at(0)));
        QVERIFY2(address.hasMatch(), lines.at(0).constData());
        const quint16 port = address.captured(1).toUShort();
        QVERIFY(port != 0);

        const QRegularExpressionMatch tokens =
            QRegularExpression(QStringLiteral(R"(access_token=(\S+) refresh_token=(\S+))"))
                .match(QString::fromLatin1(lines.at(1)));
        QVERIFY2(tokens.hasMatch(), lines.at(1).constData());

        FakeHttp http(port);
        // Shows that the printed access token is accepted and that the fixture's user is the one
        // served.
        const HttpReply profile = http.get("/api/profile", tokens.captured(1));
        QCOMPARE(profile.status, 200);
        QCOMPARE(profile.json().value(QStringLiteral("full_name")).toString(), QStringLiteral("Jonas Albrecht"));
        // The second printed token has to work as well, in exchange for a new pair.
        const HttpReply renewed = http.send("POST", "/api/auth/refresh", QString(),
                                            R"({"refresh_token":")" + tokens.captured(2).toLatin1() + R"("})");
        QCOMPARE(renewed.status, 200);

        // terminate() sends SIGTERM. A program that does not handle it dies of the signal, which
        // would be CrashExit rather than NormalExit with code 0.
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void stopsAndResumesAnsweringOnSignals()
    {
        QProcess program;
        program.start(QStringLiteral(FAKE_SERVICE_PROGRAM),
                      {QStringLiteral("--fixture"), QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json"),
                       QStringLiteral("--auto-sign-in")});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        // Three lines here: this test also needs the foreign origin's address, which comes third.
        while (output.count('\n') < 3 && program.waitForReadyRead(10000))
            output += program.readAllStandardOutput();
        const QList<QByteArray> lines = output.split('\n');
        QVERIFY2(lines.size() >= 3, output.constData());
        const quint16 port = QUrl(QString::fromLatin1(lines.at(0).mid(13))).port();
        const QRegularExpressionMatch foreign =
            QRegularExpression(QStringLiteral(R"(^foreign origin on http://localhost:(\d+)$)"))
                .match(QString::fromLatin1(lines.at(2)));
        QVERIFY2(foreign.hasMatch(), lines.at(2).constData());
        // The command line option has to reach the page through the served configuration.
        QVERIFY(FakeHttp(port).get("/fake/config.js").body.contains("\"autoSignIn\":true"));

        ::kill(static_cast<pid_t>(program.processId()), SIGUSR1);
        // The signal is handled some time after kill() returns, so the comparison is retried. Each
        // try makes a new client and thus a new connection; the error has to be a failed
        // connection, not a read that timed out.
        QTRY_COMPARE(FakeHttp(port).get("/").error, httplib::Error::Connection);
        // Only the main address stops answering; the foreign origin, on its own port, goes on.
        QCOMPARE(FakeHttp(foreign.captured(1).toUShort()).get("/frame").status, 200);
        ::kill(static_cast<pid_t>(program.processId()), SIGUSR2);
        // After SIGUSR2 the same port has to answer again, without a restart.
        QTRY_COMPARE(FakeHttp(port).get("/").status, 200);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
    }

    // A client that restarts along with the fake (as scripts/run does) keeps
    // its session: what was handed out or renewed stays good, what was spent
    // stays spent.
    void keepsItsSessionsAcrossARestartWithATokenFile()
    {
        QTemporaryDir dir;
        const QString tokenFile = dir.filePath(QStringLiteral("tokens.json"));
        // The fixture pair comes first, so that the last start can take just those two arguments.
        const QStringList arguments{QStringLiteral("--fixture"),
                                    QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json"),
                                    QStringLiteral("--tokens"), tokenFile};
        QProcess first;
        const Started started = startProgram(first, arguments);
        QVERIFY(started.port != 0);
        const QString firstAccess = started.access;
        const QString spentRefresh = started.refresh;
        // Renewing spends the first refresh token, leaving one spent and one fresh for the second
        // program to tell apart.
        const HttpReply renewed =
            FakeHttp(started.port).send("POST", "/api/auth/refresh", QString(), refreshBody(spentRefresh));
        QCOMPARE(renewed.status, 200);
        const QString access = renewed.json().value(QStringLiteral("access_token")).toString();
        const QString refresh = renewed.json().value(QStringLiteral("refresh_token")).toString();
        first.terminate();
        // The exit is awaited so that the file is checked and handed on in its final state.
        QVERIFY(first.waitForFinished(10000));
        // Masks out all but the read bits of group and others; nothing may be left, as the file
        // holds tokens.
        QCOMPARE(QFile::permissions(tokenFile) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        QProcess second;
        const quint16 port = startProgram(second, arguments).port;
        QVERIFY(port != 0);
        FakeHttp http(port);
        // Renewing did not end the first access token: both it and the newer one are good after
        // the restart.
        QCOMPARE(http.get("/api/profile", firstAccess).status, 200);
        QCOMPARE(http.get("/api/profile", access).status, 200);
        // The spent token is refused although the restarted program never saw it used; that
        // knowledge can only come from the file.
        QCOMPARE(http.send("POST", "/api/auth/refresh", QString(), refreshBody(spentRefresh)).status, 401);
        QCOMPARE(http.send("POST", "/api/auth/refresh", QString(), refreshBody(refresh)).status, 200);
        second.terminate();
        QVERIFY(second.waitForFinished(10000));

        // Without the file, a new start knows none of them.
        QProcess third;
        // mid(0, 2) keeps `--fixture` and its path and drops `--tokens` with the file.
        const quint16 thirdPort = startProgram(third, arguments.mid(0, 2)).port;
        QVERIFY(thirdPort != 0);
        QCOMPARE(FakeHttp(thirdPort).get("/api/profile", access).status, 401);
        third.terminate();
        QVERIFY(third.waitForFinished(10000));
    }

    // The shipped fixture is served on the day the program runs, at the
    // times written; --now pins the clock and the day with it.
    void servesTheFixtureOnTheCurrentDayUnlessTheClockIsPinned_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QDateTime>("now");
        // The first row passes no option and expects today; the second expects the very moment it
        // hands to the program.
        QTest::newRow("real time") << QStringList() << QDateTime::currentDateTime();
        QTest::newRow("pinned") << QStringList{QStringLiteral("--now"), QStringLiteral("2026-12-16T10:00:00+01:00")}
                                << QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00+01:00"), Qt::ISODate);
    }
    void servesTheFixtureOnTheCurrentDayUnlessTheClockIsPinned()
    {
        QFETCH(QStringList, extra);
        QFETCH(QDateTime, now);
        QProcess program;
        const Started started = startProgram(
            program,
            QStringList{QStringLiteral("--fixture"), QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json")} + extra);
        QVERIFY(started.port != 0);
        const QString token = started.access;
        FakeHttp http(started.port);

        // The day is taken in local time, like the calendar range below, and then asked for as a
        // plain date such as 2026-12-16.
        const QDate date = now.toLocalTime().date();
        const QByteArray day = date.toString(Qt::ISODate).toLatin1();
        const HttpReply dashboard = http.get("/api/tasks/dashboard?date=" + day, token);
        QCOMPARE(dashboard.status, 200);
        // These counts are those of the fixture for its own day. Changing its tasks means changing
        // them here.
        QCOMPARE(dashboard.json().value(QStringLiteral("today")).toArray().size(), 8);
        QCOMPARE(dashboard.json().value(QStringLiteral("overdue")).toArray().size(), 3);

        // From local midnight to the next, sent as UTC. At +01:00, 16 December runs from
        // 2026-12-15T23:00:00Z to 2026-12-16T23:00:00Z. The Z form also keeps a plus sign out of
        // the query, which FakeHttp would send unencoded and a server may read as a space.
        const QDateTime midnight = date.startOfDay();
        const QByteArray from = midnight.toUTC().toString(Qt::ISODate).toLatin1();
        const QByteArray to = midnight.addDays(1).toUTC().toString(Qt::ISODate).toLatin1();
        const HttpReply events = http.get("/api/calendar/events/range?start=" + from + "&end=" + to, token);
        QCOMPARE(events.status, 200);
        QStringList starts;
        for (const QJsonValue& event : events.json().value(QStringLiteral("events")).toArray())
            starts.append(event.toObject().value(QStringLiteral("start_time")).toString());
        // One known event is enough to show that the fixture's times were moved to this day; on
        // failure the whole answer is printed.
        QVERIFY2(starts.contains(QString::fromLatin1(day) + QStringLiteral("T11:00:00+01:00")),
                 events.body.constData());

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    // The demo user's voice preference starts a recording only where there
    // is a microphone: without one the panel opens in voice mode, idle.
    void withoutAMicrophoneThePreferencesStartNoRecording_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("autoStart");
        // The same fixture serves both rows, so the option alone has to make the difference.
        QTest::newRow("as written") << QStringList() << true;
        QTest::newRow("no microphone") << QStringList{QStringLiteral("--no-microphone")} << false;
    }
    void withoutAMicrophoneThePreferencesStartNoRecording()
    {
        QFETCH(QStringList, extra);
        QFETCH(bool, autoStart);
        QProcess program;
        const Started started = startProgram(
            program,
            QStringList{QStringLiteral("--fixture"), QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json")} + extra);
        QVERIFY(started.port != 0);
        const QJsonObject preferences = FakeHttp(started.port).get("/api/preferences", started.access).json();
        // Compared as a JSON value, not through toBool(), which would turn a missing preference
        // into false and let the second row pass without it.
        QCOMPARE(preferences.value(QStringLiteral("quick_capture_audio_auto_start")), QJsonValue(autoStart));
        // The mode stays "audio" in both rows: the option affects the start of a recording, not
        // the panel's mode.
        QCOMPARE(preferences.value(QStringLiteral("quick_capture_default_mode")).toString(), QStringLiteral("audio"));
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    void refusesABadFixture()
    {
        QProcess program;
        program.start(QStringLiteral(FAKE_SERVICE_PROGRAM),
                      {QStringLiteral("--fixture"), QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/no-such-file.json")});
        // The program has to give up by itself; one that went on serving without its fixture would
        // run into this timeout.
        QVERIFY(program.waitForFinished(10000));
        QVERIFY(program.exitCode() != 0);
        // The message must name the file, so that a mistyped path can be found from the output.
        QVERIFY(program.readAllStandardError().contains("no-such-file.json"));
    }
};

// No windows are used, so a core application is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestFakeServiceProgram)
#include "tst_fakeservice_program.moc"
