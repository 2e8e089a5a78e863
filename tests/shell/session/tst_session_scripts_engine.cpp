// The session page scripts in the real web engine on the fake web app's
// stored-session fixtures: what the read gives, what the write-back changes
// and answers, and when the document-start seed hands the page newer tokens.

#include "Brindlewick/shell/session/SessionPage.h"
#include "Brindlewick/shell/session/SessionPageScripts.h"
#include "tools/fake-service/FakeService.h"
#include "support/EventWait.h"
#include "tools/fake-service/Fixture.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// The user id the signed-in fixtures carry; a row that uses another id stands for a different
// account.
const QString demoUser = QStringLiteral("usr_4b7e1f20");

} // namespace

// The helpers build on one another: run waits for a script's answer, eval turns an expression into
// JSON, and stored reads the session text through eval. Since the engine answers asynchronously,
// each of them turns the event loop until the answer is in, and the tests can read as straight
// sequences.
class TestSessionScriptsEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<bwfake::FakeService> m_fake;
    // Declared before the page that uses it, so that the page is destroyed first even if
    // cleanupTestCase never runs.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;

    // The raw answer of a script; invalid when none came within 10 s.
    QVariant run(const QString& script)
    {
        // The optional tells "no answer yet" from an answer that is itself null or invalid.
        std::optional<QVariant> result;
        m_page->runJavaScript(script, [&](const QVariant& value) { result = value; });
        if (!waitUntil([&] { return result.has_value(); }, 10000))
            return {};
        return *result;
    }

    QJsonValue eval(const QString& expression)
    {
        // Going through JSON keeps objects, arrays and null exact: 1 + 1 comes back as {"v":2} and
        // yields 2. The text is placed in parentheses, so it must be an expression, not a
        // statement. An undefined result or a time-out gives an undefined value.
        const QVariant answer = run(QStringLiteral("JSON.stringify({v: (%1)})").arg(expression));
        return QJsonDocument::fromJson(answer.toString().toUtf8()).object().value(QStringLiteral("v"));
    }

    // A missing item is null in the page and becomes an empty string here, so signed-out storage
    // can be compared like any other.
    QString stored() { return eval(QStringLiteral("localStorage.getItem('bw.auth.state.v1')")).toString(); }

    bool load(QWebEnginePage* page, const QString& target)
    {
        // The spy has to exist before the load starts, or an early signal would be missed.
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        page->load(QUrl(m_fake->baseUrl().toString() + target));
        // Looks for any successful finish, not just the first signal, so a failed one does not end
        // the wait while a good one may still follow.
        const auto succeeded = [&] {
            return std::any_of(finished.cbegin(), finished.cend(),
                               [](const QList<QVariant>& a) { return a.first().toBool(); });
        };
        return waitUntil(succeeded, 30000);
    }

    // Loads the app's test controls and puts one of its stored-session
    // fixtures in place.
    void fixture(const QString& action)
    {
        QVERIFY(load(m_page.get(), QStringLiteral("/controls")));
        // A finished load does not prove that the app's scripts have set up the test controls, so
        // their object is awaited as well.
        QTRY_VERIFY(eval(QStringLiteral("!!window.__fake")).toBool());
        // A marker that no fixture leaves behind. Once it is gone the action has taken effect, and
        // that also works for a fixture that removes the item.
        eval(QStringLiteral("localStorage.setItem('bw.auth.state.v1', 'before')"));
        // The trailing 0 makes the expression's value a plain number, whatever run itself returns.
        eval(QStringLiteral("(window.__fake.run('%1'), 0)").arg(action));
        QTRY_VERIFY(stored() != QLatin1String("before"));
    }

    // Empty when the script failed to give a value. Malformed storage is not such a case for the
    // read: it still answers, with the state "error".
    std::optional<QVariant> read() { return SessionPageScripts::unwrap(run(SessionPageScripts::readScript())); }

