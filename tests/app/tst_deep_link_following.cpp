#include "Brindlewick/app/AppCoordinator.h"

#include <QTest>

// The coordinator following links, with its controllers replaced by fakes
// that write what they were asked into one log.
namespace {

using Log = std::shared_ptr<QStringList>;

class FakeWindow : public MainWindowing {
public:
    explicit FakeWindow(Log log)
        : m_log(std::move(log))
    {
    }
    void show() override { m_log->append(QStringLiteral("show")); }
    void navigate(const QString& path) override { m_log->append(QStringLiteral("navigate ") + path); }
    bool isWindowVisible() const override { return true; }
    BWWebView* webView() const override { return nullptr; }
    Log m_log;
};

class FakeCapture : public CapturePanelControlling {
public:
    explicit FakeCapture(Log log)
        : m_log(std::move(log))
    {
    }
    void toggle() override { }
    void hide() override { }
    void prewarm() override { }
    void show(const std::optional<QString>& mode) override
    {
        m_log->append(QStringLiteral("capture ") + mode.value_or(QStringLiteral("-")));
    }
    Log m_log;
};

class FakeAuth : public AuthServicing {
public:
    explicit FakeAuth(Log log)
        : m_log(std::move(log))
    {
    }
    void openAuthUrl(const QUrl&, BWWebView*) override { }
    bool interceptNavigation(const QUrl&, BWWebView*) override { return false; }
    bool acceptCallback(const QString& link, const std::optional<QString>& provider) override
    {
        m_log->append(QStringLiteral("callback ") + link + QLatin1Char(' ') + provider.value_or(QStringLiteral("-")));
        return true;
    }
    Log m_log;
};

} // namespace

class TestDeepLinkFollowing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linksOpenWhatTheyName_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("done");
        QTest::newRow("root") << "brindlewick://" << QStringList{"show", "activate"};
        QTest::newRow("inbox") << "brindlewick://inbox" << QStringList{"show", "navigate /inbox", "activate"};
        QTest::newRow("settings page") << "brindlewick://settings/account"
                                       << QStringList{"show", "navigate /settings/account", "activate"};
        QTest::newRow("capture") << "brindlewick://capture/new?mode=Link" << QStringList{"capture link"};
        QTest::newRow("sign-in callback")
            << "brindlewick://auth/callback?code=1"
            << QStringList{"show", "activate", "callback brindlewick://auth/callback?code=1 -"};
        QTest::newRow("integration callback")
            << "brindlewick://auth/zoom?status=success"
            << QStringList{"show", "activate", "callback brindlewick://auth/zoom?status=success zoom"};
        QTest::newRow("segments as written") << "brindlewick://Nav/%7eAda/Notes?x=%41"
                                             << QStringList{"show", "navigate /%7eAda/Notes?x=%41", "activate"};
        QTest::newRow("rejected segment") << "brindlewick://nav/a%0Ab" << QStringList{};
        QTest::newRow("other scheme") << "https://example.org/" << QStringList{};
    }
    void linksOpenWhatTheyName()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, done);
        const Log log = std::make_shared<QStringList>();
        AppCoordinator::Wiring wiring;
        wiring.makeMainWindow = [log] { return std::make_unique<FakeWindow>(log); };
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
