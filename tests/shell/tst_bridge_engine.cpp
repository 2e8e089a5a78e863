/*
 * Runs scripts in a live page and checks what crosses the bridge in both directions. Messages
 * posted by the page reach a handler added to the shared DesktopBridge, which appends them to
 * m_messages; received() turns that list into text to compare. The other way,
 * DesktopBridge::send() passes a message to a view, and the tests read back what the page noted in
 * window.__log. Most tests share one view and one message list, so a check that nothing arrived
 * has meaning only after settle().
 */
#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/web/BWWebProfile.h"
#include "shell/EngineFixture.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTest>

// The page bridge in the real engine, on pages served from loopback.
class TestBridgeEngine : public QObject {
    Q_OBJECT
    EngineFixture m_fixture;
    std::unique_ptr<BWWebView> m_view;
    QList<BridgeMessage> m_messages;

    QVariant evaluate(const QString& script) { return EngineFixture::evaluate(m_view.get(), script); }

    // One line per message: the type, a space, the payload as compact JSON. Object keys come out
    // in alphabetical order, whatever order the page wrote them in, so {type: 'badge', count: 3}
    // reads {"count":3,"type":"badge"}; expected strings must follow that.
    QStringList received() const
    {
        QStringList lines;
        for (const BridgeMessage& message : m_messages) {
            lines.append(
                message.type + QLatin1Char(' ')
                + QString::fromUtf8(QJsonDocument::fromVariant(message.payload).toJson(QJsonDocument::Compact)));
        }
        return lines;
    }

