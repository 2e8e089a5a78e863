// The fake web app in the real web engine, headless, with a stand-in for the
// shell's page API: routes follow popstate, deliveries from the shell land in
// window.__log in order, every button posts what it says, the stored-session
// fixtures hold what they claim, both sign-ins end signed in, and the frame
// of the second origin does what a foreign frame would.

#include "FakeHttp.h"

#include "support/EventWait.h"
#include "tools/fake-service/Fixture.h"
#include "tools/fake-service/FixtureMove.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

// The id the home must show as the signed-in user. The storage checks and the refused session
// below spell the same id out in their scripts, so a change here has to be made there too.
const QString demoUser = QStringLiteral("usr_4b7e1f20");

QString originOf(const QUrl& url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// What the engine asked of the page: navigations, media permissions and
// confirmations. Media is granted to the app's origin only, as the shell does.
class ProbePage : public QWebEnginePage {
public:
    // One entry for each question the engine asked. mainFrame tells a link followed by the page
    // itself from one followed inside a frame, which the URL alone would not show.
    struct Navigation {
        QUrl url;
        bool mainFrame = false;
    };

    // The profile is passed as the profile to use, not as a parent, so the page belongs to whoever
    // creates it and has to be destroyed before the profile.
    explicit ProbePage(QWebEngineProfile* profile)
        : QWebEnginePage(profile)
    {
        // The origin is noted before the decision, so refused requests are listed too and in the
        // order they came. The answer compares against m_appOrigin, which is empty until reset()
        // has run: until then a request from any real origin is denied.
        connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
            permissionOrigins.append(originOf(origin));
            setFeaturePermission(origin, feature,
                                 originOf(origin) == m_appOrigin ? PermissionGrantedByUser : PermissionDeniedByUser);
        });
    }

    // A fresh start for the next test, whose fake serves another origin.
    void reset(QString appOrigin)
    {
        // The page object lives through the whole run, so the lists would otherwise carry over.
        // navigated() and the checks on permissionOrigins rely on seeing the current test's
        // entries alone.
        m_appOrigin = std::move(appOrigin);
        navigations.clear();
        permissionOrigins.clear();
    }

    QList<Navigation> navigations;
    QStringList permissionOrigins;

protected:
    // Each navigation is recorded first and judged after, so the refused ones can be asserted on.
    // Refusing a brindlewick: link leaves the current document in place, which lets a test click
    // one link after another without loading the app again.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        navigations.append({url, isMainFrame});
        return url.scheme() != QLatin1String("brindlewick");
    }
    // Answers at once, as if Cancel had been pressed, so no dialog holds up a run without a user.
    // theConfirmAnswerReachesThePage expects exactly this false to arrive in the page.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    // Console output is dropped here; the tests judge the page by window.__log and window.__posted
    // instead.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override { }

private:
    QString m_appOrigin;
};

