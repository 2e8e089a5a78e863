#include "Brindlewick/shell/web/WebDialogs.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "shell/EngineFixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineProfile>

#include <csignal>

namespace {

class FakeDialogs : public WebDialogs {
public:
    QStringList chooseFiles(QWidget*, FileMode mode) override
    {
        asked.append(QStringLiteral("files %1").arg(int(mode)));
        return {};
    }
    void alert(QWidget*, const QString& message) override { asked.append(QStringLiteral("alert ") + message); }
    bool confirm(QWidget*, const QString& message) override
    {
        asked.append(QStringLiteral("confirm ") + message);
        return answer;
    }
    QStringList asked;
    bool answer = false;
};

} // namespace

// The navigation, window, download, media and dialog policy in the real
// engine. The URL opener is ours, so nothing leaves the test.
class TestPolicyEngine : public QObject {
    Q_OBJECT
    // Whatever the engine itself would hand to the desktop lands here.
    QStringList m_desktop;
    EngineFixture m_fixture;
    std::unique_ptr<BWWebView> m_view;
    std::shared_ptr<FakeDialogs> m_dialogs = std::make_shared<FakeDialogs>();
    QStringList m_opened;
    QStringList m_deepLinks;

    QVariant evaluate(const QString& script) { return EngineFixture::evaluate(m_view.get(), script); }
    QString path() const { return m_view->url().path(); }

    void click(const QString& id) { evaluate(QStringLiteral("document.getElementById('%1').click()").arg(id)); }

