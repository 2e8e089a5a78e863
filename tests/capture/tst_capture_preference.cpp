// The capture panel's preference load against the fake service: when it
// runs, what it stores, and when it starts a recording by itself.
#include "CaptureFakes.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "tools/fake-service/FakeService.h"

#include <QTest>

using Phase = QuickCaptureModel::Phase;

// Each test calls start() first, because the controller, client, recorder and store don't exist
// until then.
class TestCapturePreference : public QObject {
    Q_OBJECT

    std::unique_ptr<bwfake::FakeService> m_fake;
    std::shared_ptr<BWMemorySessionStore> m_store;
    std::shared_ptr<BrindlewickAPI> m_api;
    // Counts recording starts, so a test can tell one start from two where the model's phase alone
    // would look the same.
    std::shared_ptr<FakeRecorder> m_recorder;
    std::unique_ptr<CapturePanelController> m_controller;

    // Builds the whole chain with user-1 signed in: the fake holding the given preferences, a
    // store with a minted session, the client, and the controller on a fake recorder.
    void start(const QJsonObject& preferences)
    {
        bwfake::Fixture fixture;
        fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}});
        fixture.preferences = preferences;
        m_fake = std::make_unique<bwfake::FakeService>(fixture);
        QVERIFY(m_fake->start());
        m_store = std::make_shared<BWMemorySessionStore>();
        const bwfake::MintedSession minted = m_fake->mintSession(QStringLiteral("user-1"));
        BWSession session;
        session.accessToken = minted.accessToken;
        session.refreshToken = minted.refreshToken;
        m_store->save(session);
        // The client's clock is pinned to the fake's own time, so both sides agree on what now is
        // when the minted session is used.
        m_api = std::make_shared<BrindlewickAPI>(m_fake->apiUrl(), makeURLSession(), m_store, std::nullopt,
                                                 std::make_shared<platform::FixedClock>(m_fake->now()));
        m_recorder = std::make_shared<FakeRecorder>();
        CapturePanelHooks hooks;
        hooks.client = [api = m_api] { return api; };
        // The lambda holds the same store object as m_store, so clearing m_store later turns this
        // answer to false without rebuilding the controller.
        hooks.isSignedIn = [store = m_store] { return store->load().has_value(); };
        m_controller = std::make_unique<CapturePanelController>(hooks, m_recorder);
    }

    int preferenceRequests() const { return m_fake->requestCount(QByteArray("GET"), QStringLiteral("preferences")); }

    static QJsonObject voiceAutoStart()
    {
        return QJsonObject{{"quick_capture_default_mode", "audio"}, {"quick_capture_audio_auto_start", true}};
    }

private Q_SLOTS:
    // QtTest runs this after each test function and each data row. The controller goes first
    // because its hooks hold the client, and the fake goes last because the client talks to it.
    void cleanup()
    {
        m_controller.reset();
        m_api.reset();
        m_fake.reset();
    }

    // Only the first row should record: both preferences must be set, the show must not ask for a
    // note, and the text field must be empty.
    void theFirstShowStartsARecordingWhenThePreferenceSaysSo_data()
    {
        QTest::addColumn<QJsonObject>("preferences");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("records");
        QTest::newRow("voice and auto-start") << voiceAutoStart() << QString() << QString() << true;
        QTest::newRow("voice only") << QJsonObject{{"quick_capture_default_mode", "audio"}} << QString() << QString()
                                    << false;
        QTest::newRow("auto-start only") << QJsonObject{{"quick_capture_audio_auto_start", true}} << QString()
                                         << QString() << false;
        QTest::newRow("shown for a note") << voiceAutoStart() << "note" << QString() << false;
        QTest::newRow("text already typed") << voiceAutoStart() << QString() << "half a thought" << false;
    }
    void theFirstShowStartsARecordingWhenThePreferenceSaysSo()
    {
        QFETCH(QJsonObject, preferences);
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(bool, records);
        start(preferences);
        QuickCaptureModel* model = m_controller->model();
        // The text is set before show(), so it is already there when the preference arrives and
        // the decision to record is made.
        model->setText(typed);
        m_controller->show(mode.isEmpty() ? std::nullopt : std::optional<QString>(mode));
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->hasPreference(), 10000);
        QCOMPARE(preferenceRequests(), 1);
        // A key missing from the row reads as an empty string or false, so "auto-start only"
        // expects startsWithVoice to be false.
        QCOMPARE(model->preference().startsWithVoice,
                 preferences.value("quick_capture_default_mode").toString() == "audio");
        QCOMPARE(model->preference().autoStartRecording, preferences.value("quick_capture_audio_auto_start").toBool());
        if (records) {
            QTRY_COMPARE(model->phase(), Phase::recording);
            QCOMPARE(m_recorder->starts, 1);
        } else {
            // Something that must not happen can't be polled for, so the test waits a fixed time
            // before checking that the phase is still editing.
            QTest::qWait(50); // a start would have begun by now
            QCOMPARE(model->phase(), Phase::editing);
            QCOMPARE(m_recorder->starts, 0);
        }
    }

    void aPreferenceLoadedAtLaunchLeavesTheStartToTheShow()
    {
        start(voiceAutoStart());
        m_controller->prewarm();
        QCoreApplication::processEvents();
        // One pass of the event loop after prewarm() sends nothing, which shows that the load is
        // delayed rather than immediate.
        QCOMPARE(preferenceRequests(), 0);
        // 5 s after launch.
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->hasPreference(), 9000);
        QCOMPARE(m_recorder->starts, 0);
        // The next show knows the preference: the model starts at once, and
        // the show's own load (the same preference) starts nothing more.
        m_controller->show();
        // The count of 2 is the prewarm load plus the one made by show().
        QTRY_COMPARE(preferenceRequests(), 2);
        QTRY_COMPARE(m_controller->model()->phase(), Phase::recording);
        // Gives the second reply time to be handled; a repeated start would then raise the count
        // above 1.
        QTest::qWait(50);
        QCOMPARE(m_recorder->starts, 1);
    }

    void noRequestWhileSignedOut()
    {
        start(voiceAutoStart());
        m_store->clear();
        m_controller->show();
        QTest::qWait(200); // a request would have reached the fake by now
        QCOMPARE(preferenceRequests(), 0);
        QVERIFY(!m_controller->hasPreference());
    }

    void aFailedLoadChangesNothing()
    {
        start(voiceAutoStart());
        // Makes the fake answer the preferences request with status 500.
        m_fake->script("GET", "preferences", bwfake::Script{.status = 500});
        m_controller->show();
        QTRY_COMPARE(preferenceRequests(), 1);
        QTest::qWait(100);
        QVERIFY(!m_controller->hasPreference());
        // After the failure the model still has the default preference and shows no error, so the
        // panel stays usable for typing.
        QCOMPARE(m_controller->model()->preference(), BWCapturePreference());
        QCOMPARE(m_controller->model()->error(), std::nullopt);
        QCOMPARE(m_controller->model()->phase(), Phase::editing);
    }
};

QTEST_MAIN(TestCapturePreference)
#include "tst_capture_preference.moc"
