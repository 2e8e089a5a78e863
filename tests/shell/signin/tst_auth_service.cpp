/*
 * Checks how a sign-in attempt starts, how it ends and what the web page hears of it.
 * openAuthUrl() starts an attempt and passes an address to the opener; acceptCallback() ends it,
 * takes the view to the address the link stands for and has the result delivered to the page
 * there. An attempt can also end by a time-out, a newer attempt or a refused request. received()
 * reads the results from a log inside the page, so the tests see both that an event arrived and
 * that none turns up on a later page.
 */
#include "Brindlewick/shell/signin/AuthService.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "shell/EngineFixture.h"

#include <QTest>

using namespace std::chrono_literals;

// Sign-in attempts against the real engine on the test pages: a fake browser
// records what it was asked to open, and callback links are handed in as the
// deep-link handler would.
class TestAuthService : public QObject {
    Q_OBJECT
    EngineFixture m_fixture;
    // Declared before the service that reaches it through a lambda, so it is also destroyed after
    // it.
    std::unique_ptr<BWWebView> m_view;
    std::unique_ptr<AuthService> m_auth;
    QList<QUrl> m_opened;
    // The opener's answer: false plays a browser that could not be started.
    bool m_browserOpens = true;

    QVariant evaluate(const QString& script) { return EngineFixture::evaluate(m_view.get(), script); }

    // The sign-in callbacks the page received, as "status provider url".
    QStringList received()
    {
        QStringList out;
        // Log entries are pairs of a kind and its data. One with status "cancelled", provider
        // "slack" and no url comes out as "cancelled slack -", the dash standing for a missing
        // field.
        const QVariantList log =
            evaluate(QStringLiteral("window.__log.filter(e => e[0] === 'auth').map(e => e[1])")).toList();
        for (const QVariant& entry : log) {
            const QVariantMap p = entry.toMap();
            out.append(QStringList{p.value(QStringLiteral("status"), QStringLiteral("-")).toString(),
                                   p.value(QStringLiteral("provider"), QStringLiteral("-")).toString(),
                                   p.value(QStringLiteral("url"), QStringLiteral("-")).toString()}
                           .join(QLatin1Char(' ')));
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_fixture.start()); }

    void init()
    {
        // A new view for each test, so no log entries or pending loads carry over.
        m_view = EngineFixture::loadedView();
        QVERIFY(m_view);
        // The view is looked up at the time of the call instead of being fixed here.
        m_auth = std::make_unique<AuthService>([this] { return m_view.get(); });
        m_opened.clear();
        m_browserOpens = true;
        m_auth->setURLOpener([this](const QUrl& url) {
            m_opened.append(url);
            return m_browserOpens;
        });
    }

    void cleanup()
    {
        // The service goes first, while the view it may still ask for exists.
        m_auth.reset();
        m_view.reset();
    }

    void callbackLandsAfterItsPageHasLoaded()
    {
        m_auth->openAuthUrl(QUrl(QStringLiteral("/api/auth/google")), m_view.get());
        // A relative address is completed with the app's origin, and gains the platform and the
        // link to come back to.
        QCOMPARE(m_opened,
                 QList<QUrl>{QUrl(
                     m_fixture.appOrigin()
                     + QStringLiteral("/api/auth/google?platform=macos&redirect_uri=brindlewick://auth/callback"))});
        QVERIFY(m_auth->isRunning());

        const QString link = QStringLiteral("brindlewick://auth/callback?code=abc");
        // Listening starts before the callback, because accepting it is what starts the load.
        QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
        // No provider is passed, so the "google" expected below has to come from the address that
        // began the attempt.
        QVERIFY(m_auth->acceptCallback(link, std::nullopt));
        // The attempt is over once the link is accepted, not when its page has loaded.
        QVERIFY(!m_auth->isRunning());
        QVERIFY(loaded.wait(20000));
        QCOMPARE(m_view->url(), QUrl(m_fixture.appOrigin() + QStringLiteral("/?code=abc")));
        // The page's log starts empty on each load, so an event sent before
        // the load finished would be lost here.
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringList{QStringLiteral("success google ") + link}, 10000);

