/*
 * Each row gives one link to a new AppCoordinator and compares everything logged with the expected
 * list, order included. The factories in the wiring hand the same log to the window, capture and
 * auth fakes, and the activation callback appends to it too, so the order of calls across them
 * shows. A link that is not followed must leave the log empty.
 */
#include "Brindlewick/app/AppCoordinator.h"
#include "app/CoordinatorFakes.h"

#include <QTest>

// The coordinator following links, with its controllers replaced by fakes
// that write what they were asked into one log.
using namespace CoordinatorFakes;

class TestDeepLinkFollowing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linksOpenWhatTheyName_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("done");
        QTest::newRow("root") << "brindlewick://" << QStringList{"window.show", "activate"};
        QTest::newRow("inbox") << "brindlewick://inbox"
                               << QStringList{"window.show", "window.navigate /inbox", "activate"};
        QTest::newRow("settings page") << "brindlewick://settings/account"
                                       << QStringList{"window.show", "window.navigate /settings/account", "activate"};
        // Capture opens alone: the main window is neither shown nor activated, and the mode Link
        // arrives in lower case.
        QTest::newRow("capture") << "brindlewick://capture/new?mode=Link" << QStringList{"capture.show link"};
        QTest::newRow("sign-in callback")
            << "brindlewick://auth/callback?code=1"
            << QStringList{"window.show", "activate", "auth.callback brindlewick://auth/callback?code=1 -"};
        QTest::newRow("integration callback")
            << "brindlewick://auth/zoom?status=success"
            << QStringList{"window.show", "activate", "auth.callback brindlewick://auth/zoom?status=success zoom"};
        // Nav matches despite its capital and is dropped; the rest becomes the path, with %7e and
        // %41 left undecoded.
        QTest::newRow("segments as written")
            << "brindlewick://Nav/%7eAda/Notes?x=%41"
            << QStringList{"window.show", "window.navigate /%7eAda/Notes?x=%41", "activate"};
        // %0A is an encoded line feed. The whole link is refused, so not even the window is shown.
        QTest::newRow("rejected segment") << "brindlewick://nav/a%0Ab" << QStringList{};
        QTest::newRow("other scheme") << "https://example.org/" << QStringList{};
    }
    void linksOpenWhatTheyName()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, done);
        // Shared, because the lambdas holding it move into the coordinator while the test still
        // reads it at the end.
        const Log log = std::make_shared<QStringList>();
        AppCoordinator::Wiring wiring;
        wiring.makeMainWindow = [log] { return std::make_unique<FakeMainWindow>(log); };
        wiring.makeCapture = [log] { return std::make_unique<FakeCapture>(log); };
        wiring.makeAuth = [log] { return std::make_unique<FakeAuth>(log); };
        wiring.activateApplication = [log] { log->append(QStringLiteral("activate")); };
        AppCoordinator coordinator(std::move(wiring));
        coordinator.handleDeepLink(link);
        QCOMPARE(*log, done);
    }
};

QTEST_MAIN(TestDeepLinkFollowing)
#include "tst_deep_link_following.moc"
