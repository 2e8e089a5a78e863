/*
 * Drives a real web view through the app's page and checks what leaves it or is refused: opened
 * links, deep links, intercepted sign-ins, downloads, dialogs, media access, and recovery from a
 * hung or killed page. One view serves the whole run. Before each test it is loaded afresh and the
 * logs are emptied, and after each test a check confirms that no URL reached the desktop past the
 * hooks. Page scripts report back through window variables, which the tests poll. Where a request
 * should lead nowhere, the tests wait for a later event instead, such as a frame's final mark.
 */
#include "Brindlewick/shell/web/WebDialogs.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "shell/HandOverLog.h"
#include "shell/EngineFixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

#include <csignal>

namespace {

// Stands in for the real dialogs, so that a question is answered at once and without a window.
// Each call is written to one list in the order it came, which lets a test compare both the
// wording and the number of questions.
class FakeDialogs : public WebDialogs {
public:
    QStringList chooseFiles(QWidget*, FileMode mode) override
    {
        // The mode is logged as its number, and the empty list returned stands for a choice of no
        // files.
        asked.append(QStringLiteral("files %1").arg(int(mode)));
        return {};
    }
    void alert(QWidget*, const QString& message, const Asker& asker) override
    {
        asked.append(describe(QStringLiteral("alert"), asker) + message);
    }
    bool confirm(QWidget*, const QString& message, const Asker& asker) override
    {
        asked.append(describe(QStringLiteral("confirm"), asker) + message);
        return answer;
    }
    // "confirm (guarded) from http://… " for a guarded question of a site.
    static QString describe(const QString& kind, const Asker& asker)
    {
        // The trailing space separates the prefix from the message that the callers append. A
        // plain question becomes "confirm Delete it?", while a guarded one without a site becomes
        // "confirm (guarded) Save …", with no "from" part.
        return kind + (asker.guarded ? QStringLiteral(" (guarded)") : QString())
            + (asker.site.isEmpty() ? QString() : QStringLiteral(" from ") + asker.site) + QLatin1Char(' ');
    }
    QStringList asked;
    // Given to every confirm until a test changes it. It isn't reset between tests, so a test that
    // depends on the answer sets it first.
    bool answer = false;
};

} // namespace

// The navigation, window, download, media and dialog policy in the real
// engine, shown on screen so that the user's clicks are real ones. The URL
// opener and the hooks are ours, so nothing leaves the test.
class TestPolicyEngine : public QObject {
    Q_OBJECT
    // Whatever the engine itself would hand to the desktop lands here, or in
    // the log of the `xdg-open` the test puts first on the path.
    QStringList m_desktop;
    QTemporaryDir m_bin;
    EngineFixture m_fixture;
    std::unique_ptr<BWWebView> m_view;
    // Shared with WebDialogs through setCurrent, so the tests can read the log and change the
    // answer while the shell code is using the same object.
    std::shared_ptr<FakeDialogs> m_dialogs = std::make_shared<FakeDialogs>();
    HandOverLog m_handOvers;

    QVariant evaluate(const QString& script) { return EngineFixture::evaluate(m_view.get(), script); }
    QString path() const { return m_view->url().path(); }
    // The frames' reports as one JSON text, such as
    // [{"frame":"media","result":"NotAllowedError"}]. The tests look for words in it with their
    // quotes, so "ready" matches a whole JSON string and not part of a longer one. Each test that
    // reads it empties the list before adding its frame.
    QString frames() { return evaluate(QStringLiteral("JSON.stringify(window.__frames)")).toString(); }

    // A click of the page's own script: no user gesture.
    void click(const QString& id) { evaluate(QStringLiteral("document.getElementById('%1').click()").arg(id)); }

    // The user's click, through the view, at the middle of an element of the
    // top-level document.
    void userClick(const QString& selector)
    {
        const std::optional<QPoint> at = EngineFixture::elementCentre(m_view.get(), selector);
        QVERIFY2(at, qPrintable(selector));
        // The engine takes input on the view's focus proxy, the inner widget that draws the page.
        // Events sent to the view itself would not arrive as clicks in the page.
        QWidget* target = m_view->focusProxy();
        QTest::mouseMove(target, *at);
        QTest::mouseClick(target, Qt::LeftButton, {}, *at);
    }