// Answers nothing: a brindlewick: URL is the shell's to act on, never a page.
// Without a handler the engine treats the scheme as an external protocol and
// never asks the page about navigations to it from frames.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    // Every request has to be ended one way or another, or it would stay pending; denying it means
    // no document ever loads from this scheme.
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// Builds the script that gives the page its side of the shell. initTestCase() puts it into the
// profile, so each main document loaded afterwards gets a fresh copy, with nothing left of what an
// earlier test posted.
QWebEngineScript pageApiStub()
{
    QFile file(QStringLiteral(":/test/page-api-stub.js"));
    // Stops the whole run rather than one test: with no stub in the page, the tests would fail one
    // by one for reasons that point elsewhere.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the page API stub is missing");
    QWebEngineScript script;
    script.setName(QStringLiteral("page-api-stub"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    // Runs before the page's own scripts, so the app finds the API already there when it starts.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The main world is the one the page's scripts live in. In an isolated world the stub would
    // run, but the app could not see the objects it defines.
    script.setWorldId(QWebEngineScript::MainWorld);
    // Frames get no API of their own. The foreign frame's report of ownBridge as false depends on
    // this line.
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

// Tests talk to the app in two ways: eval() runs an expression in the page and brings its value
// back, and ProbePage keeps what the engine asked for outside the page. A typical test calls
// load(), then click(), then polls with QTRY_ macros until window.__log, window.__posted or the
// document shows the result. Around each test and data row, init() clears the probe's lists and
// cleanup() empties the storage, so rows can run in any order on the one fake and the one page.
class TestFakeWebAppEngine : public QObject {
    Q_OBJECT

private:
    // Members are destroyed from the last to the first, so the page goes before the profile it
    // uses, and the profile before the scheme handler it only points to. Keep this order when
    // adding members.
    std::unique_ptr<bwfake::FakeService> m_fake;
    RefusingSchemeHandler m_schemeHandler;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<ProbePage> m_page;

    // Evaluates an expression in the page and returns its value through
    // JSON; a thrown error or a missing answer fails the test.
    QJsonValue eval(const QString& expression)
    {
        const QString script = QStringLiteral("(() => { try { return JSON.stringify({ok: true, value: (%1)}); } catch "
                                              "(e) { return JSON.stringify({ok: false, error: String(e)}); } })()")
                                   .arg(expression);
        // The engine answers later, through the callback. The optional tells "no answer yet" from
        // an answer that is itself an empty QVariant.
        std::optional<QVariant> result;
        m_page->runJavaScript(script, [&](const QVariant& value) { result = value; });
        if (!waitUntil([&] { return result.has_value(); }, 10000)) {
            qWarning("no answer to %s", qPrintable(expression));
            return QJsonValue::Undefined;
        }
        const QJsonObject answer = QJsonDocument::fromJson(result->toString().toUtf8()).object();
        if (!answer.value(QStringLiteral("ok")).toBool())
            qWarning("%s threw %s", qPrintable(expression),
                     qPrintable(answer.value(QStringLiteral("error")).toString()));
        // Going through JSON keeps null, numbers, booleans and objects apart, so a test can ask
        // for a real null, as the check of the frame's src does.
        return answer.value(QStringLiteral("value"));
    }

    // Loads the target and waits for the app to run. A load that an earlier
    // test left behind may still report its end first: only a success counts.
    bool load(const QString& target)
    {
        // The spy is set up before the load starts, so that no signal can slip by between the two.
        QSignalSpy finished(m_page.get(), &QWebEnginePage::loadFinished);
        m_page->load(QUrl(m_fake->baseUrl().toString() + target));
        const auto succeeded = [&] {
            return std::any_of(finished.cbegin(), finished.cend(),
                               [](const QList<QVariant>& args) { return args.first().toBool(); });
        };
        // A finished load says only that the document arrived. window.__fake is what shows that
        // the app's script has run, and clicks sent before that could find no handler. Both waits
        // have their own limit, and false from either goes to the caller's QVERIFY.
        return waitUntil(succeeded, 30000)
            && waitUntil([&] { return eval(QStringLiteral("!!window.__fake")).toBool(); }, 10000);
    }

    // Clicks the first element that matches. If none does, querySelector gives null and the call
    // throws in the page, which eval() reports as a warning with the expression in it.
    void click(const QString& selector)
    {
        // Qt writes JSON only for arrays and objects, so the selector is wrapped in an array and
        // the brackets are cut off again: #day-sign-in becomes ["#day-sign-in"] and then
        // "#day-sign-in", a quoted and escaped script string. Selectors with single quotes, such
        // as [data-action='media'], pass through unharmed.
        eval(QStringLiteral("document.querySelector(%1).click()")
                 .arg(QString::fromUtf8(
                     QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact).chopped(1).mid(1))));
    }

    // The entries of window.__log of the given kinds, as "kind" or
    // "kind:type" texts.
    QStringList logged(const QStringList& kinds)
    {
        // Keeps the order of the log and drops the kinds not asked for, so entries that a test
        // does not care about cannot upset its comparison.
        QStringList entries;
        for (const QJsonValue& value : eval(QStringLiteral("window.__log")).toArray()) {
            const QJsonObject entry = value.toObject();
            const QString kind = entry.value(QStringLiteral("kind")).toString();
            if (!kinds.contains(kind))
                continue;
            const QString type = entry.value(QStringLiteral("type")).toString();
            // An entry without a type, or with one that is not a string, reads as an empty type
            // and is given by its kind alone: storage, but listener:command.
            entries.append(type.isEmpty() ? kind : kind + QLatin1Char(':') + type);
        }
        return entries;
    }

    // The first message from the frame that carries this event, as the whole log entry, since the
    // sender's origin stands beside the data and not in it. An empty object means that it has not
    // come yet, which is what the callers poll for. A later report of the same event in the same
    // document is not seen.
    QJsonObject frameReport(const QString& event)
    {
        for (const QJsonValue& value : eval(QStringLiteral("window.__log")).toArray()) {
            const QJsonObject entry = value.toObject();
            if (entry.value(QStringLiteral("kind")) == QLatin1String("frame")
                && entry.value(QStringLiteral("data")).toObject().value(QStringLiteral("event")) == event)
                return entry;
        }
        return {};
    }

    // Compares the full text of the URL, and looks only at navigations since init(). Refused ones
    // count, because ProbePage lists them before it answers.
    bool navigated(const QString& url, bool mainFrame) const
    {
        return std::any_of(
            m_page->navigations.cbegin(), m_page->navigations.cend(),
            [&](const ProbePage::Navigation& n) { return n.url.toString() == url && n.mainFrame == mainFrame; });
    }

private Q_SLOTS:
    // One fake and one page serve every test; each test loads the app afresh.
    // Only the test of media requests asks for a permission, so no test meets
    // a decision that another made.
    void initTestCase()
    {
        m_profile = std::make_unique<QWebEngineProfile>(); // off the record: nothing survives the run
        // Schemes that no one has registered are refused by the engine instead of being handed to
        // the desktop, so a stray link cannot start another program during a run.
        m_profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        // Has to be in the profile before the first load, as a script reaches only documents
        // created after it was added.
        m_profile->scripts()->insert(pageApiStub());
        // The profile keeps the pointer and does not take ownership, which is why the handler is a
        // member that outlives it. The name must equal the one registered in main().
        m_profile->installUrlSchemeHandler("brindlewick", &m_schemeHandler);
        m_page = std::make_unique<ProbePage>(m_profile.get());
        m_fake =
            std::make_unique<bwfake::FakeService>(*bwfake::Fixture::fromFile(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
        QVERIFY(m_fake->start());
    }

    // Runs before each data row as well as each plain test. The origin can be read only now, once
    // initTestCase() has started the fake.
    void init() { m_page->reset(originOf(m_fake->baseUrl())); }

    // What a test leaves behind is undone: the fake signs no one in by
    // itself, and the app's origin stores nothing. The storage is cleared
    // from a plain document of that origin, where no app runs to write again.
    void cleanup()
    {
        // Comes first, before anything is loaded again. QtTest calls cleanup() after a failed test
        // too, so the setting cannot leak into the next one.
        m_fake->setAutoSignIn(false);
        QSignalSpy finished(m_page.get(), &QWebEnginePage::loadFinished);
        // A style sheet served from the same origin: it shares the app's localStorage but runs no
        // script.
        m_page->load(QUrl(m_fake->baseUrl().toString() + QStringLiteral("/assets/app.css")));
        QVERIFY(finished.wait(30000));
        // The comma expression clears first and then gives the length, so the comparison proves
        // that the storage is empty and not merely that the call was made.
        QCOMPARE(eval(QStringLiteral("(localStorage.clear(), localStorage.length)")).toInt(), 0);
    }

    void cleanupTestCase()
    {
        // Released by hand in the order the engine needs: the page before its profile, and the
        // fake last, when nothing can send it requests any more.
        m_page.reset();
        m_profile.reset();
        m_fake.reset();
    }

    // path is what the shell moves to, route what the body then names, and provider the text of
    // the #provider element. The query is not part of the route, so /?q=1 gives /, and a path the
    // app does not know gives the word unknown. Only the integration row fills the provider text,
    // from the last path segment and the status.
    void routesFollowPopstate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("provider");
        QTest::newRow("inbox") << QStringLiteral("/inbox") << QStringLiteral("/inbox") << QString();
        QTest::newRow("root with a query") << QStringLiteral("/?q=1") << QStringLiteral("/") << QString();
        QTest::newRow("integration") << QStringLiteral("/settings/integrations/slack?status=success")
                                     << QStringLiteral("/settings/integrations/slack")
                                     << QStringLiteral("integration slack: success");
        QTest::newRow("unknown") << QStringLiteral("/nowhere") << QStringLiteral("unknown") << QString();
    }
    void routesFollowPopstate()
    {
        QFETCH(QString, path);
        QFETCH(QString, route);
        QFETCH(QString, provider);
        // Starts from a route that no row moves to, and with a query, so that a popstate with no
        // effect cannot pass for a success.
        QVERIFY(load(QStringLiteral("/tasks?filter=today")));
        QCOMPARE(eval(QStringLiteral("document.body.dataset.route")).toString(), QStringLiteral("/tasks"));
        QCOMPARE(eval(QStringLiteral("document.getElementById('query').textContent")).toString(),
                 QStringLiteral("?filter=today"));

        // What the shell does to move the loaded app to another path.
        const QString encoded =
            QString::fromUtf8(QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
        // pushState changes the address without telling the page, as browsers fire popstate only
        // for moves through the history. The event therefore has to be sent by hand, after the
        // address has changed.
        eval(QStringLiteral(
                 "history.pushState({}, '', %1), window.dispatchEvent(new PopStateEvent('popstate', {state: {}}))")
                 .arg(encoded));
        QTRY_COMPARE(eval(QStringLiteral("document.body.dataset.route")).toString(), route);
        QCOMPARE(eval(QStringLiteral("document.getElementById('provider').textContent")).toString(), provider);
        // One route from the load and one from the popstate. A reload would have started a new
        // list with a single entry, and handling the event twice would have made it three.
        QCOMPARE(eval(QStringLiteral("window.__routes.length")).toInt(), 2);
    }

    void deliveriesFromTheShellAreLoggedInOrder()
    {
        QVERIFY(load(QStringLiteral("/")));
        // All five steps run in one script, so nothing else can come between them. The storage
        // event is made by hand because a browser sends it to the other documents of an origin and
        // not to the one that wrote.
        eval(QStringLiteral(
            "window.brindlewick.__receive({type: 'auth-callback', payload: {status: 'cancelled', provider: 'google'}}),"
            "window.brindlewick.__receive({type: 'command', payload: {name: 'new-task'}}),"
            "window.brindlewick.__receive({type: 'captures-changed', payload: {}}),"
            "window.brindlewick.__receive({type: 'not-for-this-page', payload: {}}),"
            "window.dispatchEvent(new StorageEvent('storage', {key: 'bw.auth.state.v1', oldValue: 'a', newValue: 'b',"
            " storageArea: window.localStorage}))"));
        // An auth-callback leaves three entries, one of its own kind besides the listener and the
        // event; the other two known types leave two each, and the storage event one, which makes
        // eight. The type that is not for this page leaves none, so an entry for it would break
        // the comparison.
        const QStringList expected{
            QStringLiteral("auth-callback"),          QStringLiteral("listener:auth-callback"),
            QStringLiteral("event:auth-callback"),    QStringLiteral("listener:command"),
            QStringLiteral("event:command"),          QStringLiteral("listener:captures-changed"),
            QStringLiteral("event:captures-changed"), QStringLiteral("storage"),
        };
        QCOMPARE(logged({QStringLiteral("auth-callback"), QStringLiteral("listener"), QStringLiteral("event"),
                         QStringLiteral("storage")}),
                 expected);
        QCOMPARE(eval(QStringLiteral("window.__log.find(e => e.kind === 'auth-callback').payload.provider")).toString(),
                 QStringLiteral("google"));
        QCOMPARE(eval(QStringLiteral("window.__log.find(e => e.kind === 'event' && e.type === 'command').payload.name"))
                     .toString(),
                 QStringLiteral("new-task"));
    }

    void buttonsPostTheirMessages_data()
    {
        QTest::addColumn<QString>("action");
        // The comparison is on text, so the order of the keys and the lack of spaces count as much
        // as the values.
        QTest::addColumn<QString>("posted"); // JSON of window.__posted afterwards

        QTest::newRow("capture-saved") << QString("post-capture-saved")
                                       << QString(R"([{"type":"capture-saved","payload":{}}])");
        QTest::newRow("capture-closed") << QString("post-capture-closed")
                                        << QString(R"([{"type":"capture-closed","payload":{}}])");
        QTest::newRow("theme-changed")
            << QString("post-theme-changed")
            << QString(R"([{"type":"theme-changed","payload":{"theme":"night","source":"web"}}])");
        QTest::newRow("badge") << QString("post-badge") << QString(R"([{"type":"badge","payload":{"count":3}}])");
        QTest::newRow("notify")
            << QString("post-notify")
            << QString(
                   R"([{"type":"notify","payload":{"title":"Review ready","body":"Three items wait for you.","path":"/inbox"}}])");
        QTest::newRow("open-main") << QString("post-open-main")
                                   << QString(R"([{"type":"open-main","payload":{"path":"/tasks"}}])");
        QTest::newRow("open-auth-url") << QString("post-open-auth-url")
                                       << QString(R"([{"type":"open-auth-url","payload":{"url":"/api/auth/google"}}])");
        QTest::newRow("connect slack")
            << QString("connect-slack")
            << QString(
                   R"([{"type":"open-auth-url","payload":{"url":"/api/auth/slack?redirect_uri=brindlewick%3A%2F%2Fauth%2Fslack"}}])");
        QTest::newRow("unknown type") << QString("post-unknown")
                                      << QString(R"([{"type":"fake-unknown-type","payload":{"anything":true}}])");
        // From here on come messages that a shell should not get from a sound page: types that are
        // no strings, and a payload that is no object. The rows hold that the button passes them
        // on unchanged, so that they can serve to test the receiving side.
        QTest::newRow("numeric type") << QString("post-numeric-type") << QString(R"([{"type":5,"payload":{}}])");
        QTest::newRow("object type") << QString("post-object-type")
                                     << QString(R"([{"type":{},"payload":{"count":1}}])");
        QTest::newRow("string payload") << QString("post-string-payload")
                                        << QString(R"([{"type":"notify","payload":"x"}])");
        QTest::newRow("no message") << QString("post-no-message") << QString("[]");
        // Here the payload is the whole object written to the console, so type appears twice,
        // outside and inside. In the row without a type the outer key is missing altogether, as
        // JSON.stringify leaves out undefined members.
        QTest::newRow("console form") << QString("console-badge")
                                      << QString(R"([{"type":"badge","payload":{"type":"badge","count":3}}])");
        QTest::newRow("console, not JSON") << QString("console-not-json") << QString("[]");
        QTest::newRow("console, no type") << QString("console-no-type") << QString(R"([{"payload":{"count":4}}])");
    }
    void buttonsPostTheirMessages()
    {
        QFETCH(QString, action);
        QFETCH(QString, posted);
        QVERIFY(load(QStringLiteral("/controls")));
        // Anything posted while the app was starting does not count. Setting the length empties
        // the array in place, so code that holds a reference to it goes on adding to the same one.
        eval(QStringLiteral("window.__posted.length = 0"));
        click(QStringLiteral("[data-action='%1']").arg(action));
        QTRY_COMPARE(eval(QStringLiteral("JSON.stringify(window.__posted)")).toString(), posted);
    }

    // Two marks are checked apart: the dark class and the name in data-bw-theme. charcoal and
    // night set both, plain dark sets only the class, and light leaves neither. The toggle row
    // starts from a freshly loaded light document, so one click ends dark.
    void themeButtonsMarkTheDocument_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << QString("theme-dark") << true << QString();
        QTest::newRow("charcoal") << QString("theme-charcoal") << true << QString("charcoal");
        QTest::newRow("night") << QString("theme-night") << true << QString("night");
        QTest::newRow("light") << QString("theme-light") << false << QString();
        QTest::newRow("toggle") << QString("theme-toggle-dark") << true << QString();
    }
    void themeButtonsMarkTheDocument()
    {
        QFETCH(QString, action);
        QFETCH(bool, dark);
        QFETCH(QString, theme);
        QVERIFY(load(QStringLiteral("/controls")));
        click(QStringLiteral("[data-action='%1']").arg(action));
        QCOMPARE(eval(QStringLiteral("document.documentElement.classList.contains('dark')")).toBool(), dark);
        // A missing attribute is null in the page; the fallback makes it an empty string, which
        // equals the empty QString of the rows without a name.
        QCOMPARE(eval(QStringLiteral("document.documentElement.getAttribute('data-bw-theme') || ''")).toString(),
                 theme);
    }

    void storageFixturesHoldWhatTheySay_data()
    {
        QTest::addColumn<QString>("action");
        // Each check is a script expression that is put into the probe below, where raw and s are
        // defined. Where raw does not parse, s stays null, so those rows look at raw only.
        QTest::addColumn<QString>("check"); // true once the fixture is in place; s: parsed, raw: text

        QTest::newRow("signed in")
            << QString("storage-signed-in")
            << QString("typeof s.session.access_token === 'string' && typeof s.session.refresh_token === 'string'"
                       " && s.user.id === 'usr_4b7e1f20' && typeof s.updated_at === 'number'");
        QTest::newRow("numeric refresh token")
            << QString("storage-numeric-refresh")
            << QString("s.session.refresh_token === 12345 && s.user.id === 'usr_4b7e1f20'");
        QTest::newRow("no user id") << QString("storage-no-user-id")
                                    << QString("!('user' in s) && s.session.access_token.length > 0");
        QTest::newRow("malformed") << QString("storage-malformed")
                                   << QString("raw === '{\"session\": {\"access_token\": '");
        QTest::newRow("null") << QString("storage-json-null") << QString("raw === 'null'");
        QTest::newRow("signed out") << QString("storage-signed-out") << QString("raw === null");
    }
    void storageFixturesHoldWhatTheySay()
    {
        QFETCH(QString, action);
        QFETCH(QString, check);
        QVERIFY(load(QStringLiteral("/controls")));
        // An old value is put in first so that a change can be seen. Without it the signed-out row
        // would hold before the click, because the storage starts out empty.
        eval(QStringLiteral("localStorage.setItem('bw.auth.state.v1', '{\"session\":{\"access_token\":\"old\"}}')"));
        click(QStringLiteral("[data-action='%1']").arg(action));
        // The test against the old text comes before the row's check and cuts it short: until the
        // click has taken effect, s has no user, and s.user.id would throw on each poll.
        const QString probe =
            QStringLiteral("(() => { const raw = localStorage.getItem('bw.auth.state.v1'); let s = null;"
                           " try { s = JSON.parse(raw); } catch (e) {} return raw !== "
                           "'{\"session\":{\"access_token\":\"old\"}}' && (%1); })()")
                .arg(check);
        QTRY_VERIFY(eval(probe).toBool());
    }

    void theSignedInFixtureHoldsTokensTheFakeAccepts()
    {
        QVERIFY(load(QStringLiteral("/controls")));
        click(QStringLiteral("[data-action='storage-signed-in']"));
        // Falls back to an empty string while nothing is stored, so that polling does not throw.
        const QString read = QStringLiteral("(JSON.parse(localStorage.getItem('bw.auth.state.v1') || 'null') || "
                                            "{session: {}}).session.access_token || ''");
        QTRY_VERIFY(!eval(read).toString().isEmpty());
        // Sent straight from the test with the token read from the page, so it is the fake's own
        // verdict on the token, apart from what the app makes of it.
        QCOMPARE(FakeHttp(*m_fake).get("/api/profile", eval(read).toString()).status, 200);
        QTRY_COMPARE(eval(QStringLiteral("document.getElementById('session-state').textContent")).toString(),
                     QStringLiteral("signed in as Jonas Albrecht"));
    }

    void theSignInPageSignsTheDemoUserInByItself()
    {
        // Must be set before the load, since the app gets to the sign-in page while it starts.
        m_fake->setAutoSignIn(true);
        QVERIFY(load(QStringLiteral("/")));
        QTRY_COMPARE(eval(QStringLiteral("document.getElementById('session-state').textContent")).toString(),
                     QStringLiteral("signed in as Jonas Albrecht"));
        // The address ends at the home, while the list of routes still holds /login: the app went
        // through the sign-in page and came back, instead of having been signed in from the start.
        QCOMPARE(eval(QStringLiteral("location.pathname")).toString(), QStringLiteral("/"));
        QVERIFY(eval(QStringLiteral("window.__routes.map(r => r.path).join(' ')"))
                    .toString()
                    .contains(QLatin1String("/login")));
    }

    void theBrowserFlowLandsACodeThatSignsIn()
    {
        // The target is the service's address and not a page of the app. load() still fits, as it
        // waits for window.__fake, which appears only once the flow has led back to the app.
        QVERIFY(load(QStringLiteral("/api/auth/google")));
        QTRY_COMPARE(eval(QStringLiteral("document.getElementById('session-state').textContent")).toString(),
                     QStringLiteral("signed in as Jonas Albrecht"));
        // The path is compared together with the query, so a code left behind in the address would
        // fail here. The next line asks for exactly one signed-in entry, which would catch a code
        // that was used twice.
        QCOMPARE(eval(QStringLiteral("location.pathname + location.search")).toString(), QStringLiteral("/"));
        QCOMPARE(logged({QStringLiteral("signed-in")}), QStringList{QStringLiteral("signed-in")});
    }

    void theForeignFrameCannotPostButFollowsBrindlewickLinks()
    {
        QVERIFY(load(QStringLiteral("/controls")));
        // The frame loads on its own, after or before the page. Its ready message shows that it is
        // listening; a click sent earlier could be lost.
        QTRY_VERIFY(!frameReport(QStringLiteral("ready")).isEmpty());
        QCOMPARE(frameReport(QStringLiteral("ready")).value(QStringLiteral("origin")).toString(),
                 originOf(m_fake->foreignBaseUrl()));

        eval(QStringLiteral("window.__posted.length = 0"));
        click(QStringLiteral("[data-action='frame-post']"));
        // Waits until the frame says that it has tried. Only then does an empty window.__posted
        // mean that nothing got through, and not that it is too early to tell.
        QTRY_VERIFY(!frameReport(QStringLiteral("posted")).isEmpty());
        const QJsonObject posted = frameReport(QStringLiteral("posted")).value(QStringLiteral("data")).toObject();
        QCOMPARE(posted.value(QStringLiteral("ownBridge")).toBool(), false);
        // The frame is of another origin, so the browser's same-origin policy stops it from
        // reaching into the parent window, where the API does exist.
        QCOMPARE(posted.value(QStringLiteral("parentBridge")).toString(), QStringLiteral("blocked"));
        QCOMPARE(eval(QStringLiteral("window.__posted.length")).toInt(), 0);

        click(QStringLiteral("[data-action='frame-deep-link']"));
        // The same kind of link is followed once inside the frame and once in the page, and the
        // flag must tell them apart. The first was refused by ProbePage, so the page is still
        // there for the second click.
        QTRY_VERIFY(navigated(QStringLiteral("brindlewick://nav/tasks"), false));
        click(QStringLiteral("#link-deep"));
        QTRY_VERIFY(navigated(QStringLiteral("brindlewick://nav/inbox"), true));
    }

    void mediaRequestsComeFromTheirOwnOrigin()
    {
        QVERIFY(load(QStringLiteral("/controls")));
        QTRY_VERIFY(!frameReport(QStringLiteral("ready")).isEmpty());

        click(QStringLiteral("[data-action='media']"));
        QTRY_COMPARE(logged({QStringLiteral("media")}).size(), 1);
        // Compares the whole list: one request, from the app's own origin, and none from the frame
        // so far.
        QCOMPARE(m_page->permissionOrigins, QStringList{originOf(m_fake->baseUrl())});
        QCOMPARE(eval(QStringLiteral("window.__log.find(e => e.kind === 'media').outcome")).toString(),
                 QStringLiteral("granted"));

        click(QStringLiteral("[data-action='frame-media']"));
        QTRY_VERIFY(!frameReport(QStringLiteral("media")).isEmpty());
        // The app's request took index 0, so the frame's is at 1. value() gives an empty string if
        // there is none, which fails the comparison instead of running past the end.
        QCOMPARE(m_page->permissionOrigins.value(1), originOf(m_fake->foreignBaseUrl()));
        // NotAllowedError is what a browser reports to a page whose media request was denied, so
        // ProbePage's refusal has reached the frame.
        QCOMPARE(frameReport(QStringLiteral("media"))
                     .value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("outcome"))
                     .toString(),
                 QStringLiteral("NotAllowedError"));
    }

    void theConfirmAnswerReachesThePage()
    {
        QVERIFY(load(QStringLiteral("/controls")));
        click(QStringLiteral("[data-action='confirm']"));
        QTRY_COMPARE(eval(QStringLiteral("JSON.stringify(window.__log.filter(e => e.kind === 'confirm'))")).toString(),
                     QStringLiteral(R"([{"kind":"confirm","result":false}])"));
    }

    // The home on the fake's day moved to today, as the program serves it:
    // signed out it offers the sign-in and asks the service for nothing; a
    // click on it and on the demo sign-in shows today's meetings and tasks,
    // and the overdue ones, by title.
    void theHomeShowsTheSignedInUsersDay()
    {
        // Kept to be put back at the end, as the fake is shared with the tests that follow.
        const bwfake::Fixture written = m_fake->fixture();
        // Today's date, but a fixed hour: what is late and what is still ahead must not depend on
        // when the test runs. The fixture and the service's clock are both set to this one moment,
        // before the page asks for anything.
        const QDateTime now(QDate::currentDate(), QTime(10, 0));
        m_fake->setFixture(bwfake::movedFixture(written, now));
        m_fake->setNow(static_cast<double>(now.toSecsSinceEpoch()));
        // Counting starts here, so the zero below is about this page and not about earlier tests.
        m_fake->clearRequests();
        QVERIFY(load(QStringLiteral("/")));
        QTRY_VERIFY(eval(QStringLiteral("!!document.getElementById('day-sign-in')")).toBool());
        QVERIFY(eval(QStringLiteral("document.getElementById('day').hidden")).toBool());
        // Checked once the sign-in is on show, when the home has already decided what to do
        // without a session.
        QCOMPARE(m_fake->requestCount("GET", QStringLiteral("tasks/dashboard")), 0);

        click(QStringLiteral("#day-sign-in"));
        QTRY_COMPARE(eval(QStringLiteral("document.body.dataset.route")).toString(), QStringLiteral("/login"));
        click(QStringLiteral("[data-action='sign-in-demo']"));
        QTRY_VERIFY(!eval(QStringLiteral("document.getElementById('day').hidden")).toBool());
        QCOMPARE(eval(QStringLiteral("location.pathname")).toString(), QStringLiteral("/"));

        const QString meetings = eval(QStringLiteral("document.getElementById('day-meetings').innerText")).toString();
        // The title doubles as the failure message, since the line number alone would not tell
        // which round of the loop failed.
        for (const char* title : {"Year-end planning week", "Atlas product sync", "1:1 Lena / Jonas",
                                  "Vendor contract review with Legal", "H1 hiring plan: leadership review"})
            QVERIFY2(meetings.contains(QLatin1String(title)), title);
        const QString tasks = eval(QStringLiteral("document.getElementById('day-tasks').innerText")).toString();
        for (const char* title : {"Prepare talking points for the Atlas sync", "Book flights for the Lisbon offsite",
                                  "Submit the November expense report", "Send Q4 budget variance to Finance"})
            QVERIFY2(tasks.contains(QLatin1String(title)), title);
        // The list has to leave things out as well; showing every task of the fixture would pass
        // the loop above.
        for (const char* title : {"Prepare the OKR check-in", "Publish release notes for 3.2"})
            QVERIFY2(!tasks.contains(QLatin1String(title)), title);
        // At 10:00 the task due at 09:15 is late; the one at 10:30 is still ahead.
        const auto detailOf = [this](const char* title) {
            return eval(QStringLiteral("[...document.querySelectorAll('#day-tasks li')].filter(li => "
                                       "li.querySelector('.title').textContent === '%1')"
                                       ".map(li => li.className + '|' + li.querySelector('.detail').textContent)"
                                       ".join()")
                            .arg(QLatin1String(title)))
                .toString();
        };
        QCOMPARE(detailOf("Prepare talking points for the Atlas sync"), QStringLiteral("overdue|late, due 09:15"));
        QCOMPARE(detailOf("Reply to Marco about the vendor contract"), QStringLiteral("|due 10:30"));
        QCOMPARE(detailOf("Draft the H1 hiring plan"), QStringLiteral("|due 16:00"));
        QCOMPARE(eval(QStringLiteral("document.getElementById('session-state').dataset.user")).toString(), demoUser);
        QVERIFY(eval(QStringLiteral("document.getElementById('day-title').textContent"))
                    .toString()
                    .contains(QString::number(now.date().day())));
        QVERIFY(!eval(QStringLiteral("document.getElementById('day-inbox').innerText")).toString().isEmpty());
        // No test controls and no raw tokens on the home.
        QVERIFY(eval(QStringLiteral("document.getElementById('controls').hidden")).toBool());
        // A real null means that the attribute is absent, so the frame has not been given an
        // address on the home. A failed eval() gives Undefined, which does not equal Null.
        QCOMPARE(eval(QStringLiteral("document.getElementById('foreign-frame').getAttribute('src')")),
                 QJsonValue(QJsonValue::Null));

        // Undoes setNow() and the move, so that later tests meet the fixture as written and a
        // running clock.
        m_fake->setClock(platform::Clock::system());
        m_fake->setFixture(written);
    }

    // Three ways to be without a session: nothing stored, a well-formed one whose token the
    // service does not accept, and text that ends in the middle of its JSON. Each has its own
    // wording, so the home must tell them apart and not merely fail to sign in.
    void theHomeOffersTheSignInWithoutAWorkingSession_data()
    {
        QTest::addColumn<QString>("stored"); // script giving what "bw.auth.state.v1" holds; null: nothing
        QTest::addColumn<QString>("saying");
        QTest::newRow("nothing stored") << QStringLiteral("null") << QStringLiteral("You are signed out.");
        QTest::newRow("a session the service refuses")
            << QStringLiteral("JSON.stringify({session: {access_token: 'revoked', refresh_token: 'r'},"
                              " user: {id: 'usr_4b7e1f20'}, updated_at: 1})")
            << QStringLiteral("Your session has ended.");
        QTest::newRow("unreadable") << QStringLiteral("'{\"session\": '")
                                    << QStringLiteral("Your session could not be read.");
    }
    void theHomeOffersTheSignInWithoutAWorkingSession()
    {
        QFETCH(QString, stored);
        QFETCH(QString, saying);
        m_fake->clearRequests();
        // The first load is there only to have a document of the app's origin in which the storage
        // can be written. The second one then starts the app with that storage in place.
        QVERIFY(load(QStringLiteral("/controls")));
        // The if is a statement, so it needs a function around it to be an expression for eval().
        eval(QStringLiteral("(() => { const v = %1; if (v === null) localStorage.clear();"
                            " else localStorage.setItem('bw.auth.state.v1', v); })()")
                 .arg(stored));
        QVERIFY(load(QStringLiteral("/")));
        // Only the beginning is compared, which leaves the app free to add to the sentence.
        QTRY_VERIFY(eval(QStringLiteral("document.getElementById('day-state').textContent")).toString().startsWith(saying));
        QCOMPARE(eval(QStringLiteral("new URL(document.getElementById('day-sign-in').href).pathname")).toString(),
                 QStringLiteral("/login"));
        QVERIFY(eval(QStringLiteral("document.getElementById('day').hidden")).toBool());
        // Even the refused session, which does carry a refresh token, must not make the page try
        // to renew it. The count is read after the text has appeared, when the page has made up
        // its mind.
        QCOMPARE(m_fake->requestCount("POST", QStringLiteral("auth/refresh")), 0);
    }
};

// Written out instead of using a QTest main macro, because the scheme and the attribute have to be
// set before the application object exists. The engine reads its list of schemes as it starts and
// takes no later additions.
int main(int argc, char** argv)
{
    QWebEngineUrlScheme scheme("brindlewick");
    // With this syntax everything after the colon is an opaque path, with no host or port to be
    // parsed or normalised.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // Declared after the application and so destroyed before it, along with any engine objects it
    // still holds.
    TestFakeWebAppEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fakewebapp_engine.moc"
