/*
 * Drives an UpdaterController against a local HTTP server that serves signed, forged, stalled or
 * oversized feeds, and checks what would reach the user. Each controller gets a callback that
 * turns its results into short strings in m_told, so a test can compare the whole history of
 * notices. The server and that list are renewed before each test, while one signer lasts for the
 * whole run and supplies the public key the controllers are given. Checks are asynchronous, so a
 * test sets its route first, starts the check and then polls for the result. Two tests look at the
 * message boxes directly, without a check.
 */
#include "Brindlewick/shell/update/UpdateAlerts.h"
#include "Brindlewick/shell/update/UpdaterController.h"
#include "platform/InfoDictionary.h"
#include "shell/update/TestSigner.h"
#include "support/EventSettling.h"
#include "support/RawHttpServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

namespace {

namespace K = platform::InfoKey;

// What reached the user, one line per check.
QString describe(const UpdateCheckResult& result)
{
    // A newerVersion result must carry a release, because it is dereferenced here without a test.
    // The other outcomes never touch it.
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::newerVersion:
        return QStringLiteral("newer ") + result.release->version + QLatin1Char(' ') + result.release->url.toString();
    case UpdateCheckResult::Outcome::upToDate:
        return QStringLiteral("up to date");
    case UpdateCheckResult::Outcome::failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace

class TestUpdaterController : public QObject {
    Q_OBJECT
    TestSigner m_signer;
    // Held by pointer so that a test can destroy the server in mid-reply, and so that request
    // counts start again from zero with each new one.
    std::unique_ptr<RawHttpServer> m_server;
    QStringList m_told;

    // Valid only while m_server exists, so it must not be called after a test has reset the
    // server.
    QString feedURL() const { return m_server->apiUrl() + QStringLiteral("/feed"); }

    // The info dictionary carries m_signer's public key, so feeds from another signer fail. With
    // the default running version 1.2.0, a feed for 1.3.0 is newer and one for 1.1.9 is not.
    std::unique_ptr<UpdaterController> controllerFor(const QString& feed, const QString& running = "1.2.0")
    {
        const QVariantMap info{{K::updatePublicKey, m_signer.publicKey()}, {K::updateFeedURL, feed}};
        return std::make_unique<UpdaterController>(
            info, running, [this](const UpdateCheckResult& result) { m_told.append(describe(result)); });
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so rows cannot
    // see each other's notices or requests.
    void init()
    {
        m_told.clear();
        m_server = std::make_unique<RawHttpServer>();
        QVERIFY(m_server->start());
    }

    void setUpBuildStartsItsUpdater()
    {
        const auto controller = controllerFor(feedURL());
        QVERIFY(controller->controller());
        QVERIFY(controller->controller()->isStarted());
        // The first background check waits a minute: nothing was fetched yet.
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(controller->canCheckForUpdates());
    }

    // Missing, blank and wrongly typed values all count as empty. The number row matters because a
    // plain conversion would turn 5 into the usable-looking text "5".
    void notSetUpBuildLogsOnceAndHasNoUpdater_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::newRow("both missing") << QVariantMap{};
        QTest::newRow("feed blank") << QVariantMap{{K::updatePublicKey, "key"}, {K::updateFeedURL, " \n"}};
        QTest::newRow("key a number") << QVariantMap{{K::updatePublicKey, 5}, {K::updateFeedURL, "https://x.example/"}};
    }
    void notSetUpBuildLogsOnceAndHasNoUpdater()
    {
        QFETCH(QVariantMap, info);
        // Has to be registered before the constructor runs, since the message is logged there. The
        // test fails if it never arrives.
        QTest::ignoreMessage(
            QtInfoMsg, "Updates are disabled: SUPublicEDKey or SUFeedURL is empty in the information dictionary.");
        // Built directly because controllerFor() always fills in a key and a feed.
        const UpdaterController controller(
            info, QStringLiteral("1.0"), [this](const UpdateCheckResult& result) { m_told.append(describe(result)); });
        QVERIFY(!controller.controller());
        QVERIFY2(controller.canCheckForUpdates(), "the user can always reach the explanation");
    }

    void notConfiguredAlertSaysWhereToDownload()
    {
        platform::InfoDictionary::setMainForTesting({{K::makerDomain, QStringLiteral("brindlewick.example")}});
        const std::unique_ptr<QMessageBox> alert = UpdaterController::notConfiguredAlert();
        // The alert took the domain when it was built, so the override can go now. Doing it before
        // the comparisons matters, as a failed QCOMPARE returns at once and would leave the
        // override to later tests.
        platform::InfoDictionary::resetForTesting();
        QCOMPARE(alert->text(), QStringLiteral("Updates aren't set up for this build."));
        QCOMPARE(alert->informativeText(), QStringLiteral("Download the latest version from brindlewick.example."));
        QCOMPARE(alert->icon(), QMessageBox::Information);
        QCOMPARE(alert->buttons().size(), 1);
        QCOMPARE(alert->buttons().first()->text(), QStringLiteral("OK"));
    }

    void userCheckTellsWhatTheFeedSays_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("told");
        QTest::newRow("good signature, newer")
            << m_signer.feed(TestSigner::release("1.3.0")) << "newer 1.3.0 https://brindlewick.example/download";
        QTest::newRow("good signature, same") << m_signer.feed(TestSigner::release("1.2")) << "up to date";
        QTest::newRow("good signature, older") << m_signer.feed(TestSigner::release("1.1.9")) << "up to date";
        // Has a key of its own. Version 9.0.0 would be newer than 1.2.0, so "failed" shows that
        // the signature decides before the version does.
        TestSigner stranger;
        QTest::newRow("signed by a stranger") << stranger.feed(TestSigner::release("9.0.0")) << "failed";
        QByteArray forged = m_signer.feed(TestSigner::release("1.3.0"));
        // Changes the version after signing, so the signature no longer covers the text that is
        // served.
        forged.replace("1.3.0", "9.9.9");
        QTest::newRow("payload forged") << forged << "failed";
        QTest::newRow("unsigned") << TestSigner::release("9.0.0") << "failed";
        // The signature is good here, but the signed content is no release, which must also end as
        // a failure.
        QTest::newRow("signed nonsense") << m_signer.feed("<html>") << "failed";
    }
    void userCheckTellsWhatTheFeedSays()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QString, told);
        m_server->route("/feed", {RawHttpServer::Reply::Kind::complete, feed});
        const auto controller = controllerFor(feedURL());
        controller->checkForUpdates();
        QTRY_COMPARE(m_told, QStringList{told});
        // One user check costs exactly one request.
        QCOMPARE(m_server->requestCount("/feed"), 1);
    }

    void backgroundChecksSpeakOnlyOfANewVersionOnce()
    {
        m_server->route("/feed", {RawHttpServer::Reply::Kind::complete, m_signer.feed(TestSigner::release("1.3.0"))});
        const auto controller = controllerFor(feedURL());
        // A repeated background check tells the user nothing, so the signal is the only sign that
        // it has ended.
        QSignalSpy finished(controller->controller(), &UpdateChecker::checkFinished);
        controller->controller()->checkInBackground();
        QTRY_COMPARE(finished.size(), 1);
        // Started only once the first has finished, because a check under way would absorb this
        // one.
        controller->controller()->checkInBackground();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(m_told, QStringList{"newer 1.3.0 https://brindlewick.example/download"});
        // The user asking is always answered.
        controller->checkForUpdates();
        QTRY_COMPARE(m_told.size(), 2);
    }

    void backgroundChecksKeepQuietWhenUpToDateOrFailing()
    {
        // Correctly signed but empty of release fields, so the check gets past the signature and
        // fails on the content.
        m_server->route("/feed", {RawHttpServer::Reply::Kind::complete, m_signer.feed("{}")});
        const auto controller = controllerFor(feedURL());
        QSignalSpy finished(controller->controller(), &UpdateChecker::checkFinished);
        QTest::ignoreMessage(QtWarningMsg, "Update check failed: \"the signed feed is not a release description\"");
        controller->controller()->checkInBackground();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_told, QStringList{});
    }

    void oneCheckAtATimeAndTheUserJoinsIt()
    {
        m_server->route("/feed", {RawHttpServer::Reply::Kind::stall, QByteArray()});
        const auto controller = controllerFor(feedURL());
        controller->controller()->checkInBackground();
        // Waits until the request has reached the server, so the check is surely in flight when
        // the user asks.
        QTRY_COMPARE(m_server->requestCount("/feed"), 1);
        QVERIFY(!controller->canCheckForUpdates());
        controller->checkForUpdates();
        // Gives a wrongly started second request the chance to show up before the count is
        // compared.
        settlePostedEvents();
        QCOMPARE(m_server->requestCount("/feed"), 1);
        // Ends the stalled reply: the one check fails and tells the user.
        m_server.reset();
        QTRY_COMPARE(m_told, QStringList{"failed"});
        QVERIFY(controller->canCheckForUpdates());
    }

    // Each address is turned down with the same "failed" notice a user gets for a bad feed. The
    // last row has no scheme, so it parses as a relative path without a host.
    void feedsOutsideHttpsAndThisMachineAreNotFetched_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::newRow("plain http elsewhere") << "http://updates.example/feed";
        QTest::newRow("file") << "file:///tmp/feed";
        QTest::newRow("no scheme") << "updates.example/feed";
    }
    void feedsOutsideHttpsAndThisMachineAreNotFetched()
    {
        QFETCH(QString, feed);
        const auto controller = controllerFor(feed);
        controller->checkForUpdates();
        QTRY_COMPARE(m_told, QStringList{"failed"});
    }

    // An announced length can be refused from the headers alone. A chunked reply names no length,
    // so the limit has to be applied to the bytes as they arrive.
    void oversizedFeedIsRefusedUnread_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("length announced") << false;
        QTest::newRow("chunked, no length") << true;
    }
    void oversizedFeedIsRefusedUnread()
    {
        QFETCH(bool, chunked);
        RawHttpServer::Reply reply;
        reply.kind = RawHttpServer::Reply::Kind::stream;
        // 256 MiB, or 268,435,456 bytes, long enough for the client to hang up well before the
        // end.
        reply.streamLength = qint64(256) * 1024 * 1024;
        reply.chunked = chunked;
        m_server->route("/feed", reply);
        const auto controller = controllerFor(feedURL());
        controller->checkForUpdates();
        QTRY_COMPARE(m_told, QStringList{"failed"});
        // The server notices the closed connection some time after the client has reported
        // failure, hence the polling.
        QTRY_VERIFY(m_server->streamAbandoned());
        QVERIFY(!m_server->streamFinished());
    }

    void newerVersionAlertOffersTheLink()
    {
        UpdateCheckResult result;
        result.outcome = UpdateCheckResult::Outcome::newerVersion;
        result.release = UpdateRelease{"1.3.0", QUrl("https://brindlewick.example/download"), "<b>Faster.</b>"};
        const std::unique_ptr<QMessageBox> alert = UpdateAlerts::forResult(result, QStringLiteral("1.2.0"));
        QCOMPARE(alert->text(), QStringLiteral("Brindlewick 1.3.0 is available."));
        QVERIFY(alert->informativeText().startsWith(QStringLiteral("You have version 1.2.0.")));
        QVERIFY(alert->informativeText().endsWith(QStringLiteral("<b>Faster.</b>")));
        // Release notes come from the feed, so their tags must appear as typed and not be rendered
        // as rich text.
        for (const QLabel* label : alert->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QStringList buttons;
        for (QAbstractButton* button : alert->buttons())
            buttons.append(button->text());
        // The order of message box buttons depends on the platform, so they are sorted before
        // comparing.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Later", "Open Download Page"}));
    }
};

// Message boxes are widgets and need the QApplication that this macro creates.
QTEST_MAIN(TestUpdaterController)
#include "tst_updater_controller.moc"
