// Quick capture from end to end, on an X server with openbox: the global
// shortcut (sent by xdotool) opens the panel, the user types and presses
// Return; the capture reaches the fake service through the real REST
// client, the real snapshot refresher runs once more, and the web app in
// the real engine receives "captures-changed" through the page bridge. The
// panel's hooks are made as the application's wiring makes them.
#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/send/APICaptureUploader.h"
#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/shell/bridge/BridgeMessages.h"
#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "platform/ActivationObserver.h"
#include "platform/GlobalShortcut.h"
#include "platform/UserDefaults.h"
#include "platform/WakeObserver.h"
#include "support/TestSandbox.h"
#include "tools/fake-service/FakeService.h"

#include <QApplication>
#include <QDBusConnection>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

namespace {

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The value of `expression` in the page's main world, through JSON; an
// undefined value when the page gave none.
QJsonValue evaluate(BWWebView* view, const QString& expression)
{
    const QString script = QStringLiteral("(() => { try { return JSON.stringify({value: (%1)}); } catch (e) { "
                                          "return '{}'; } })()")
                               .arg(expression);
    std::optional<QVariant> result;
    view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return QJsonValue::Undefined;
    return QJsonDocument::fromJson(result->toString().toUtf8()).object().value(QStringLiteral("value"));
}

int capturesChangedDeliveries(BWWebView* view)
{
    return evaluate(view,
                    QStringLiteral("window.__log.filter(e => e.kind === 'listener' && e.type === "
                                   "'captures-changed').length"))
        .toInt(-1);
}

} // namespace

