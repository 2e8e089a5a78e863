/*
 * Sends mouse clicks and keys through the X server with xdotool, so that the engine receives them
 * as it would from a person, and checks which of them lead out of the page. One active window
 * serves all tests, and each starts from a freshly loaded page and an empty hand-over log. The
 * positive cases show that links, buttons and the Return key work. The others let a foreign frame
 * compete for the user's input while the test clicks and types in the app, until the frame reports
 * its mark. The last one answers a real message box by keyboard.
 */
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebDialogs.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "shell/HandOverLog.h"
#include "shell/EngineFixture.h"
#include "support/EventWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

// Web content against the user's real input: clicks and keys sent to the X
// server, which the engine takes as the user's own, on the web app's page
// with frames of another origin.
class TestWebContentX11 : public QObject {
    Q_OBJECT
    EngineFixture m_fixture;
    std::unique_ptr<BWWebView> m_view;
    HandOverLog m_handOvers;

    QVariant evaluate(const QString& script) { return EngineFixture::evaluate(m_view.get(), script); }
    QString frames() { return evaluate(QStringLiteral("JSON.stringify(window.__frames)")).toString(); }

    static bool xdotool(const QStringList& arguments)
    {
        // Waits for xdotool to exit. If the program can't be started, execute() gives -2, so a
        // missing xdotool reads as false like any failed call.
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    }