    // Posts a last message and waits for it: whatever was posted before it
    // has been delivered or dropped by then.
    bool settle()
    {
        // Relies on messages arriving in the order they were posted: the sentinel takes the same
        // way as the page's own posts, so it cannot overtake them.
        evaluate(QStringLiteral("window.brindlewick.postMessage({type: 'sentinel'})"));
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            // Only the newest message is looked at. The sentinel is taken off again so that
            // received() shows just what the test caused.
            if (!m_messages.isEmpty() && m_messages.last().type == QLatin1String("sentinel")) {
                m_messages.removeLast();
                return true;
            }
            QTest::qWait(20);
        }
        return false;
    }

    static QtMessageHandler s_previousHandler;
    static QStringList* s_logLines;
    static void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Null outside consoleLinesNeverReachOurLog(): the line is then passed on without being
        // kept.
        if (s_logLines)
            s_logLines->append(message);
        s_previousHandler(type, context, message);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        // Added before the view is made, so that the theme report of the first load is not missed.
        DesktopBridge::shared().appendHandler([this](const BridgeMessage& message) { m_messages.append(message); });
        m_view = EngineFixture::loadedView();
        QVERIFY(m_view);
        // The theme reporter's first report, at the document's load.
        QTRY_VERIFY_WITH_TIMEOUT(
            received().contains(QStringLiteral("theme-changed {\"source\":\"observed\",\"theme\":\"light\"}")), 10000);
    }

    void init()
    {
        // Runs before every test and every data row. Waiting comes first: a late message of the
        // test before would otherwise arrive after the clearing and count in this one.
        QVERIFY(settle());
        m_messages.clear();
    }

    void cleanupTestCase() { m_view.reset(); }

    void thePageAPIDescribesTheShell()
    {
        const QVariantList facts =
            evaluate(QStringLiteral(
                         "[brindlewick.platform, brindlewick.shell, brindlewick.version, brindlewick.getPlatform(),"
                         " brindlewick.isNativePlatform(), document.documentElement.getAttribute('data-shell'),"
                         " Object.isFrozen(brindlewick)]"))
                .toList();
        QCOMPARE(facts, (QVariantList{"darwin", "macos-native", appVersion(), "macos", true, "macos", true}));
        QVERIFY(evaluate(QStringLiteral("navigator.userAgent")).toString().endsWith(BWWebProfile::userAgentSuffix()));
    }

    // An empty expected list means that the message is dropped without reaching the handler.
    void postsFromThePageReachTheSubscribers_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("postMessage") << "brindlewick.postMessage({type: 'badge', payload: {count: 3}})"
                                     << QStringList{"badge {\"count\":3}"};
        QTest::newRow("no payload") << "brindlewick.postMessage({type: 'capture-saved'})"
                                    << QStringList{"capture-saved {}"};
        QTest::newRow("payload not an object")
            << "brindlewick.postMessage({type: 'notify', payload: 'x'})" << QStringList{"notify {}"};
        QTest::newRow("numeric type") << "brindlewick.postMessage({type: 5})" << QStringList{};
        QTest::newRow("no type") << "brindlewick.postMessage({payload: {count: 1}})" << QStringList{};
        QTest::newRow("nothing") << "brindlewick.postMessage()" << QStringList{};
        // This row and the next two raise the event directly, without postMessage(). Here the
        // detail is valid JSON, but a string where an object is needed.
        QTest::newRow("body a string")
            << "document.dispatchEvent(new CustomEvent('__brindlewick_post', {detail: JSON.stringify('badge')}))"
            << QStringList{};
        QTest::newRow("body not JSON")
            << "document.dispatchEvent(new CustomEvent('__brindlewick_post', {detail: '{type: badge'}))"
            << QStringList{};
        QTest::newRow("detail an object")
            << "document.dispatchEvent(new CustomEvent('__brindlewick_post', {detail: {type: 'badge'}}))"
            << QStringList{};
        // Here the whole object becomes the payload, so the type appears in it as well;
        // postMessage() passes on its payload member alone.
        QTest::newRow("console form") << "console.log('ELECTRON_MESSAGE:' + JSON.stringify({type: 'badge', count: 3}))"
                                      << QStringList{"badge {\"count\":3,\"type\":\"badge\"}"};
        QTest::newRow("console not JSON") << "console.log('ELECTRON_MESSAGE:{nope')" << QStringList{};
        QTest::newRow("console other line") << "console.log('hello', 1)" << QStringList{};
        QTest::newRow("open-auth-url") << "brindlewick.openAuthUrl('https://accounts.example.com/o') instanceof Promise"
                                       << QStringList{"open-auth-url {\"url\":\"https://accounts.example.com/o\"}"};
    }
    void postsFromThePageReachTheSubscribers()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        evaluate(script);
        // Must come before the comparison: for rows that expect nothing, an immediate check would
        // pass even with the message still on its way.
        QVERIFY(settle());
        QCOMPARE(received(), expected);
    }

    void consoleLinesNeverReachOurLog()
    {
        QStringList lines;
        s_logLines = &lines;
        s_previousHandler = qInstallMessageHandler(captureLog);
        evaluate(
            QStringLiteral("console.log('secret-token-123'); console.error('secret-token-456');"
                           "console.log('ELECTRON_MESSAGE:' + JSON.stringify({type: 'x', t: 'secret-token-789'}))"));
        QVERIFY(settle());
        // Put back before `lines` goes out of scope, since s_logLines points at it.
        qInstallMessageHandler(s_previousHandler);
        s_logLines = nullptr;
        QVERIFY2(!lines.join(QLatin1Char('\n')).contains(QLatin1String("secret-token")), qPrintable(lines.join('\n')));
        // The console form still delivered its message.
        QCOMPARE(m_messages.size(), 1);
    }

    void aForeignFrameCannotPost()
    {
        evaluate(QStringLiteral("window.__frames = []; __addFrame('post')"));
        // The frame's own report shows that it did try, so the empty list below means a refused
        // message and not one that was never sent.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("JSON.stringify(window.__frames)")).toString(),
                                  QStringLiteral("[{\"frame\":\"post\",\"result\":\"tried\"}]"), 15000);
        QVERIFY(settle());
        QCOMPARE(received(), QStringList{});
    }

    void aPageOfAnOriginNoLongerAllowedIsNotHeard()
    {
        // The page's API was installed for the origin the view was made
        // with; the native side checks the origins in force now.
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), m_fixture.foreignOrigin());
        evaluate(QStringLiteral("brindlewick.postMessage({type: 'badge', payload: {count: 4}})"));
        // The allowed origin has to be back before settle(), whose sentinel comes from the same
        // page and would be refused as well.
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), m_fixture.appOrigin());
        QVERIFY(settle());
        QCOMPARE(received(), QStringList{});
    }

    // The order for one message is callback, listener, event. The auth-callback message leaves
    // three entries in the page's log; command, with no callback entry, leaves two.
    void nativeMessagesReachCallbacksThenListenersThenEvents()
    {
        evaluate(QStringLiteral("window.__log = []"));
        QVariantMap payload{{QStringLiteral("url"), QStringLiteral("brindlewick://auth/callback?code=1")},
                            {QStringLiteral("provider"), QStringLiteral("google")}};
        DesktopBridge::send(QStringLiteral("auth-callback"), payload, m_view.get());
        DesktopBridge::send(QStringLiteral("command"), {{QStringLiteral("name"), QStringLiteral("new-task")}},
                            m_view.get());
        const QString p = QStringLiteral("{\"provider\":\"google\",\"url\":\"brindlewick://auth/callback?code=1\"}");
        const QString head =
            QString::fromLatin1("[[\"auth\",%1],[\"listener:auth-callback\",%1],[\"event:auth-callback\",%1],").arg(p);
        const QString tail = QString::fromLatin1(
            "[\"listener:command\",{\"name\":\"new-task\"}],[\"event:command\",{\"name\":\"new-task\"}]]");
        const QString expected = head + tail;
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("JSON.stringify(window.__log)")).toString(), expected, 10000);
    }

    void textThatLooksLikeScriptStaysText()
    {
        evaluate(QStringLiteral("window.__log = []; window.__pwned = false"));
        // Pasted into a script as it stands, the quote and bracket would end the call and the
        // assignment would run. U+2028 counted as a line end inside string literals in older
        // JavaScript, and a closing script tag ends an inline script.
        const QString hostile = QStringLiteral("\"); window.__pwned = true; (\"\u2028</script>");
        DesktopBridge::send(QStringLiteral("command"), {{QStringLiteral("name"), hostile}}, m_view.get());
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("window.__log.length")).toInt(), 2, 10000);
        QCOMPARE(evaluate(QStringLiteral("window.__log[0][1].name")).toString(), hostile);
        QCOMPARE(evaluate(QStringLiteral("window.__pwned")).toBool(), false);
    }

    // The same function registered twice is called twice, so the first message brings n to 2. One
    // off() must remove both: the second message then adds nothing. Removing just one would give
    // 3, and merging duplicates would give 1.
    void offRemovesEveryRegistration()
    {
        QCOMPARE(
            evaluate(
                QStringLiteral(
                    "(() => { let n = 0; const f = () => n++;"
                    " brindlewick.on('x', f); brindlewick.on('x', f); brindlewick.__receive({type: 'x', payload: {}});"
                    " brindlewick.off('x', f); brindlewick.__receive({type: 'x', payload: {}}); return n; })()"))
                .toInt(),
            2);
    }

    void theThemeReporterPostsEachChangeOnce()
    {
        // Seven steps, five reports. The data-bw-theme value counts only beside the dark class:
        // night and charcoal are reported by name, the unknown sepia falls back to dark, and
        // removing dark gives light though charcoal is still set. Adding or removing the unrelated
        // class reports nothing.
        const QStringList steps{
            "document.documentElement.classList.add('dark')",
            "document.documentElement.classList.add('unrelated')",
            "document.documentElement.setAttribute('data-bw-theme', 'night')",
            "document.documentElement.setAttribute('data-bw-theme', 'sepia')",
            "document.documentElement.setAttribute('data-bw-theme', 'charcoal')",
            "document.documentElement.classList.remove('dark')",
            "document.documentElement.classList.remove('unrelated')",
        };
        // Separate evaluations, so that the reporter can see each state; in a single script those
        // in between could pass unnoticed.
        for (const QString& step : steps)
            evaluate(step);
        QVERIFY(settle());
        QCOMPARE(received(),
                 (QStringList{"theme-changed {\"source\":\"observed\",\"theme\":\"dark\"}",
                              "theme-changed {\"source\":\"observed\",\"theme\":\"night\"}",
                              "theme-changed {\"source\":\"observed\",\"theme\":\"dark\"}",
                              "theme-changed {\"source\":\"observed\",\"theme\":\"charcoal\"}",
                              "theme-changed {\"source\":\"observed\",\"theme\":\"light\"}"}));
    }

    void aNewDocumentGetsAFreshAPI()
    {
        evaluate(QStringLiteral("brindlewick.on('command', () => {}); window.__old = true"));
        QSignalSpy finished(m_view.get(), &QWebEngineView::loadFinished);
        m_view->reload();
        QVERIFY(finished.wait(20000));
        // init() has emptied the list, so the light report awaited below is the new document's.
        QCOMPARE(evaluate(QStringLiteral("typeof window.__old")).toString(), QStringLiteral("undefined"));
        // The first theme report of every document always posts.
        QTRY_VERIFY_WITH_TIMEOUT(
            received().contains(QStringLiteral("theme-changed {\"source\":\"observed\",\"theme\":\"light\"}")), 10000);
    }

    void sendingToAPageWithoutTheAPIDoesNothing()
    {
        BWWebView view(QStringLiteral("/"));
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        QVERIFY(finished.wait(20000));
        // The only page besides the web app's that the view shows.
        view.load(QUrl(QStringLiteral("about:blank")));
        QVERIFY(finished.wait(20000));
        DesktopBridge::send(QStringLiteral("command"), {{QStringLiteral("name"), QStringLiteral("search")}}, &view);
        QCOMPARE(EngineFixture::evaluate(&view, QStringLiteral("typeof window.brindlewick")).toString(),
                 QStringLiteral("undefined"));
    }
};

QtMessageHandler TestBridgeEngine::s_previousHandler = nullptr;
QStringList* TestBridgeEngine::s_logLines = nullptr;

QTEST_MAIN(TestBridgeEngine)
#include "tst_bridge_engine.moc"