class TestCaptureEndToEnd : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::unique_ptr<bwfake::FakeService> m_fake;
    std::unique_ptr<BWWebView> m_view;
    std::shared_ptr<BWMemorySessionStore> m_store;
    std::shared_ptr<BrindlewickAPI> m_api;
    std::unique_ptr<platform::WakeObserver> m_wake;
    std::unique_ptr<platform::ActivationObserver> m_activation;
    std::unique_ptr<SnapshotRefresher> m_refresher;
    std::unique_ptr<CapturePanelController> m_controller;
    std::unique_ptr<GlobalShortcut> m_shortcut;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        bwfake::Fixture workday = *bwfake::Fixture::fromFile(BW_FAKE_SERVICE_FIXTURES "/workday.json");
        // Typed, not spoken: the workday's preference would start a recording.
        workday.preferences = QJsonObject();
        m_fake = std::make_unique<bwfake::FakeService>(workday);
        QVERIFY(m_fake->start());
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), m_fake->baseUrl().toString());

        // The main window's web view on the web app.
        m_view = std::make_unique<BWWebView>(QStringLiteral("/"));
        QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
        QVERIFY(loaded.wait(60000));
        QVERIFY(loaded.first().first().toBool());
        QTRY_COMPARE_WITH_TIMEOUT(capturesChangedDeliveries(m_view.get()), 0, 20000);

        // The refresher on the real client, signed in, after its launch run.
        m_store = std::make_shared<BWMemorySessionStore>();
        const bwfake::MintedSession minted =
            m_fake->mintSession(m_fake->fixture().users.first().value(QStringLiteral("id")).toString());
        BWSession session;
        session.accessToken = minted.accessToken;
        session.refreshToken = minted.refreshToken;
        m_store->save(session);
        m_api = std::make_shared<BrindlewickAPI>(m_fake->apiUrl(), makeURLSession(), m_store, std::nullopt);
        m_wake = std::make_unique<platform::WakeObserver>(QDBusConnection::sessionBus());
        m_activation = std::make_unique<platform::ActivationObserver>();
        m_refresher = std::make_unique<SnapshotRefresher>();
        SnapshotRefresher::Attachment parts;
        parts.client = m_api;
        parts.api = m_api;
        parts.store = m_store;
        parts.wakeObserver = m_wake.get();
        parts.activationObserver = m_activation.get();
        m_refresher->attach(parts);
        QTRY_VERIFY_WITH_TIMEOUT(!m_refresher->isRunning(), 30000);

        // The panel with the hooks the application gives it.
        CapturePanelHooks hooks;
        SnapshotRefresher* refresher = m_refresher.get();
        BWWebView* view = m_view.get();
        hooks.uploader = APICaptureUploader::uploaderFor([refresher] { return refresher->api(); });
        hooks.client = [refresher] { return refresher->api(); };
        hooks.isSignedIn = [refresher] {
            const std::shared_ptr<BrindlewickAPI> api = refresher->api();
            return api && api->store() && api->store()->load().has_value();
        };
        hooks.refreshSnapshot = [refresher] { refresher->refreshNow(RefreshReason::capture); };
        hooks.capturesChanged = [view] { DesktopBridge::send(QString(BridgeMessages::CapturesChanged), {}, view); };
        m_controller = std::make_unique<CapturePanelController>(hooks, std::make_shared<VoiceRecorder>());
        m_controller->prewarm();

        m_shortcut = std::make_unique<GlobalShortcut>();
        QVERIFY2(m_shortcut->setBinding(GlobalShortcut::defaultBinding()), qPrintable(m_shortcut->errorString()));
        connect(m_shortcut.get(), &GlobalShortcut::activated, m_controller.get(),
                [this](quint32 time) { m_controller->toggle(time); });
    }

    void cleanupTestCase()
    {
        m_shortcut.reset();
        m_controller.reset();
        m_refresher.reset();
        m_view.reset();
        m_fake.reset();
    }

    void shortcutTypeReturnReachesServiceRefresherAndPage()
    {
        const platform::Instant launchRun = m_refresher->lastAttempt();
        QVERIFY(xdotool({"key", "--clearmodifiers", "ctrl+alt+space"}));
        QTRY_VERIFY(m_controller->panel()->isOnScreen());
        QTRY_VERIFY(m_controller->panel()->view()->editor()->hasFocus());
        QVERIFY(xdotool({"type", "ask Jonas about the offsite"}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("ask Jonas about the offsite"));
        QVERIFY(xdotool({"key", "Return"}));

        // The service has the capture.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->requestCount("POST", "captures"), 1, 20000);
        const auto posted = m_fake->requests("POST", "captures").first();
        QCOMPARE(posted.json().object().value("content").toString(), QStringLiteral("ask Jonas about the offsite"));
        // The refresher ran again after it: a new attempt, and the day
        // fetched anew after the capture arrived.
        QTRY_VERIFY_WITH_TIMEOUT(m_refresher->lastAttempt() != launchRun && !m_refresher->isRunning(), 30000);
        const auto later = m_fake->requests();
        QVERIFY(std::any_of(later.begin(), later.end(), [&](const auto& request) {
            return request.method == "GET" && request.sequence > posted.sequence;
        }));
        // The page heard of it.
        QTRY_COMPARE_WITH_TIMEOUT(capturesChangedDeliveries(m_view.get()), 1, 20000);
        // "Captured", then the panel closes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->panel()->isOnScreen(), 5000);
        QVERIFY(m_controller->model()->text().isEmpty());
    }

    // The user types on while the capture is on its way: what was sent
    // leaves the editor, and what came after it stays for the next capture.
    void textTypedDuringTheSendStaysForTheNextCapture()
    {
        m_fake->clearRequests();
        m_fake->script("POST", QStringLiteral("captures"), bwfake::Script{.hold = true, .times = 1});
        QVERIFY(xdotool({"key", "--clearmodifiers", "ctrl+alt+space"}));
        QTRY_VERIFY(m_controller->panel()->isOnScreen());
        QTRY_VERIFY(m_controller->panel()->view()->editor()->hasFocus());
        QVERIFY(xdotool({"type", "second draft"}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("second draft"));
        QVERIFY(xdotool({"key", "Return"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->heldCount(), 1, 20000);
        QVERIFY(xdotool({"type", " abc"}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("second draft abc"));

        QVERIFY(m_fake->releaseOne());
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->model()->phase(), QuickCaptureModel::Phase::saved, 20000);
        QCOMPARE(m_controller->model()->text(), QStringLiteral(" abc"));
        QCOMPARE(m_controller->panel()->view()->editor()->toPlainText(), QStringLiteral(" abc"));
        const auto posts = m_fake->requests("POST", "captures");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().json().object().value("content").toString(), QStringLiteral("second draft"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->panel()->isOnScreen(), 5000);
        QCOMPARE(m_controller->model()->text(), QStringLiteral(" abc"));
    }
};

QTEST_MAIN(TestCaptureEndToEnd)
#include "tst_capture_end_to_end.moc"