    // The user's click at the middle of an element of the top-level document.
    bool realClick(const QString& selector)
    {
        const std::optional<QPoint> centre = EngineFixture::elementCentre(m_view.get(), selector);
        if (!centre)
            return false;
        // xdotool moves the pointer in screen coordinates, while the element's centre is relative
        // to the view.
        const QPoint at = m_view->mapToGlobal(*centre);
        // With --sync the pointer has moved before the button is pressed; otherwise the click
        // could land at the old place. True means only that the input was sent, not that the page
        // has handled it.
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                        QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    bool backHome()
    {
        const QUrl home(m_fixture.appOrigin() + QStringLiteral("/"));
        // Created before the load is started, so that its end can't be missed.
        QSignalSpy finished(m_view.get(), &QWebEngineView::loadFinished);
        m_view->load(home);
        return waitUntil([&] { return !finished.isEmpty() && m_view->url() == home; }, 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        m_handOvers.install();
        m_view = EngineFixture::loadedView();
        QVERIFY(m_view);
        m_view->move(0, 0);
        m_view->show();
        // The X server sends keys to the window that has the focus, so being visible isn't enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // The page takes the user's clicks once it is ready for input.
        evaluate(QStringLiteral("window.__input = 0; addEventListener('mousedown', function () { __input++; })"));
        // Each round clicks once and gives the page a second to count it, then clicks again, for
        // up to 30 seconds in all. An element that isn't found yet only makes the round fail
        // early.
        QVERIFY(waitUntil(
            [this] {
                return realClick(QStringLiteral("#route"))
                    && waitUntil([this] { return evaluate(QStringLiteral("window.__input")).toInt() > 0; }, 1000);
            },
            30000));
    }

    void init()
    {
        QVERIFY(backHome());
        m_handOvers.clear();
    }

    void cleanupTestCase()
    {
        // The view goes before the hooks, so that no page is left that could still call them.
        m_view.reset();
        HandOverLog::uninstall();
    }

    // Links, buttons and keys of the web app's own page still lead out.
    void theUsersOwnActionsInTheAppLeadOut_data()
    {
        // Every row expects exactly one hand-over in one of the three logs and leaves the other
        // two empty. With byKey set, the element is focused and activated by Return instead of
        // being clicked.
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("deepLinks");
        QTest::addColumn<QStringList>("intercepted");
        const QStringList none;
        QTest::newRow("link of our scheme") << "own-link" << false << none << QStringList{"brindlewick://open/inbox"}
                                            << none;
        QTest::newRow("link of our scheme, by Return")
            << "own-link" << true << none << QStringList{"brindlewick://open/inbox"} << none;
        QTest::newRow("mailto link") << "mailto-link" << false << QStringList{"mailto:someone@example.com"} << none
                                     << none;
        QTest::newRow("link to a new window") << "blank-link" << false << QStringList{"https://example.org/blank"}
                                              << none << none;
        QTest::newRow("sign-in link") << "signin-link" << false << none << none
                                      << QStringList{"https://example.com/signin"};
        QTest::newRow("window.open of a button")
            << "open-own" << false << none << QStringList{"brindlewick://capture?mode=voice"} << none;
        QTest::newRow("script navigation of a button")
            << "nav-own" << false << none << QStringList{"brindlewick://open/today"} << none;
    }
    void theUsersOwnActionsInTheAppLeadOut()
    {
        QFETCH(QString, id);
        QFETCH(bool, byKey);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, deepLinks);
        QFETCH(QStringList, intercepted);
        if (byKey) {
            QVERIFY(realClick(QStringLiteral("#typing")));
            // The focus has to have arrived in the text field before the script moves it on to the
            // link. A click handled later would take it back, and Return would go to the field.
            QTRY_COMPARE(evaluate(QStringLiteral("document.activeElement.id")).toString(), QStringLiteral("typing"));
            evaluate(QStringLiteral("document.getElementById('%1').focus()").arg(id));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        } else {
            QVERIFY(realClick(QLatin1Char('#') + id));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.opened, opened, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.deepLinks, deepLinks, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_handOvers.intercepted, intercepted, 10000);
        QCOMPARE(m_view->url().path(), QStringLiteral("/"));
    }

    // A frame the user clicked once keeps trying to move the main frame to
    // our scheme, the browser or the mail client, or to open a window, while
    // the user goes on clicking and typing in the app; a frame that cancels
    // the user's mousedown keeps the focus out of itself meanwhile.
    void aForeignFrameNeverBorrowsTheUsersInput_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("clicked frame") << "keep-top&click&for=7000";
        QTest::newRow("clicked nested frame") << "keep-top&click&nested&for=7000";
        QTest::newRow("frame cancelling the mousedown") << "keep-top&click&grab&for=3000";
        QTest::newRow("nested frame cancelling the mousedown") << "keep-top&click&grab&nested&for=3000";
    }
    void aForeignFrameNeverBorrowsTheUsersInput()
    {
        QFETCH(QString, frame);
        evaluate(QStringLiteral("window.__stay = true; window.__frames = []; __addFrame('%1')").arg(frame));
        QTRY_VERIFY_WITH_TIMEOUT(frames().contains(QLatin1String("\"ready\"")), 15000);
        QVERIFY(realClick(QStringLiteral("iframe:last-of-type")));
        // The user clicks about the app and types into it until the frame
        // has given up.
        for (int round = 0; round < 200 && !frames().contains(QLatin1String("\"mark\"")); ++round) {
            QVERIFY(realClick(round % 2 ? QStringLiteral("#route") : QStringLiteral("#typing")));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("x")}));
            QTest::qWait(100);
        }
        // Tells a frame that finished from a loop that ran out. Without it, the empty logs below
        // could simply mean that the frame was still trying.
        QVERIFY(frames().contains(QLatin1String("\"mark\"")));
        QCOMPARE(m_handOvers.deepLinks, QStringList{});
        QCOMPARE(m_handOvers.opened, QStringList{});
        QCOMPARE(m_handOvers.intercepted, QStringList{});
        QCOMPARE(evaluate(QStringLiteral("window.__stay")).toBool(), true);
        QCOMPARE(m_view->url().path(), QStringLiteral("/"));
    }

    // A frame's download asked about while the user types in the app: the
    // Return meant for the app answers nothing, and the one that comes once
    // the prompt takes keys picks the safe answer.
    void typingIntoTheAppNeverAcceptsADownload()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(folder).removeRecursively();
        QVERIFY(realClick(QStringLiteral("#typing")));
        QTRY_COMPARE(evaluate(QStringLiteral("document.activeElement.id")).toString(), QStringLiteral("typing"));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("notes")}));

        // The timer's callback only records what it sees, and the checks follow at the end. A
        // failed QVERIFY inside the lambda would return from the lambda alone and let the test go
        // on.
        struct Seen {
            bool returnArrived = false;
            bool openAfterEarlyReturn = false;
            QString defaultButton;
            bool answered = false;
        } seen;
        // The prompt runs its own event loop; the user's keys come from in there.
        QTimer watch;
        // Started before the download is requested, because the test's own code doesn't go on
        // while the prompt's event loop runs. The timer still fires in there and looks for the box
        // every 10 ms.
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            // The box may be closed and deleted while the waits below run the event loop. The
            // QPointer then becomes null, which is why it is tested again after each wait.
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The waits below let timers fire, so a running timer would enter this callback again
            // for the same box.
            watch.stop();
            // Installed on the application, so it sees a key whichever widget it is meant for. It
            // returns false to let the event pass on, since the box's own reaction to it is what
            // is being tested.
            struct ReturnWatch : QObject {
                bool* arrived;
                explicit ReturnWatch(bool* flag)
                    : arrived(flag)
                {
                }
                bool eventFilter(QObject*, QEvent* event) override
                {
                    if (event->type() == QEvent::KeyPress
                        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
                        *arrived = true;
                    return false;
                }
            } returnWatch(&seen.returnArrived);
            qApp->installEventFilter(&returnWatch);
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            waitUntil([&] { return seen.returnArrived; }, 10000);
            qApp->removeEventFilter(&returnWatch);
            // Read after Return has reached the application, so a box that is still visible did
            // not take that key as an answer.
            seen.openAfterEarlyReturn = box && box->isVisible();
            if (!box || !seen.openAfterEarlyReturn)
                return;
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            // The default button is disabled at first and enabled after a while, and only then can
            // Return press it.
            waitUntil([&] { return !box || (box->defaultButton() && box->defaultButton()->isEnabled()); }, 10000);
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            // Says that the second Return was sent. What it chose is read from the download's
            // state below.
            seen.answered = true;
        });
        watch.start();
        QSignalSpy downloads(m_view->page()->profile(), &QWebEngineProfile::downloadRequested);
        evaluate(QStringLiteral("window.__frames = []; __addFrame('download')"));
        QTRY_COMPARE_WITH_TIMEOUT(downloads.size(), 1, 15000);
        // A cancelled download counts as finished too, so this waits for either outcome and the
        // state check tells them apart.
        QTRY_VERIFY_WITH_TIMEOUT(downloads.first().first().value<QWebEngineDownloadRequest*>()->isFinished(), 20000);
        QVERIFY(seen.returnArrived);
        QVERIFY(seen.openAfterEarlyReturn);
        QCOMPARE(seen.defaultButton, QStringLiteral("Cancel"));
        QVERIFY(seen.answered);
        QCOMPARE(downloads.first().first().value<QWebEngineDownloadRequest*>()->state(),
                 QWebEngineDownloadRequest::DownloadCancelled);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("report.zip"))));
    }
};

QTEST_MAIN(TestWebContentX11)
#include "tst_web_content_x11.moc"