    bool backHome()
    {
        if (m_view->url() == QUrl(m_fixture.appOrigin() + QStringLiteral("/")) && !m_view->isLoading())
            return true;
        QSignalSpy finished(m_view.get(), &QWebEngineView::loadFinished);
        m_view->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/")));
        return finished.wait(20000);
    }

public Q_SLOTS:
    void openedByDesktop(const QUrl& url) { m_desktop.append(url.toString()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        WebDialogs::setCurrent(m_dialogs);
        WebPolicy::urlOpener() = [this](const QUrl& url) { m_opened.append(url.toString()); };
        WebPolicy::deepLinkHandler() = [this](const QUrl& url) { m_deepLinks.append(url.toString()); };
        for (const QString scheme : {"tel", "mailto", "brindlewick", "ftp", "file", "https", "http"})
            QDesktopServices::setUrlHandler(scheme, this, "openedByDesktop");
        m_view = EngineFixture::loadedView();
        QVERIFY(m_view);
    }

    void init()
    {
        QVERIFY(backHome());
        m_opened.clear();
        m_deepLinks.clear();
        m_dialogs->asked.clear();
        m_desktop.clear();
    }

    void cleanup()
    {
        // Every link leaves through the policy, never around it.
        QCOMPARE(m_desktop, QStringList{});
    }

    void cleanupTestCase()
    {
        m_view.reset();
        WebDialogs::setCurrent(nullptr);
    }

    void links_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("deepLinks");
        QTest::newRow("external https") << "https-link" << QStringList{"https://example.com/outside"} << QStringList{};
        QTest::newRow("external in a new window")
            << "blank-link" << QStringList{"https://example.org/blank"} << QStringList{};
        QTest::newRow("mailto") << "mailto-link" << QStringList{"mailto:someone@example.com"} << QStringList{};
        QTest::newRow("tel") << "tel-link" << QStringList{} << QStringList{};
        QTest::newRow("ftp") << "ftp-link" << QStringList{} << QStringList{};
        QTest::newRow("own scheme") << "own-link" << QStringList{} << QStringList{"brindlewick://open/inbox"};
    }
    void links()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, deepLinks);
        evaluate(QStringLiteral("window.__stay = true"));
        click(id);
        // A link that goes nowhere leaves nothing to wait for: the same-page
        // link after it marks that the first was decided.
        click(QStringLiteral("https-link"));
        QStringList expectedOpened = opened;
        expectedOpened.append(QStringLiteral("https://example.com/outside"));
        if (id == QLatin1String("https-link"))
            expectedOpened = QStringList{opened.first(), opened.first()};
        QTRY_COMPARE_WITH_TIMEOUT(m_opened, expectedOpened, 10000);
        QCOMPARE(m_deepLinks, deepLinks);
        QCOMPARE(path(), QStringLiteral("/"));
        QCOMPARE(evaluate(QStringLiteral("window.__stay")).toBool(), true);
    }

    void appLinksStayInTheView_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("path");
        QTest::newRow("link") << "document.getElementById('app-link').click()"
                              << "/tasks";
        QTest::newRow("link to a new window") << "document.getElementById('app-blank-link').click()"
                                              << "/chat";
        QTest::newRow("window.open") << "window.open('/inbox') === null"
                                     << "/inbox";
    }
    void appLinksStayInTheView()
    {
        QFETCH(QString, script);
        QFETCH(QString, path);
        QSignalSpy finished(m_view.get(), &QWebEngineView::loadFinished);
        evaluate(script);
        QVERIFY(finished.wait(20000));
        QCOMPARE(this->path(), path);
        QCOMPARE(m_opened, QStringList{});
    }

    void windowOpenOfOtherPlaces()
    {
        evaluate(QStringLiteral("window.open('https://example.net/x')"));
        evaluate(QStringLiteral("window.open('file:///etc/passwd')"));
        evaluate(QStringLiteral("window.open('https://example.net/y')"));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened, (QStringList{"https://example.net/x", "https://example.net/y"}), 10000);
        QCOMPARE(path(), QStringLiteral("/"));
    }

    void aForeignFrameCannotFollowOurScheme()
    {
        evaluate(QStringLiteral("window.__frames = []; __addFrame('own')"));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("JSON.stringify(window.__frames)")).toString(),
                                  QStringLiteral("[{\"frame\":\"own\",\"result\":\"navigating\"}]"), 15000);
        click(QStringLiteral("own-link"));
        QTRY_COMPARE_WITH_TIMEOUT(m_deepLinks, QStringList{"brindlewick://open/inbox"}, 10000);
        QCOMPARE(path(), QStringLiteral("/"));
    }

    void mediaIsGrantedToTheAppOnly()
    {
        evaluate(QStringLiteral("__media()"));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("window.__mediaResult")).toString(),
                                  QStringLiteral("granted"), 15000);
        evaluate(QStringLiteral("window.__frames = []; __addFrame('media')"));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("JSON.stringify(window.__frames)")).toString(),
                                  QStringLiteral("[{\"frame\":\"media\",\"result\":\"NotAllowedError\"}]"), 15000);
    }

    void downloadsGoToTheDownloadsFolderWithoutClobbering()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(!folder.isEmpty());
        QDir(folder).removeRecursively();
        QSignalSpy downloads(m_view->page()->profile(), &QWebEngineProfile::downloadRequested);
        click(QStringLiteral("zip-link"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(folder).filePath("report.zip")).size() > 0, 15000);
        click(QStringLiteral("zip-link"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(folder).filePath("report 1.zip")).size() > 0, 15000);
        QCOMPARE(downloads.size(), 2);
        QCOMPARE(path(), QStringLiteral("/"));
        QCOMPARE(m_opened, QStringList{});
    }

    void downloadsStartedTogetherNeverShareAName()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(folder).removeRecursively();
        constexpr int count = 7;
        // Links that download at once, without navigating: none waits for another.
        evaluate(QStringLiteral("for (let i = 0; i < %1; ++i) {"
                                "  const a = document.createElement('a');"
                                "  a.href = '/download.zip?' + i; a.download = ''; a.click(); }")
                     .arg(count));
        QStringList expected{QStringLiteral("report.zip")};
        for (int n = 1; n < count; ++n)
            expected.append(QStringLiteral("report %1.zip").arg(n));
        expected.sort();
        const auto complete = [&] {
            const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
            QStringList names;
            for (const QFileInfo& file : files) {
                if (file.size() > 0)
                    names.append(file.fileName());
            }
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(complete(), expected, 20000);
    }

    void pageDialogs()
    {
        m_dialogs->answer = false;
        QCOMPARE(evaluate(QStringLiteral("confirm('Delete it?')")).toBool(), false);
        m_dialogs->answer = true;
        QCOMPARE(evaluate(QStringLiteral("confirm('Really?')")).toBool(), true);
        evaluate(QStringLiteral("alert('Saved')"));
        QCOMPARE(evaluate(QStringLiteral("prompt('Name?', 'x')")), QVariant());
        QCOMPARE(m_dialogs->asked, (QStringList{"confirm Delete it?", "confirm Really?", "alert Saved"}));
    }

    void aLoadThatNeverAnswersTimesOut()
    {
        std::optional<WebLoadError> failure;
        m_view->policy()->onDidFail = [&](const WebLoadError& error) { failure = error; };
        m_view->setLoadTimeout(std::chrono::milliseconds(500));
        m_view->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/never")));
        QTRY_VERIFY_WITH_TIMEOUT(failure.has_value(), 10000);
        m_view->setLoadTimeout(BWWebView::DefaultLoadTimeout);
        m_view->policy()->onDidFail = nullptr;
        QVERIFY(failure->domain == WebLoadError::Domain::LoadTimeout);
        QVERIFY(!WebPolicy::isIgnoredLoadError(*failure));
    }

    void aCrashedPageIsReloaded()
    {
        evaluate(QStringLiteral("window.__before = true"));
        const qint64 pid = m_view->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy finished(m_view.get(), &QWebEngineView::loadFinished);
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(finished.wait(20000));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("typeof window.__before")).toString(),
                                  QStringLiteral("undefined"), 10000);
        QCOMPARE(path(), QStringLiteral("/"));
    }
};

QTEST_MAIN(TestPolicyEngine)
#include "tst_policy_engine.moc"
