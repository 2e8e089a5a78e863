/*
 * Puts addresses and file names to WebPolicy directly, mostly from tables whose _data function
 * feeds the test of the same name. initTestCase sets the app's address first, because the rows
 * count on it to tell the app from foreign sites. Tests that carry something out build a policy
 * with a null view and then read m_handOvers, which lists what was opened, passed on as a deep
 * link or intercepted. init empties that log and installs it again before each row, so no test
 * depends on an earlier one. The download tests work on real files in temporary folders.
 */
#include "Brindlewick/shell/web/WebPolicy.h"
#include "shell/HandOverLog.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The navigation rules, download names and grants without a page; the
// engine tests show the same rules on real pages.
class TestWebPolicy : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    // Shared by the whole class; a row that expects no effect compares the lists with empty ones,
    // so leftovers from an earlier row would fail it.
    HandOverLog m_handOvers;

private Q_SLOTS:
    void initTestCase()
    {
        // Port 8787 makes an address the app's own in the tables below; the same host on 8788 or
        // 9999 counts as foreign.
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"),
                                                    QStringLiteral("http://127.0.0.1:8787"));
    }

    void init()
    {
        // Qt Test calls init before each data row, not just once per test function.
        m_handOvers.clear();
        // Installing again is needed because one test below sets two of the hooks to null, and
        // they are static, so they would stay null for the tests after it.
        m_handOvers.install();
    }

    void cleanupTestCase()
    {
        // The hooks are static and would otherwise outlast this object and its log.
        HandOverLog::uninstall();
    }

    // The decision rests on the scheme, the origin and whether the main frame navigates, so
    // several addresses appear twice with different answers.
    void navigation_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<WebPolicy::Navigation>("decision");
        using N = WebPolicy::Navigation;
        QTest::newRow("app page") << "http://127.0.0.1:8787/tasks" << true << N::Allow;
        // The port is part of the origin: 9999 is not 8787, so this page leaves the window
        // although the host is the same.
        QTest::newRow("app on another port") << "http://127.0.0.1:9999/" << true << N::HandOver;
        QTest::newRow("external https") << "https://example.com/" << true << N::HandOver;
        QTest::newRow("mailto") << "mailto:a@example.com" << true << N::HandOver;
        // Handed over from the main frame, while the same address in a frame is refused further
        // down.
        QTest::newRow("own scheme") << "brindlewick://open/inbox" << true << N::HandOver;
        QTest::newRow("tel") << "tel:+4930123" << true << N::Refuse;
        QTest::newRow("file") << "file:///etc/passwd" << true << N::Refuse;
        QTest::newRow("ftp") << "ftp://example.com/x" << true << N::Refuse;
        // A page of anyone's making never takes the application's window.
        QTest::newRow("about:blank") << "about:blank" << true << N::Allow;
        // Refused here but allowed in a frame, where it is the address of an iframe's inline
        // document. An exception for the whole about scheme would break this row.
        QTest::newRow("other about page") << "about:srcdoc" << true << N::Refuse;
        QTest::newRow("data") << "data:text/html,hi" << true << N::Refuse;
        // The app's origin inside a blob address does not help it into the main frame, although
        // the same origin is enough for a silent download below.
        QTest::newRow("blob") << "blob:http://127.0.0.1:8787/1234" << true << N::Refuse;
        QTest::newRow("no URL") << "" << true << N::Refuse;
        // Frames stay within web pages and hand nothing over.
        QTest::newRow("frame loads a web page") << "https://example.com/embed" << false << N::Allow;
        // Frames may show app and foreign pages alike; the origin matters only for the main frame.
        QTest::newRow("frame loads an app page") << "http://127.0.0.1:8787/embed" << false << N::Allow;
        QTest::newRow("frame's empty document") << "about:blank" << false << N::Allow;
        QTest::newRow("frame's inline document") << "about:srcdoc" << false << N::Allow;
        QTest::newRow("frame own scheme") << "brindlewick://open/inbox" << false << N::Refuse;
        QTest::newRow("frame tel") << "tel:+4930123" << false << N::Refuse;
        QTest::newRow("frame mailto") << "mailto:a@example.com" << false << N::Refuse;
        // A scheme nobody knows is refused, so a frame's permitted schemes have to be listed
        // rather than the forbidden ones.
        QTest::newRow("frame made-up scheme") << "made-up:x" << false << N::Refuse;
        QTest::newRow("frame data") << "data:text/html,hi" << false << N::Refuse;
        QTest::newRow("frame blob") << "blob:https://example.com/1234" << false << N::Refuse;
    }
    void navigation()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(WebPolicy::Navigation, decision);
        // This call only names the decision; handingOver below tests what carrying it out does.
        QCOMPARE(WebPolicy::navigationFor(QUrl(url), mainFrame), decision);
    }

    void handingOver_data()
    {
        QTest::addColumn<QString>("url");
        // Names the one list that must receive the address; the empty text means that none may.
        QTest::addColumn<QString>("effect"); // "open", "deeplink", "intercept" or ""
        QTest::newRow("external https") << "https://example.com/"
                                        << "open";
        QTest::newRow("mailto") << "mailto:a@example.com"
                                << "open";
        // The interceptor is asked before the address is opened, and taking it ends the matter:
        // intercepted holds the address and opened stays empty.
        QTest::newRow("sign-in") << "https://example.com/signin"
                                 << "intercept";
        QTest::newRow("own scheme") << "brindlewick://open/inbox"
                                    << "deeplink";
        // handOver checks the scheme itself, so calling it without asking navigationFor first
        // still opens neither ftp nor file addresses.
        QTest::newRow("ftp") << "ftp://example.com/x"
                             << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
    }
    void handingOver()
    {
        QFETCH(QString, url);
        QFETCH(QString, effect);
        WebPolicy policy(nullptr);
        policy.handOver(QUrl(url));
        // All three lists are compared for each row, so an address that reaches two places fails
        // as surely as one that reaches none.
        QCOMPARE(m_handOvers.opened, effect == QLatin1String("open") ? QStringList{url} : QStringList{});
        QCOMPARE(m_handOvers.deepLinks, effect == QLatin1String("deeplink") ? QStringList{url} : QStringList{});
        QCOMPARE(m_handOvers.intercepted, effect == QLatin1String("intercept") ? QStringList{url} : QStringList{});
    }

    // Loads of the application's own go where they lead; the page's
    // navigations and windows need the web app's main frame to have asked,
    // which a policy without a view can never show.
    void onlyOurOwnLoadsHandOverWithoutAPage()
    {
        WebPolicy policy(nullptr);
        const QUrl outside(QStringLiteral("https://example.com/x"));
        // The answer is false here and in the last call alike, since an outside address is not
        // loaded in the view either way. Only the log tells a dropped navigation from one handed
        // over.
        QVERIFY(!policy.decideNavigationAction(outside, true, false));
        QVERIFY(!policy.decideNavigationAction(QUrl(QStringLiteral("brindlewick://open/inbox")), true, false));
        policy.openNewWindow(QUrl(QStringLiteral("brindlewick://capture?mode=voice")), true);
        // Lets a hand-over that was merely queued take place, so that the empty lists below mean
        // it never happens and not that it is late.
        QCoreApplication::processEvents();
        QCOMPARE(m_handOvers.opened, QStringList{});
        QCOMPARE(m_handOvers.deepLinks, QStringList{});
        QVERIFY(!policy.decideNavigationAction(outside, true, true));
        // Exactly one entry: the load with true as its last argument was handed over, and the
        // earlier request for the same address left no trace.
        QCOMPARE(m_handOvers.opened, QStringList{outside.toString()});
    }

    void withoutHooksOwnLinksAreDroppedAndSignInOpensOutside()
    {
        // Both accessors return references to static hooks, so this holds for each policy until
        // init installs the log again.
        WebPolicy::deepLinkHandler() = nullptr;
        WebPolicy::navigationInterceptor() = nullptr;
        WebPolicy policy(nullptr);
        policy.handOver(QUrl(QStringLiteral("brindlewick://open/inbox")));
        policy.handOver(QUrl(QStringLiteral("https://example.com/signin")));
        // Without an interceptor the sign-in address falls through to the opener, while a deep
        // link has no such fallback and must not reach the browser either.
        QCOMPARE(m_handOvers.opened, QStringList{"https://example.com/signin"});
    }

    void newWindows_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("effect");
        QTest::newRow("external https") << "https://example.com/x"
                                        << "open";
        QTest::newRow("mailto") << "mailto:a@example.com"
                                << "open";
        QTest::newRow("ftp") << "ftp://example.com/x"
                             << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("sign-in") << "https://example.com/signin"
                                 << "intercept";
    }
    void newWindows()
    {
        QFETCH(QString, url);
        QFETCH(QString, effect);
        WebPolicy policy(nullptr);
        // Unlike openNewWindow above, this hands over for a policy without a view, so it does not
        // ask who wanted the window. The scheme rules and the interceptor still apply.
        policy.openInPlaceOfWindow(QUrl(url));
        QCOMPARE(m_handOvers.opened, effect == QLatin1String("open") ? QStringList{url} : QStringList{});
        QCOMPARE(m_handOvers.intercepted, effect == QLatin1String("intercept") ? QStringList{url} : QStringList{});
    }

    void silentDownloads_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("silent");
        QTest::newRow("app") << "http://127.0.0.1:8787/report.zip" << true;
        // A blob address carries its origin after the prefix, here the app's with port 8787, and
        // is judged by that. Comparing the outer address alone would find no host.
        QTest::newRow("app's blob") << "blob:http://127.0.0.1:8787/6f1c" << true;
        QTest::newRow("app, another port") << "http://127.0.0.1:8788/report.zip" << false;
        QTest::newRow("foreign") << "https://example.com/report.zip" << false;
        QTest::newRow("foreign blob") << "blob:https://example.com/6f1c" << false;
        // A data address names no origin, so it can't count as the app's whoever made it.
        QTest::newRow("data") << "data:application/zip;base64,UEsFBg==" << false;
    }
    void silentDownloads()
    {
        QFETCH(QString, url);
        QFETCH(bool, silent);
        QCOMPARE(WebPolicy::downloadsSilently(QUrl(url)), silent);
    }

    void mediaOnlyForTheAppOrigin_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("granted");
        QTest::newRow("app") << "http://127.0.0.1:8787/" << true;
        // Host and port must both match: 8788 instead of 8787 is enough to lose the microphone and
        // camera.
        QTest::newRow("app, another port") << "http://127.0.0.1:8788/" << false;
        QTest::newRow("foreign") << "https://example.com/" << false;
    }
    void mediaOnlyForTheAppOrigin()
    {
        QFETCH(QString, origin);
        QFETCH(bool, granted);
        QCOMPARE(WebPolicy::grantsMediaCapture(QUrl(origin)), granted);
    }

    void downloadNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("suggested");
        // The name within the folder, not a full path.
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("free") << QStringList{} << "report.pdf"
                              << "report.pdf";
        // The counter starts at 1 and takes the first free number: "report.pdf" and "report 1.pdf"
        // exist, so 2 is next.
        QTest::newRow("counter") << QStringList{"report.pdf", "report 1.pdf"} << "report.pdf"
                                 << "report 2.pdf";
        QTest::newRow("no extension") << QStringList{"notes"} << "notes"
                                      << "notes 1";
        // The counter goes before the last dot only, so "archive.tar.gz" splits into "archive.tar"
        // and ".gz".
        QTest::newRow("last extension only") << QStringList{"archive.tar.gz"} << "archive.tar.gz"
                                             << "archive.tar 1.gz";
        // A leading dot starts no extension. Splitting there would give " 1.env", which is no
        // longer a hidden file.
        QTest::newRow("hidden file") << QStringList{".env"} << ".env"
                                     << ".env 1";
        // The server's name never leads outside the folder.
        QTest::newRow("path in the name") << QStringList{} << "../../.bashrc"
                                          << ".bashrc";
        // Only the part after the last slash is kept, whether the path is absolute or relative.
        QTest::newRow("absolute path") << QStringList{} << "/etc/cron.d/job"
                                       << "job";
        QTest::newRow("empty") << QStringList{} << ""
                               << "";
        QTest::newRow("dot") << QStringList{} << "."
                             << "";
        // Taken as a name, this would mean the parent folder; it has no usable last part, so it is
        // refused.
        QTest::newRow("dot dot") << QStringList{} << ".."
                                 << "";
        // Nothing follows the last slash, and the name is refused rather than falling back to
        // "folder".
        QTest::newRow("ends in a slash") << QStringList{} << "folder/"
                                         << "";
        // Nothing in the name makes it read otherwise than it is.
        QTest::newRow("direction override") << QStringList{} << QStringLiteral("atk-\u202Egpj.sh")
                                            << "atk-gpj.sh";
        // Control characters are removed without a space in their place, which joins the rest to
        // "abc.sh".
        QTest::newRow("line breaks and tabs") << QStringList{} << "a\nb\r\n\tc.sh"
                                              << "abc.sh";
        // The invisible characters go and the visible ones keep their order, so the real ending,
        // ".exe", shows as the last one.
        QTest::newRow("zero-width and line separator")
            << QStringList{} << QStringLiteral("in\u200Bvoice\u2028.pdf\u200E.exe") << "invoice.pdf.exe";
        // Emptiness has to be checked after the removal: this name has two characters before it
        // and none afterwards.
        QTest::newRow("nothing but controls") << QStringList{} << "\n\u202E"
                                              << "";
        // Right-to-left letters, the space and an emoji stay. Only characters that control the
        // layout may go, not whatever lies outside ASCII.
        QTest::newRow("letters of any script") << QStringList{} << QStringLiteral("\u05D3\u05D5\u05D7 \U0001F4C4.txt")
                                               << QStringLiteral("\u05D3\u05D5\u05D7 \U0001F4C4.txt");
    }
    void downloadNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, suggested);
        QFETCH(QString, expected);
        // A new folder for each row, removed with its files at the end of the row, so counters
        // don't carry over.
        QTemporaryDir folder;
        for (const QString& name : existing) {
            // Opening for writing creates an empty file, and its existence is all that makes a
            // name taken.
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const std::optional<QString> destination = WebPolicy::downloadDestination(folder.path(), suggested);
        if (expected.isEmpty()) {
            QVERIFY(!destination);
            return;
        }
        // Must come before the dereference below, since reading an empty optional is undefined.
        QVERIFY(destination);
        QCOMPARE(*destination, folder.filePath(expected));
    }

    void shownNamesKeepTheirExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "report.pdf"
                               << "report.pdf";
        // 56 letters and 4 characters of extension make exactly 60, which is still shown whole.
        QTest::newRow("exactly the limit") << QString(56, QLatin1Char('a')) + ".zip"
                                           << QString(56, QLatin1Char('a')) + ".zip";
        // 230 characters become 60: 29 from the start, 1 for the ellipsis, and the last 30, which
        // are 22 letters and the 8 of ".desktop".
        QTest::newRow("long") << QString(222, QLatin1Char('a')) + ".desktop"
                              << QString(29, QLatin1Char('a')) + QStringLiteral("\u2026") + QString(22, QLatin1Char('a'))
                + ".desktop";
        // A character outside the basic plane at the cut stays whole or goes.
        QTest::newRow("emoji at the cut") << QString(28, QLatin1Char('a')) + QStringLiteral("\U0001F4C4")
                + QString(100, QLatin1Char('b')) + ".sh"
                                          << QString(28, QLatin1Char('a')) + QStringLiteral("\u2026")
                + QString(27, QLatin1Char('b')) + ".sh";
    }
    void shownNamesKeepTheirExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(WebPolicy::shownFileName(name), shown);
        // The limit counts UTF-16 units, of which the emoji takes two. In the row above it fills
        // units 29 and 30, so a cut after 29 would split it; it is dropped whole and the result
        // has 28 + 1 + 27 + 3 = 59.
        QVERIFY(WebPolicy::shownFileName(name).size() <= 60);
    }

    void aNameIsReservedTheMomentItIsGiven()
    {
        // Two downloads decided before either has written anything.
        QTemporaryDir folder;
        // The call creates the file before it returns, which is how the second call finds the name
        // taken.
        const std::optional<QString> first = WebPolicy::downloadDestination(folder.path(), QStringLiteral("report.zip"));
        const std::optional<QString> second = WebPolicy::downloadDestination(folder.path(), QStringLiteral("report.zip"));
        QVERIFY(first && second);
        QCOMPARE(*first, folder.filePath(QStringLiteral("report.zip")));
        QCOMPARE(*second, folder.filePath(QStringLiteral("report 1.zip")));
        // Both files exist though nothing was downloaded, so a caller that gives up a download is
        // left with an empty file.
        QVERIFY(QFileInfo::exists(*first));
        QVERIFY(QFileInfo::exists(*second));
    }

    void aFolderThatCannotBeWrittenGivesNoName()
    {
        QTemporaryDir parent;
        // The missing folder is not created on the way; the caller gets no destination.
        QVERIFY(!WebPolicy::downloadDestination(parent.filePath(QStringLiteral("missing")), QStringLiteral("a.txt")));
    }

    void aDanglingLinkCountsAsTaken()
    {
        QTemporaryDir folder;
        // The link a.txt points to a file that does not exist. QFileInfo::exists follows links and
        // would call the name free, and writing to it would then create the link's target instead.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("missing")), folder.filePath(QStringLiteral("a.txt"))));
        QCOMPARE(*WebPolicy::downloadDestination(folder.path(), QStringLiteral("a.txt")), folder.filePath("a 1.txt"));
    }

    void ignoredLoadErrors()
    {
        WebLoadError aborted;
        // The one code here that counts as no failure; the other code and the time-out below must
        // still be reported.
        aborted.code = WebLoadError::Aborted;
        QVERIFY(WebPolicy::isIgnoredLoadError(aborted));
        WebLoadError refused;
        refused.code = -102;
        QVERIFY(!WebPolicy::isIgnoredLoadError(refused));
        // The time-out is the application's own error and not the engine's, and must not be
        // swallowed with the aborted loads.
        QVERIFY(!WebPolicy::isIgnoredLoadError(WebLoadError::loadTimeout()));
    }
};

// Runs with a QCoreApplication, so it needs no display; a test that creates a widget can't go in
// here.
QTEST_GUILESS_MAIN(TestWebPolicy)
#include "tst_web_policy.moc"