        // Once only: the same code again changes nothing.
        QVERIFY(!m_auth->acceptCallback(link, std::nullopt));
    }

    void integrationCallbackNamesItsProvider()
    {
        m_auth->openAuthUrl(QUrl(QStringLiteral("https://slack.com/oauth/v2/authorize?x=1")), m_view.get());
        const QString link = QStringLiteral("brindlewick://settings/integrations/slack?status=error");
        QVERIFY(m_auth->acceptCallback(link, QStringLiteral("slack")));
        // Here the link's host is the first part of the path: "settings" and "/integrations/slack"
        // become "/settings/integrations/slack". The sign-in link of the previous test lands on
        // "/" instead.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_view->url(), QUrl(m_fixture.appOrigin() + QStringLiteral("/settings/integrations/slack?status=error")),
            20000);
        // A link that reports an error is still accepted and still ends the attempt; its
        // status=error is passed on to the page in place of "success".
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringList{QStringLiteral("error slack ") + link}, 10000);
    }

    void unsolicitedCallbackIsRefused()
    {
        // No openAuthUrl() came before, so the link belongs to no attempt: it is refused and the
        // page stays where it is.
        QVERIFY(!m_auth->acceptCallback(QStringLiteral("brindlewick://auth/callback?code=planted"), std::nullopt));
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_view->url(), QUrl(m_fixture.appOrigin() + QStringLiteral("/")));
    }

    void newerAttemptCancelsTheRunningOne()
    {
        m_auth->openAuthUrl(QUrl(QStringLiteral("https://slack.com/oauth/authorize")), m_view.get());
        m_auth->openAuthUrl(QUrl(QStringLiteral("https://zoom.us/oauth/authorize")), m_view.get());
        QCOMPARE(m_opened.size(), 2);
        QVERIFY(m_auth->isRunning());
        // Exactly one event, for the attempt that was replaced. The zoom one is still running and
        // has nothing to report, and the dash is there because no link came back.
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringList{QStringLiteral("cancelled slack -")}, 10000);
    }

    void attemptEndsCancelledAfterItsTimeOut()
    {
        // Set before the attempt starts, to replace a wait that would be too long for a test.
        m_auth->setAttemptTimeout(50ms);
        m_auth->openAuthUrl(QUrl(QStringLiteral("https://github.com/login/oauth/authorize")), m_view.get());
        QTRY_VERIFY(!m_auth->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringList{QStringLiteral("cancelled github -")}, 10000);
        // After the time-out a link is treated like an unsolicited one: refused, with the page
        // left alone.
        QVERIFY(!m_auth->acceptCallback(QStringLiteral("brindlewick://auth/callback?code=late"), std::nullopt));
        QCOMPARE(m_view->url(), QUrl(m_fixture.appOrigin() + QStringLiteral("/")));
    }

    void callbacksBeforeOneLoadArriveOnceAndNeverLater()
    {
        const QString first = QStringLiteral("brindlewick://auth/callback?code=first");
        const QString second = QStringLiteral("brindlewick://auth/callback?code=second");
        m_auth->openAuthUrl(QUrl(QStringLiteral("https://slack.com/oauth/authorize")), m_view.get());
        // The event loop has not run since, so this landing is still loading when the second
        // attempt begins. Its event has to be kept, not overwritten by the next.
        QVERIFY(m_auth->acceptCallback(first, std::nullopt));
        m_auth->openAuthUrl(QUrl(QStringLiteral("https://zoom.us/oauth/authorize")), m_view.get());
        QVERIFY(m_auth->acceptCallback(second, std::nullopt));
        // Both arrive, in the order in which they were accepted. The extra parentheses keep the
        // macro from splitting the list at its comma.
        QTRY_COMPARE_WITH_TIMEOUT(
            received(),
            (QStringList{QStringLiteral("success slack ") + first, QStringLiteral("success zoom ") + second}), 20000);

        // A later, unrelated load carries no old code.
        QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
        m_view->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/")));
        QVERIFY(loaded.wait(20000));
        // Delivered events must leave the queue; otherwise each new page would get them again.
        QCOMPARE(received(), QStringList{});
    }

    void aCallbackInTheFragmentLandsOnThePageShownAndNeverLater_data()
    {
        QTest::addColumn<QString>("shownBefore");
        QTest::newRow("the page without the fragment") << QString();
        QTest::newRow("the very address of the callback") << QStringLiteral("#access_token=abc");
    }
    void aCallbackInTheFragmentLandsOnThePageShownAndNeverLater()
    {
        QFETCH(QString, shownBefore);
        const QUrl landing(m_fixture.appOrigin() + QStringLiteral("/#access_token=abc"));
        if (!shownBefore.isEmpty()) {
            // Brings the page to the landing address in advance. In this row the callback does not
            // even change the address, so delivery cannot hang on such a change.
            evaluate(QStringLiteral("location.hash = '%1'").arg(shownBefore));
            QTRY_COMPARE(m_view->url(), landing);
        }
        // Lives in the document, so it disappears if the page is loaded again.
        evaluate(QStringLiteral("window.__marker = true"));
        m_auth->openAuthUrl(QUrl(QStringLiteral("/api/auth/google")), m_view.get());
        const QString link = QStringLiteral("brindlewick://auth/callback#access_token=abc");
        QVERIFY(m_auth->acceptCallback(link, std::nullopt));
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringList{QStringLiteral("success google ") + link}, 10000);
        QCOMPARE(m_view->url(), landing);
        QCOMPARE(evaluate(QStringLiteral("window.__marker")), QVariant(true)); // the same document

        QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
        // A real load of another page: an event still waiting for a load to finish would show up
        // here a second time.
        m_view->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/inbox")));
        QVERIFY(loaded.wait(20000));
        QTRY_COMPARE(m_view->url().path(), QStringLiteral("/inbox"));
        QCOMPARE(received(), QStringList{});
    }

    void callbackWhosePageFailsIsDropped()
    {
        auto& defaults = platform::UserDefaults::standard();
        // Nothing listens on port 1: the landing load fails.
        defaults.setValue(QStringLiteral("BWAppURL"), QStringLiteral("http://127.0.0.1:1"));
        m_auth->openAuthUrl(QUrl(QStringLiteral("https://slack.com/oauth/authorize")), m_view.get());
        QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
        QVERIFY(m_auth->acceptCallback(QStringLiteral("brindlewick://auth/callback?code=lost"), std::nullopt));
        QVERIFY(loaded.wait(20000));
        // The signal's argument says whether the load succeeded, so this confirms that the failure
        // was really produced.
        QVERIFY(!loaded.first().first().toBool());
        defaults.setValue(QStringLiteral("BWAppURL"), m_fixture.appOrigin());

        loaded.clear();
        // A load that works, right after the failed one: a kept event would be delivered now.
        m_view->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/")));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(received(), QStringList{});
    }

    void refusedRequestsAnswerWithAnError_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<QString>("answer");
        // Neither this nor the file address is a web address, so both are refused although the
        // browser would open, and no provider can be named.
        QTest::newRow("mailto") << "mailto:a@example.org" << true << "error - -";
        QTest::newRow("file") << "file:///etc/passwd" << true << "error - -";
        // The address is fine and names its provider, but the opener returns false, so the page
        // hears "error apple" instead of waiting for a link that cannot come.
        QTest::newRow("browser does not open") << "/api/auth/apple" << false << "error apple -";
    }
    void refusedRequestsAnswerWithAnError()
    {
        QFETCH(QString, url);
        QFETCH(bool, browserOpens);
        QFETCH(QString, answer);
        m_browserOpens = browserOpens;
        m_auth->openAuthUrl(QUrl(url), m_view.get());
        // Checked without waiting: a refused request must not leave an attempt behind that would
        // accept a later link.
        QVERIFY(!m_auth->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringList{answer}, 10000);
    }

    void providerIsReadFromAnIntegrationsPath()
    {
        QVERIFY(
            !AuthService::providerFromCallbackPath(QStringLiteral("/settings/x"), QStringLiteral("brindlewick://x")));
        // The name is the part after "integrations/", cut before the query and with its case kept:
        // "Zoom?a=1" gives "Zoom". The path above has no such part and gives no value.
        QCOMPARE(AuthService::providerFromCallbackPath(QStringLiteral("/settings/integrations/Zoom?a=1"),
                                                       QStringLiteral("brindlewick://nav/settings/integrations/Zoom")),
                 QStringLiteral("Zoom"));
    }
};

QTEST_MAIN(TestAuthService)
#include "tst_auth_service.moc"
