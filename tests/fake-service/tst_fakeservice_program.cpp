// The fake-service program: announces its address and a token pair, serves
// the fixture, and ends cleanly on SIGTERM.

#include "FakeHttp.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

class TestFakeServiceProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void servesTheFixtureUntilTerminated()
    {
        QProcess program;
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
        const HttpReply profile = http.get("/api/profile", tokens.captured(1));
        QCOMPARE(profile.status, 200);
        QCOMPARE(profile.json().value(QStringLiteral("full_name")).toString(), QStringLiteral("Jonas Albrecht"));
        const HttpReply renewed = http.send("POST", "/api/auth/refresh", QString(),
                                            R"({"refresh_token":")" + tokens.captured(2).toLatin1() + R"("})");
        QCOMPARE(renewed.status, 200);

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
        while (output.count('\n') < 3 && program.waitForReadyRead(10000))
            output += program.readAllStandardOutput();
        const QList<QByteArray> lines = output.split('\n');
        QVERIFY2(lines.size() >= 3, output.constData());
        const quint16 port = QUrl(QString::fromLatin1(lines.at(0).mid(13))).port();
        const QRegularExpressionMatch foreign =
            QRegularExpression(QStringLiteral(R"(^foreign origin on http://localhost:(\d+)$)"))
                .match(QString::fromLatin1(lines.at(2)));
        QVERIFY2(foreign.hasMatch(), lines.at(2).constData());
        QVERIFY(FakeHttp(port).get("/fake/config.js").body.contains("\"autoSignIn\":true"));

        ::kill(static_cast<pid_t>(program.processId()), SIGUSR1);
        QTRY_COMPARE(FakeHttp(port).get("/").error, httplib::Error::Connection);
        QCOMPARE(FakeHttp(foreign.captured(1).toUShort()).get("/frame").status, 200);
        ::kill(static_cast<pid_t>(program.processId()), SIGUSR2);
        QTRY_COMPARE(FakeHttp(port).get("/").status, 200);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
    }

    void refusesABadFixture()
    {
        QProcess program;
        program.start(QStringLiteral(FAKE_SERVICE_PROGRAM),
                      {QStringLiteral("--fixture"), QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/no-such-file.json")});
        QVERIFY(program.waitForFinished(10000));
        QVERIFY(program.exitCode() != 0);
        QVERIFY(program.readAllStandardError().contains("no-such-file.json"));
    }
};

QTEST_GUILESS_MAIN(TestFakeServiceProgram)
#include "tst_fakeservice_program.moc"