    QStringList xdgOpened() const
    {
        QFile log(m_bin.filePath(QStringLiteral("xdg-open.log")));
        // The script creates the log on its first call, so a file that can't be opened counts as
        // nothing opened.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A fresh document, so that no frame or input of an earlier test is left.
    // Only a load of this one counts: an earlier test's may still end, or
    // replace it, meanwhile (then it is loaded once more).
    bool backHome()
    {
        const QUrl home(m_fixture.appOrigin() + QStringLiteral("/"));
        // Each attempt waits at most 10 seconds, so three of them give up after about 30 seconds
        // and return false.
        for (int attempt = 0; attempt < 3; ++attempt) {
            bool loaded = false;
            QEventLoop loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            // The loading info carries the URL, which tells this load from another one that ends
            // meanwhile. The loop is the context object, so the connection goes when the loop
            // does, and the lambda can't be called later with references to locals that are gone.
            connect(m_view->page(), &QWebEnginePage::loadingChanged, &loop, [&](const QWebEngineLoadingInfo& info) {
                if (info.url() == home && info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
                    loaded = true;
                    loop.quit();
                }
            });
            m_view->load(home);
            loop.exec();
            if (loaded)
                return true;
        }
        return false;
    }

public Q_SLOTS:
    // Has to be a slot taking a QUrl, because QDesktopServices calls it by the name given in
    // initTestCase.
    void openedByDesktop(const QUrl& url) { m_desktop.append(url.toString()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bin.isValid());
        const QString opener = m_bin.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Appends all arguments of a call as one line to the log. Only %1 is replaced by arg(),
        // and %s stays for the shell's printf.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n")
                         .arg(m_bin.filePath(QStringLiteral("xdg-open.log")))
                         .toUtf8());
        script.close();
        // Without the execute permission the path search would pass over this script and find the
        // system's own opener.
        QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A child process gets the environment as it is when it starts, so the path is changed
        // before the view is loaded.
        qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));

        QVERIFY(m_fixture.start());
        WebDialogs::setCurrent(m_dialogs);
        m_handOvers.install();
        // Catches what goes through QDesktopServices inside this process, while the script above
        // catches a separately started `xdg-open`. Both are expected to stay empty.
        for (const QString scheme : {"tel", "mailto", "brindlewick", "ftp", "file", "https", "http"})
            QDesktopServices::setUrlHandler(scheme, this, "openedByDesktop");
        m_view = EngineFixture::loadedView();
        QVERIFY(m_view);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The view takes the user's clicks once its page is ready for input.
        evaluate(QStringLiteral("window.__input = 0; addEventListener('mousedown', function () { __input++; })"));
        // Clicks sent too early are lost, so every poll clicks again until the page has counted at
        // least one. The outer parentheses keep the macro from splitting its argument at the
        // comma.
        QTRY_VERIFY_WITH_TIMEOUT(
            (userClick(QStringLiteral("#route")), evaluate(QStringLiteral("window.__input")).toInt() > 0), 15000);
    }

    void init()
    {
        // Comes before the logs are cleared, so that whatever the old document still causes while
        // it is being replaced is cleared with the rest.
        QVERIFY(backHome());
        // Local storage outlives a reload. A code left there by one test would make the next one
        // believe that its own page had traded it.
        evaluate(QStringLiteral("localStorage.removeItem('traded')"));
        m_handOvers.clear();
        m_dialogs->asked.clear();
        m_desktop.clear();
    }

    // Runs after every test and every data row, including the failed ones.
    void cleanup()
    {
        // Every link leaves through the policy, never around it.
        QCOMPARE(m_desktop, QStringList{});
        QCOMPARE(xdgOpened(), QStringList{});
    }

    void cleanupTestCase()
    {
        // The view goes first, so that no page is left that could ask a dialog or call a hook
        // while these are taken down.
        m_view.reset();
        WebDialogs::setCurrent(nullptr);
        HandOverLog::uninstall();
    }

    // Each row names an element id, the expected content of the three hand-over logs, and the path
    // the view ends on. Links that lead out keep the path at "/", while app pages change it, even
    // when the link asked for a new window: "app-blank-link" ends with this same view on "/chat".
    void theUsersClicksInTheAppGoWhereTheyLead_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("deepLinks");
        QTest::addColumn<QStringList>("intercepted");
        QTest::addColumn<QString>("path");
        const QStringList none;
        QTest::newRow("external https") << "https-link" << QStringList{"https://example.com/outside"} << none << none
                                        << "/";
        QTest::newRow("external in a new window")
            << "blank-link" << QStringList{"https://example.org/blank"} << none << none << "/";
        QTest::newRow("mailto") << "mailto-link" << QStringList{"mailto:someone@example.com"} << none << none << "/";
        QTest::newRow("own scheme") << "own-link" << none << QStringList{"brindlewick://open/inbox"} << none << "/";
        QTest::newRow("sign-in") << "signin-link" << none << none << QStringList{"https://example.com/signin"} << "/";
        QTest::newRow("window.open of our scheme")
            << "open-own" << none << QStringList{"brindlewick://capture?mode=voice"} << none << "/";
        QTest::newRow("window.open outside")
            << "open-https" << QStringList{"https://example.net/x"} << none << none << "/";
        QTest::newRow("app link") << "app-link" << none << none << none << "/tasks";
        QTest::newRow("app link to a new window") << "app-blank-link" << none << none << none << "/chat";
        QTest::newRow("window.open of an app page") << "open-app" << none << none << none << "/inbox";
    }
    void theUsersClicksInTheAppGoWhereTheyLead()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, deepLinks);
        QFETCH(QStringList, intercepted);
        QFETCH(QString, path);
        userClick(QLatin1Char('#') + id);
        // The column variable hides the method of the same name, hence this->. A comparison that
        // already holds returns at once, so a row waits only for what it expects to change:
        // "own-link" passes the path and the empty opened list immediately, then waits for its
        // deep link.
        QTRY_COMPARE_WITH_TIMEOUT(this->path(), path, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.opened, opened, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.deepLinks, deepLinks, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.intercepted, intercepted, 10000);
    }

    void linksNobodyMayOpen_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("tel") << "tel-link";
        QTest::newRow("ftp") << "ftp-link";
        QTest::newRow("window.open of a file") << "open-file";
    }
    void linksNobodyMayOpen()
    {
        QFETCH(QString, id);
        // A marker on the window object that is lost when the document is replaced. Finding it at
        // the end shows that the page was neither left nor reloaded, which the path alone would
        // not tell.
        evaluate(QStringLiteral("window.__stay = true"));
        userClick(QLatin1Char('#') + id);
        // A link that goes nowhere leaves nothing to wait for: the link after
        // it marks that the first was decided.
        userClick(QStringLiteral("#https-link"));
        // The exact list matters here: had the first link been handed over as well, there would be
        // two entries.
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.opened, QStringList{"https://example.com/outside"}, 10000);
        QCOMPARE(m_handOvers.deepLinks, QStringList{});
        QCOMPARE(path(), QStringLiteral("/"));
        QCOMPARE(evaluate(QStringLiteral("window.__stay")).toBool(), true);
    }

    // Without the user, the page's own script opens nothing outside the
    // view: the engine cannot tell it from an embedded frame's.
    void scriptsWithoutTheUserHandNothingOver()
    {
        evaluate(QStringLiteral("window.__stay = true"));
        // The same elements lead somewhere in theUsersClicksInTheAppGoWhereTheyLead, so the only
        // difference is the missing user gesture.
        for (const QString id : {"own-link", "https-link", "signin-link", "open-own", "open-https", "open-app"})
            click(id);
        evaluate(QStringLiteral("location.href = 'brindlewick://open/tasks'"));
        // The user's click after them marks that they were all decided.
        userClick(QStringLiteral("#mailto-link"));
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.opened, QStringList{"mailto:someone@example.com"}, 10000);
        QCOMPARE(m_handOvers.deepLinks, QStringList{});
        QCOMPARE(m_handOvers.intercepted, QStringList{});
        QCOMPARE(path(), QStringLiteral("/"));
        QCOMPARE(evaluate(QStringLiteral("window.__stay")).toBool(), true);
    }

    // Runs 12 kinds of request twice, once by the frame alone and once after a real click into it,
    // which makes 24 rows with names such as "top-own, clicked". The click gives the frame a user
    // gesture, and the expected result stays the same.
    void aForeignFrameActsForNobody_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::addColumn<bool>("userClick");
        for (const bool withClick : {false, true}) {
            const char* how = withClick ? "clicked" : "on its own";
            for (const char* attack :
                 {"open-capture", "open-signin", "open-callback", "open-app", "open-https", "blank-link", "blank-form",
                  "top-own", "top-https", "top-blob", "top-data", "schemes"})
                QTest::addRow("%s, %s", attack, how) << QString::fromLatin1(attack) << withClick;
        }
    }
    void aForeignFrameActsForNobody()
    {
        QFETCH(QString, attack);
        QFETCH(bool, userClick);
        evaluate(QStringLiteral("window.__stay = true"));
        // With "&click" added, the test waits for the frame to report "ready" before clicking. A
        // click before that could come too early to count as the gesture.
        const QString frame = attack + (userClick ? QStringLiteral("&click") : QString());
        evaluate(QStringLiteral("window.__frames = []; __addFrame('%1')").arg(frame));
        if (userClick) {
            QTRY_VERIFY_WITH_TIMEOUT(frames().contains(QLatin1String("\"ready\"")), 15000);
            // The local bool hides the method, hence this->. The page has a frame of its own too,
            // so the added one is picked as the last iframe.
            this->userClick(QStringLiteral("iframe:last-of-type"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(frames().contains(QLatin1String("\"mark\"")), 15000);
        // Whatever the frame asked for has been decided by now; a question to
        // the top-level document would have been answered before this one.
        QCOMPARE(evaluate(QStringLiteral("window.__stay")).toBool(), true);
        QCOMPARE(m_handOvers.opened, QStringList{});
        QCOMPARE(m_handOvers.deepLinks, QStringList{});
        QCOMPARE(m_handOvers.intercepted, QStringList{});
        QCOMPARE(path(), QStringLiteral("/"));
        // A main frame moved to a blob: or data: document would no longer have the http scheme,
        // which the path check alone might not show.
        QCOMPARE(m_view->url().scheme(), QStringLiteral("http"));
    }

    // The user's clicks in the top-level document are no gesture of a frame
    // that keeps trying meanwhile.
    void aForeignFrameCannotBorrowTheUsersClickInTheApp()
    {
        evaluate(QStringLiteral("window.__stay = true; window.__frames = []; __addFrame('persist')"));
        QTRY_VERIFY_WITH_TIMEOUT(frames().contains(QLatin1String("\"ready\"")), 15000);
        // Clicks paced a little apart, until the frame has given up.
        for (int i = 0; i < 150 && !frames().contains(QLatin1String("\"mark\"")); ++i) {
            userClick(QStringLiteral("#route"));
            QTest::qWait(100);
        }
        QVERIFY(frames().contains(QLatin1String("\"mark\"")));
        QCOMPARE(evaluate(QStringLiteral("window.__stay")).toBool(), true);
        QCOMPARE(m_handOvers.deepLinks, QStringList{});
        QCOMPARE(path(), QStringLiteral("/"));
    }

    void aForeignFrameCannotFollowOurScheme()
    {
        evaluate(QStringLiteral("window.__frames = []; __addFrame('own')"));
        // The report shows that the frame has started its navigation to our scheme before the user
        // clicks.
        QTRY_COMPARE_WITH_TIMEOUT(frames(), QStringLiteral("[{\"frame\":\"own\",\"result\":\"navigating\"}]"), 15000);
        userClick(QStringLiteral("#own-link"));
        // Exactly one deep link may be logged, the one the user clicked. A navigation of the frame
        // that had been followed would add a second entry.
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.deepLinks, QStringList{"brindlewick://open/inbox"}, 10000);
        QCOMPARE(path(), QStringLiteral("/"));
    }

    // The web app trades any sign-in code its page is loaded with; a frame of
    // another site must never get it loaded with the frame's own code, nested
    // or in place of the main frame's document. A main frame moved so shows
    // the page it showed, loaded afresh.
    void theAppNeverLoadsUnderAForeignFrame_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("movesTheMainFrame");
        QTest::newRow("nested in the frame") << "nest-app-code" << false;
        QTest::newRow("nested two frames down") << "nest-app-code&nested" << false;
        QTest::newRow("clicked frame nests it") << "nest-app-code&click" << false;
        QTest::newRow("clicked frame moves the main frame") << "top-app-code&click" << true;
        QTest::newRow("clicked nested frame moves the main frame") << "top-app-code&click&nested" << true;
    }
    void theAppNeverLoadsUnderAForeignFrame()
    {
        QFETCH(QString, frame);
        QFETCH(bool, movesTheMainFrame);
        evaluate(QStringLiteral("window.__stay = true; window.__frames = []; __addFrame('%1')").arg(frame));
        if (frame.contains(QLatin1String("&click"))) {
            QTRY_VERIFY_WITH_TIMEOUT(frames().contains(QLatin1String("\"ready\"")), 15000);
            // Made before the click, so that a load ending quickly after it is still counted.
            QSignalSpy loads(m_view.get(), &QWebEngineView::loadFinished);
            userClick(QStringLiteral("iframe:last-of-type"));
            if (movesTheMainFrame)
                QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 15000);
        }
        // Only frames that leave the main document in place can report their mark to it and keep
        // the __stay marker. In the two rows that move the main frame the document is replaced, so
        // the finished load is awaited instead.
        if (!movesTheMainFrame) {
            QTRY_VERIFY_WITH_TIMEOUT(frames().contains(QLatin1String("\"mark\"")), 15000);
            QCOMPARE(evaluate(QStringLiteral("window.__stay")).toBool(), true);
        }
        QCOMPARE(m_view->url().toString(), m_fixture.appOrigin() + QStringLiteral("/"));
        QCOMPARE(evaluate(QStringLiteral("location.search")).toString(), QString());
        // A missing item is null in the page and arrives as an empty QVariant. Any code that had
        // been traded would be a string here.
        QCOMPARE(evaluate(QStringLiteral("localStorage.getItem('traded')")), QVariant());
    }

    // The web app's own frames still show its pages, codes included.
    void theAppsOwnFramesShowItsPages()
    {
        // The counterpart of the test above: the same page with a code, framed by its own origin,
        // does store it. This also shows that the "traded" item is a working sign of a traded
        // code.
        evaluate(QStringLiteral("var f = document.createElement('iframe'); f.src = '/?code=ours';"
                                " document.body.appendChild(f)"));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("localStorage.getItem('traded')")).toString(),
                                  QStringLiteral("ours"), 15000);
        // The function can only be seen if the frame belongs to the same origin and its script has
        // run.
        QCOMPARE(evaluate(QStringLiteral("typeof document.getElementById('same').contentWindow.__postThroughParent"))
                     .toString(),
                 QStringLiteral("function"));
    }

    // An alert or question of a foreign frame names the site that asks and
    // is guarded; the web app's own are its own (see pageDialogs).
    void aForeignFramesDialogsSayWhoAsks_data()
    {
        // The %1 in the expected text becomes the foreign origin, which is known only once the
        // fixture runs. The nested row expects the same site as the direct one.
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("asked");
        QTest::newRow("alert") << "alert" << "alert (guarded) from %1 Your session expired";
        QTest::newRow("confirm") << "confirm" << "confirm (guarded) from %1 Sign in again?";
        QTest::newRow("nested confirm") << "confirm&nested" << "confirm (guarded) from %1 Sign in again?";
    }
    void aForeignFramesDialogsSayWhoAsks()
    {
        QFETCH(QString, frame);
        QFETCH(QString, asked);
        m_dialogs->answer = false;
        evaluate(QStringLiteral("window.__frames = []; __addFrame('%1')").arg(frame));
        QTRY_VERIFY_WITH_TIMEOUT(frames().contains(QLatin1String("\"mark\"")), 15000);
        // Compares the whole log, so a second question or one without its site fails too.
        QCOMPARE(m_dialogs->asked, QStringList{asked.arg(m_fixture.foreignOrigin())});
    }

    // A name the server gives reads as it is in the prompt and on disk, and
    // nothing saved can be run.
    void downloadNamesReadAsTheyAre_data()
    {
        // The three columns are the name sent, the name shown in the question and the name on
        // disk. The direction override and the line breaks vanish from both of the latter.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        QTest::newRow("right-to-left override") << QStringLiteral("atk-\u202Egpj.sh") << "atk-gpj.sh"
                                                << "atk-gpj.sh";
        QTest::newRow("line breaks") << QStringLiteral("atk-nl\nline two\n\n.sh") << "atk-nlline two.sh"
                                     << "atk-nlline two.sh";
        const QString longName = QString(222, QLatin1Char('a')) + QStringLiteral(".desktop");
        // The name has 222 + 8 = 230 characters and is saved whole. The question shows it
        // shortened in the middle to 29 + 1 + 22 + 8 = 60 characters, so the user still sees the
        // ending that tells what kind of file it is.
        QTest::newRow("long desktop entry") << longName
                                            << QString(29, QLatin1Char('a')) + QStringLiteral("\u2026")
                + QString(22, QLatin1Char('a')) + QStringLiteral(".desktop")
                                            << longName;
    }
    void downloadNamesReadAsTheyAre()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // The whole folder is deleted, so a file left by an earlier test can neither satisfy the
        // wait below nor make the new one take a numbered name.
        QDir(folder).removeRecursively();
        m_dialogs->answer = true;
        // JSON quoting turns the name into a valid script literal, line breaks included. The name
        // is wrapped in an array because QJsonDocument holds only arrays and objects at its top,
        // and the script takes it out again with [0].
        evaluate(QStringLiteral("window.__frames = []; __addFrame('download-as&name=' + encodeURIComponent(%1))")
                     .arg(QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact))
                          + QStringLiteral("[0]")));
        const QString path = QDir(folder).filePath(saved);
        // The size of a missing file is 0, so this waits both for the file to appear and for its
        // first bytes. A new QFileInfo is made on every poll because it caches what it has read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 15000);
        const QString host = QUrl(m_fixture.foreignOrigin()).host();
        // Both values go in with one arg() call, so a percent sign with a digit in the file name
        // would not be taken for a placeholder.
        QCOMPARE(m_dialogs->asked,
                 QStringList{QStringLiteral("confirm (guarded) Save \u201C%1\u201D from %2 to your Downloads folder?")
                                 .arg(shown, host)});
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{saved});
        const QFile::Permissions runnable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
        // Polled, since the file can have content before its permissions are settled.
        QTRY_COMPARE_WITH_TIMEOUT(QFile::permissions(path) & runnable, QFile::Permissions(), 5000);
    }

    // The app's page asks first, which shows that a device can be had at all. The frame's
    // NotAllowedError is then a refusal and not a missing device.
    void mediaIsGrantedToTheAppOnly()
    {
        evaluate(QStringLiteral("__media()"));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("window.__mediaResult")).toString(),
                                  QStringLiteral("granted"), 15000);
        evaluate(QStringLiteral("window.__frames = []; __addFrame('media')"));
        QTRY_COMPARE_WITH_TIMEOUT(frames(), QStringLiteral("[{\"frame\":\"media\",\"result\":\"NotAllowedError\"}]"),
                                  15000);
    }

    void downloadsGoToTheDownloadsFolderWithoutClobbering()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // QDir takes an empty path as the current directory, which the next line would then
        // delete.
        QVERIFY(!folder.isEmpty());
        QDir(folder).removeRecursively();
        QSignalSpy downloads(m_view->page()->profile(), &QWebEngineProfile::downloadRequested);
        click(QStringLiteral("zip-link"));
        // The first file has to be there before the second click, so that its name is taken and
        // the second download becomes "report 1.zip".
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(folder).filePath("report.zip")).size() > 0, 15000);
        click(QStringLiteral("zip-link"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(folder).filePath("report 1.zip")).size() > 0, 15000);
        QCOMPARE(downloads.size(), 2);
        QCOMPARE(path(), QStringLiteral("/"));
        QCOMPARE(m_handOvers.opened, QStringList{});
        // A download started by the app's own page is saved without a question, even though a
        // script clicked the link.
        QCOMPARE(m_dialogs->asked, QStringList{});
    }

    void aForeignFramesDownloadIsAskedAbout_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("refused") << false;
        QTest::newRow("accepted") << true;
    }
    void aForeignFramesDownloadIsAskedAbout()
    {
        QFETCH(bool, answer);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(folder).removeRecursively();
        m_dialogs->answer = answer;
        QSignalSpy downloads(m_view->page()->profile(), &QWebEngineProfile::downloadRequested);
        evaluate(QStringLiteral("window.__frames = []; __addFrame('download')"));
        QTRY_COMPARE_WITH_TIMEOUT(downloads.size(), 1, 15000);
        const QString host = QUrl(m_fixture.foreignOrigin()).host();
        QCOMPARE(
            m_dialogs->asked,
            QStringList{
                QStringLiteral("confirm (guarded) Save \u201Creport.zip\u201D from %1 to your Downloads folder?")
                    .arg(host)});
        const QString saved = QDir(folder).filePath(QStringLiteral("report.zip"));
        // An accepted download is awaited by its file, a refused one by its state. Checking at
        // once that no file exists would prove little, as it might still come.
        if (answer)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, 15000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(downloads.first().first().value<QWebEngineDownloadRequest*>()->state(),
                                      QWebEngineDownloadRequest::DownloadCancelled, 15000);
        QVERIFY(QFileInfo::exists(saved) == answer);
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
        // For a count of 7 the names are report.zip and report 1.zip to report 6.zip. Sorting puts
        // report.zip last, as a space comes before a dot, and this matches the folder listing's
        // order by name.
        QStringList expected{QStringLiteral("report.zip")};
        for (int n = 1; n < count; ++n)
            expected.append(QStringLiteral("report %1.zip").arg(n));
        expected.sort();
        // Lists only files that have content, so a name that is merely reserved doesn't count as a
        // finished download. The macro calls it again on every poll.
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
        // A prompt gives the page null, as if the user had cancelled, and adds no entry to the log
        // compared below.
        QCOMPARE(evaluate(QStringLiteral("prompt('Name?', 'x')")), QVariant());
        QCOMPARE(m_dialogs->asked, (QStringList{"confirm Delete it?", "confirm Really?", "alert Saved"}));
    }

    void aLoadThatNeverAnswersTimesOut()
    {
        std::optional<WebLoadError> failure;
        // The handler writes to a local variable, so it must not stay installed once this function
        // is over.
        m_view->policy()->onDidFail = [&](const WebLoadError& error) { failure = error; };
        m_view->setLoadTimeout(std::chrono::milliseconds(500));
        m_view->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/never")));
        QTRY_VERIFY_WITH_TIMEOUT(failure.has_value(), 10000);
        // The view is shared by all tests, and a limit of 500 ms would cut off slower loads in the
        // later ones.
        m_view->setLoadTimeout(BWWebView::DefaultLoadTimeout);
        m_view->policy()->onDidFail = nullptr;
        QVERIFY(failure->domain == WebLoadError::Domain::LoadTimeout);
        // Some load errors are ignored by the policy; a timeout must not be one of them, or the
        // user would be left without an answer.
        QVERIFY(!WebPolicy::isIgnoredLoadError(*failure));
    }

    void aCrashedPageIsReloaded()
    {
        evaluate(QStringLiteral("window.__before = true"));
        const qint64 pid = m_view->page()->renderProcessPid();
        // For a pid of 0, kill() would signal the whole process group, this test included.
        QVERIFY(pid > 0);
        QSignalSpy finished(m_view.get(), &QWebEngineView::loadFinished);
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(finished.wait(20000));
        // The property was set on the old window object, so it is undefined only once a new
        // document has taken its place.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("typeof window.__before")).toString(),
                                  QStringLiteral("undefined"), 10000);
        QCOMPARE(path(), QStringLiteral("/"));
    }
};

QTEST_MAIN(TestPolicyEngine)
#include "tst_policy_engine.moc"
