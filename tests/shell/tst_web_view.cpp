/*
 * Loads pages from the fixture's origin into one BWWebView shared by the tests, with its time
 * limit cut to 400 ms. Failures come through the policy's onDidFail into m_failure, which init
 * clears, so each test waits for a value there or rules one out.
 */
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "shell/EngineFixture.h"

#include <QTest>

using namespace std::chrono_literals;

// The main web view's time limit on a load, in the real engine.
class TestWebView : public QObject {
    Q_OBJECT
    EngineFixture m_fixture;
    // Declared after the fixture, so it is destroyed first.
    std::unique_ptr<BWWebView> m_view;
    std::optional<WebLoadError> m_failure;

    static constexpr auto shortTimeout = 400ms;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        // Keeps a hand-over from opening a real browser.
        WebPolicy::urlOpener() = [](const QUrl&) {};
        m_view = EngineFixture::loadedView();
        QVERIFY(m_view);
        m_view->policy()->onDidFail = [this](const WebLoadError& error) { m_failure = error; };
        m_view->setLoadTimeout(shortTimeout);
    }

    void init() { m_failure.reset(); }

    void aMainDocumentThatNeverAnswersTimesOut()
    {
        m_view->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/never")));
        QTRY_VERIFY_WITH_TIMEOUT(m_failure.has_value(), 10000);
        QVERIFY(m_failure->domain == WebLoadError::Domain::LoadTimeout);
    }

    void anImageThatNeverArrivesDoesNotFailAPageThatDid()
    {
        const QUrl page(m_fixture.appOrigin() + QStringLiteral("/hanging-image.html"));
        m_view->load(page);
        QTRY_COMPARE_WITH_TIMEOUT(EngineFixture::evaluate(m_view.get(), QStringLiteral("document.readyState")).toString(),
                                  QStringLiteral("interactive"), 10000);
        // Many times the limit, with the image still outstanding.
        QVERIFY(!QTest::qWaitFor([this] { return m_failure.has_value(); }, 8 * int(shortTimeout.count())));
        // Shows that the image is still outstanding, so the silence above was not that of a
        // finished load.
        QVERIFY(m_view->isLoading());

        // Loading the same page again while its image still waits.
        m_view->load(page);
        // Another 8 * 400 = 3200 ms without a failure.
        QVERIFY(!QTest::qWaitFor([this] { return m_failure.has_value(); }, 8 * int(shortTimeout.count())));
        QCOMPARE(m_view->url(), page);
    }
};

QTEST_MAIN(TestWebView)
#include "tst_web_view.moc"