private Q_SLOTS:
    // One fake and one page serve every test: each test loads the app afresh
    // and puts its own fixture in the shared storage first.
    void initTestCase()
    {
        // A profile made without a storage name is off the record, so no session is left on disk
        // for the next run.
        m_profile = std::make_unique<QWebEngineProfile>();
        m_fake =
            std::make_unique<bwfake::FakeService>(*bwfake::Fixture::fromFile(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
        QVERIFY(m_fake->start());
        m_page = std::make_unique<QWebEnginePage>(m_profile.get());
    }

    void cleanupTestCase()
    {
        // The page goes before the profile it was made with, as Qt WebEngine requires.
        m_page.reset();
        m_fake.reset();
        m_profile.reset();
    }

    void readGivesWhatThePageHolds_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QString>("userId");
        QTest::newRow("signed in") << "storage-signed-in"
                                   << "ok" << true << demoUser;
        // A refresh token that is not a string is treated as absent, while the rest of the session
        // still counts as signed in.
        QTest::newRow("numeric refresh token") << "storage-numeric-refresh"
                                               << "ok" << false << demoUser;
        QTest::newRow("no user id") << "storage-no-user-id"
                                    << "ok" << true << QString();
        QTest::newRow("signed out") << "storage-signed-out"
                                    << "none" << false << QString();
        QTest::newRow("json null") << "storage-json-null"
                                   << "none" << false << QString();
        // Text that cannot be parsed must come out as undecided, not signed out, or a damaged item
        // would look like a sign-out.
        QTest::newRow("malformed") << "storage-malformed"
                                   << "error" << false << QString();
    }
    void readGivesWhatThePageHolds()
    {
        QFETCH(QString, action);
        QFETCH(QString, state);
        QFETCH(bool, refresh);
        QFETCH(QString, userId);
        fixture(action);
        const std::optional<QVariant> value = read();
        QVERIFY(value);
        const WebSessionReading reading = WebSessionReading::interpret(*value);
        QCOMPARE(value->toMap().value(QStringLiteral("state")).toString(), state);
        if (state != QLatin1String("ok")) {
            QCOMPARE(reading.kind,
                     state == QLatin1String("none") ? WebSessionReading::Kind::signedOut
                                                    : WebSessionReading::Kind::undecided);
            return;
        }
        QCOMPARE(reading.kind, WebSessionReading::Kind::signedIn);
        // The expected values are read from the page's storage, so the test does not depend on the
        // tokens the fixture uses.
        const QJsonObject s = QJsonDocument::fromJson(stored().toUtf8()).object();
        QCOMPARE(reading.session->access, s.value("session").toObject().value("access_token").toString());
        QCOMPARE(reading.session->refresh.has_value(), refresh);
        QCOMPARE(reading.session->userId.value_or(QString()), userId);
        QCOMPARE(reading.session->updatedAt, s.value("updated_at").toDouble());
        // A missing time would read as 0 on both sides and pass the comparison above; this rules
        // that out.
        QVERIFY(reading.session->updatedAt > 0);
    }

    void writeBackChangesOnlyTheTokens_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("answer");
        QTest::newRow("same user") << "storage-signed-in" << demoUser << "ok";
        QTest::newRow("no user id given") << "storage-signed-in" << QString() << "ok";
        // The write is refused only when both sides name a user and the names differ. If either id
        // is missing, as in the rows before and after this one, the tokens are written.
        QTest::newRow("other user") << "storage-signed-in"
                                    << "usr_other"
                                    << "other-user";
        QTest::newRow("page names no user") << "storage-no-user-id"
                                            << "usr_other"
                                            << "ok";
        QTest::newRow("numeric refresh token") << "storage-numeric-refresh" << demoUser << "ok";
        QTest::newRow("signed out") << "storage-signed-out" << demoUser << "none";
        QTest::newRow("json null") << "storage-json-null" << demoUser << "none";
    }
    void writeBackChangesOnlyTheTokens()
    {
        QFETCH(QString, action);
        QFETCH(QString, userId);
        QFETCH(QString, answer);
        fixture(action);
        const QString before = stored();
        // Putting the fixture in place may have logged events of its own; the log is emptied so
        // that only the write-back's are counted.
        eval(QStringLiteral("(window.__log.length = 0)"));
        // Taken from the page's clock, as a lower bound for the updated_at that the script writes.
        const double start = eval(QStringLiteral("Date.now()")).toDouble();
        // A token with characters a raw splice would break on.
        const QString access = QStringLiteral("new\"access'\\\n</script>");
        // No refresh token is passed, and the page must then hold null rather than keep its old
        // one. An empty userId in the table stands for no id at all.
        const std::optional<QVariant> value = SessionPageScripts::unwrap(run(SessionPageScripts::writeBackScript(
            access, std::nullopt, userId.isEmpty() ? std::nullopt : std::optional<QString>(userId))));
        QVERIFY(value);
        QCOMPARE(value->toString(), answer);
        if (answer != QLatin1String("ok")) {
            // A refusal must leave the stored text identical and must not announce a change.
            QCOMPARE(stored(), before);
            QCOMPARE(eval(QStringLiteral("window.__log.filter(e => e.kind === 'storage').length")).toInt(), 0);
            return;
        }
        QJsonObject was = QJsonDocument::fromJson(before.toUtf8()).object();
        const QJsonObject now = QJsonDocument::fromJson(stored().toUtf8()).object();
        QCOMPARE(now.value("session").toObject().value("access_token").toString(), access);
        QVERIFY(now.value("session").toObject().value("refresh_token").isNull());
        QVERIFY(now.value("updated_at").toDouble() >= start);
        // Everything else is as the page left it.
        QJsonObject session = was.value("session").toObject();
        // Builds the expected state from the old one by changing just the two tokens and the time.
        // JSON objects are values in Qt, so the edited session has to be put back into its parent.
        // The time cannot be predicted, so it is copied from the result after the check above has
        // bounded it.
        session.insert("access_token", access);
        session.insert("refresh_token", QJsonValue::Null);
        was.insert("session", session);
        was.insert("updated_at", now.value("updated_at"));
        QCOMPARE(now, was);
        // The page hears of it as it would of another tab's change.
        const QJsonArray events = eval(QStringLiteral("window.__log.filter(e => e.kind === 'storage')")).toArray();
        // A browser does not send a storage event to the document that made the change, so the
        // script has to dispatch one itself, exactly once and with the old and new text.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).toObject().value("oldValue").toString(), before);
        QCOMPARE(events.at(0).toObject().value("newValue").toString(), stored());
    }

    void writeBackOnMalformedStorageFails()
    {
        fixture(QStringLiteral("storage-malformed"));
        // Here an empty unwrap is the expected outcome: there is no session to put the tokens
        // into, and the broken text must stay as it was.
        QVERIFY(!SessionPageScripts::unwrap(run(SessionPageScripts::writeBackScript("a", "r", demoUser))));
        QCOMPARE(stored(), QStringLiteral("{\"session\": {\"access_token\": "));
    }

    void seedReplacesOnlyOlderStateOfTheSameUser_data()
    {
        QTest::addColumn<double>("offsetMs"); // the payload's time against the page's
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("replaced");
        // The seed has to be strictly newer. Equal times keep the page's state, and one
        // millisecond is enough to replace it.
        QTest::newRow("equal time") << 0.0 << demoUser << false;
        QTest::newRow("1 ms newer") << 1.0 << demoUser << true;
        QTest::newRow("older") << -1000.0 << demoUser << false;
        QTest::newRow("newer, other user") << 1000.0 << "usr_other" << false;
        QTest::newRow("newer, no user id") << 1000.0 << QString() << true;
    }
    void seedReplacesOnlyOlderStateOfTheSameUser()
    {
        QFETCH(double, offsetMs);
        QFETCH(QString, userId);
        QFETCH(bool, replaced);
        fixture(QStringLiteral("storage-signed-in"));
        const QString before = stored();
        const double pageTime = QJsonDocument::fromJson(before.toUtf8()).object().value("updated_at").toDouble();

        BWSession session;
        session.accessToken = QStringLiteral("seeded-access");
        session.refreshToken = QStringLiteral("seeded-refresh");
        // The id is left unset, not set to an empty string, so that the "no user id" row tests a
        // missing id.
        if (!userId.isEmpty())
            session.userID = userId;
        // The page counts in milliseconds and this constructor takes seconds: 1000001 becomes
        // 1000.001. The one-millisecond row therefore needs the fraction to survive the way into
        // the script.
        session.updatedAt = platform::Instant::fromSecondsSince1970((pageTime + offsetMs) / 1000);
        session.origin = BWSession::Origin::native;
        const QString origin = m_fake->baseUrl().toString();
        const std::optional<QString> source = SessionPageScripts::seedScript(session, origin);
        QVERIFY(source);

        // A second page of the same profile, seeded, shares the storage.
        QWebEnginePage seeded(m_profile.get());
        // Has to come before the load, since a document-start script runs only in documents
        // created after it was added. The wrapper is a temporary, and the script stays with the
        // page after it is gone.
        WebEngineSessionPage(&seeded).addDocumentStartScript(QStringLiteral("seed"), *source);
        // Asked of the first page, which is still open on the same origin. The two readings
        // bracket the seeded page's load.
        const double loadingAt = eval(QStringLiteral("Date.now()")).toDouble();
        QVERIFY(load(&seeded, QStringLiteral("/inbox")));
        const double loadedAt = eval(QStringLiteral("Date.now()")).toDouble();
        const QJsonObject now = QJsonDocument::fromJson(stored().toUtf8()).object();
        if (!replaced) {
            QCOMPARE(stored(), before);
            return;
        }
        QCOMPARE(now.value("session").toObject().value("access_token").toString(), QStringLiteral("seeded-access"));
        QCOMPARE(now.value("session").toObject().value("refresh_token").toString(), QStringLiteral("seeded-refresh"));
        // The seed brings tokens, not a user: the page's own user object remains, even in the row
        // whose session names nobody.
        QCOMPARE(now.value("user").toObject().value("id").toString(), demoUser);
        // The page's own clock while the seeded page loaded, not the payload's time.
        QVERIFY(now.value("updated_at").toDouble() >= loadingAt);
        QVERIFY(now.value("updated_at").toDouble() <= loadedAt);
        // Unlike a write-back, the seed sends no storage event to the page.
        QVariant events;
        std::optional<QVariant> answer;
        // Run on the seeded page directly, because run and eval speak to the first page, which has
        // a log of its own.
        seeded.runJavaScript(QStringLiteral("window.__log.filter(e => e.kind === 'storage').length"),
                             [&](const QVariant& v) { answer = v; });
        QVERIFY(waitUntil([&] { return answer.has_value(); }, 10000));
        QCOMPARE(answer->toInt(), 0);
    }

    void seedDoesNothingOnAnotherOrigin()
    {
        fixture(QStringLiteral("storage-signed-in"));
        const QString before = stored();
        BWSession session;
        session.accessToken = QStringLiteral("seeded-access");
        // This lies in the year 2096, newer than what the page holds, and the session names no
        // user. Time and user would both let the seed through, which leaves the origin as the only
        // reason to hold it back.
        session.updatedAt = platform::Instant::fromSecondsSince1970(4e9);
        session.origin = BWSession::Origin::native;
        // Same host, another port: another program.
        QUrl other = m_fake->baseUrl();
        // With the service on port 8080, for example, the seed would be made for 8081, while the
        // page below still loads from 8080.
        other.setPort(other.port() + 1);
        QWebEnginePage seeded(m_profile.get());
        WebEngineSessionPage(&seeded).addDocumentStartScript(
            QStringLiteral("seed"), *SessionPageScripts::seedScript(session, other.toString()));
        QVERIFY(load(&seeded, QStringLiteral("/")));
        QCOMPARE(stored(), before);
    }
};

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute takes effect only if set before
    // the application object exists. That is why main is written out instead of using a QTEST
    // macro.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestSessionScriptsEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_session_scripts_engine.moc"
