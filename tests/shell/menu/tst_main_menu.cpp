/*
 * Drives the main menu against a real web view and checks what its items show, when they are
 * enabled and what they do. A triggered item either calls a hook of the MenuShell, which adds a
 * line to m_log, or acts on the view, the focused widget or the About panel. One window, one view
 * and one defaults object serve the whole run, while init() clears the zoom and builds a new menu
 * before each test row. The zoom tests compare the view's factor, the stored value and the enabled
 * state of the items, which have to agree.
 */
#include "Brindlewick/shell/menu/AboutPanel.h"
#include "Brindlewick/shell/menu/FocusCommands.h"
#include "Brindlewick/shell/menu/MainMenu.h"
#include "Brindlewick/shell/menu/MakerSite.h"
#include "Brindlewick/shell/menu/PageZoom.h"
#include "platform/InfoDictionary.h"
#include "platform/UserDefaults.h"
#include "shell/EngineFixture.h"
#include "support/TestSandbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <cmath>

namespace K = platform::InfoKey;

class TestMainMenu : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    // Declared after the sandbox its file lies in, so it is destroyed first.
    std::unique_ptr<platform::UserDefaults> m_defaults;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so it dangles once the window is gone.
    QWebEngineView* m_view = nullptr;
    std::unique_ptr<MainMenu> m_menu;
    QStringList m_log;

    // The hooks look up the window and the view when called, not when the shell is made. Their log
    // words are what the tests compare, so a changed word here needs the same change in the
    // expected lists.
    MenuShell shell()
    {
        MenuShell s;
        s.showMainWindow = [this] { m_log.append(QStringLiteral("show")); };
        s.navigate = [this](const QString& path) { m_log.append(QStringLiteral("navigate ") + path); };
        s.activate = [this] { m_log.append(QStringLiteral("activate")); };
        s.sendCommand = [this](const QString& name) { m_log.append(QStringLiteral("command ") + name); };
        s.toggleCapture = [this] { m_log.append(QStringLiteral("capture.toggle")); };
        s.openSettings = [this] { m_log.append(QStringLiteral("settings")); };
        s.checkForUpdates = [this] { m_log.append(QStringLiteral("updates")); };
        s.openURL = [this](const QUrl& url) { m_log.append(QStringLiteral("open ") + url.toString()); };
        s.mainWindow = [this] { return m_window.get(); };
        s.webView = [this] { return m_view; };
        s.captureShortcutText = [] { return QStringLiteral("Ctrl+Alt+Space"); };
        return s;
    }

    void rebuild()
    {
        // The new menu is constructed before the assignment destroys the old one; install() runs
        // when only the new one is left.
        m_menu = std::make_unique<MainMenu>(shell(), *m_defaults);
        m_menu->install();
        // Cleared last, so that nothing logged while building or installing counts as an effect of
        // an item.
        m_log.clear();
    }

    // What a menu shows: its items with their keys, "-" for separators.
    static QString digest(QMenu* menu)
    {
        QStringList items;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                items.append(QStringLiteral("-"));
                continue;
            }
            QString item = action->text();
            // An action can have several keys, and the order counts: Zoom In reads "[Ctrl++,
            // Ctrl+=]". The portable form is the same in every language and on every platform.
            QStringList keys;
            for (const QKeySequence& key : action->shortcuts())
                keys.append(key.toString(QKeySequence::PortableText));
            if (!keys.isEmpty())
                item += QStringLiteral(" [") + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
            // A hidden item is marked, not left out, so one hidden by mistake fails the comparison
            // with its own name in the output.
            if (!action->isVisible())
                item += QStringLiteral(" (hidden)");
            items.append(item);
        }
        return items.join(QStringLiteral(" | "));
    }

    // Zooms as the engine reports them, which is near the step, not on it.
    static QList<double> rounded(const QList<double>& zooms)
    {
        // Keeps three decimals: 1.1499999 becomes 1149.9999, rounds to 1150 and gives 1.15, the
        // same double as the literal in the expected list.
        QList<double> result;
        for (const double zoom : zooms)
            result.append(std::round(zoom * 1000) / 1000);
        return result;
    }

    // Reads the number alone; whether the key exists is asked with contains().
    double storedZoom() const { return m_defaults->value(PageZoom::defaultsKey).toDouble(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to be set before the first init(), because the menu takes its help links from the
        // maker domain while it is being built.
        platform::InfoDictionary::setMainForTesting(
            {{K::shortVersion, QStringLiteral("1.4.0")}, {K::makerDomain, QStringLiteral("brindlewick.example")}});
        m_defaults = std::make_unique<platform::UserDefaults>(m_sandbox.configHome() + QStringLiteral("/menu.conf"));
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_view = new QWebEngineView(m_window.get());
        layout->addWidget(m_view);
        m_window->resize(800, 600);
    }

    // Qt Test calls this before every row, not just every function. The stored zoom and the view's
    // factor are reset before the menu is built, so the new menu starts at 1 with nothing stored.
    void init()
    {
        m_defaults->remove(PageZoom::defaultsKey);
        m_view->setZoomFactor(1);
        rebuild();
    }

    void cleanupTestCase()
    {
        // The menu goes while the window, the parent of its bar, still exists.
        m_menu.reset();
        m_window.reset();
        platform::InfoDictionary::resetForTesting();
    }

    // Neighbouring string literals are joined, so each broken line has to end with its " | ".
    // Quick Capture has no key in this list, since its binding is only a hint that appears while
    // the File menu is open.
    void theTreeWithCtrlForTheCommandKey_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("items");
        QTest::newRow("app") << "Brindlewick"
                             << "About Brindlewick | - | Settings… [Ctrl+,] | Check for Updates… | - | "
                                "Hide Brindlewick [Ctrl+H] | - | Quit Brindlewick [Ctrl+Q]";
        QTest::newRow("file") << "File"
                              << "Quick Capture | New Task [Ctrl+N] | - | Close Window [Ctrl+W]";
        QTest::newRow("edit") << "Edit"
                              << "Undo [Ctrl+Z] | Redo [Ctrl+Shift+Z] | - | Cut [Ctrl+X] | Copy [Ctrl+C] | "
                                 "Paste [Ctrl+V] | Paste and Match Style [Ctrl+Alt+Shift+V] | Delete | "
                                 "Select All [Ctrl+A]";
        QTest::newRow("view") << "View"
                              << "Reload [Ctrl+R] | - | Actual Size [Ctrl+0] | Zoom In [Ctrl++, Ctrl+=] | "
                                 "Zoom Out [Ctrl+-] | - | Enter Full Screen [F11]";
        QTest::newRow("go") << "Go"
                            << "Home [Ctrl+Shift+H] | Inbox [Ctrl+1] | Tasks [Ctrl+2] | Chat [Ctrl+3] | - | "
                               "Ask Quorrel [Ctrl+/] | Search [Ctrl+Shift+F] | Command Palette [Ctrl+P]";
        QTest::newRow("window") << "Window"
                                << "Minimize [Ctrl+M] | Zoom | - | Brindlewick | Bring All to Front";
        QTest::newRow("help") << "Help"
                              << "Brindlewick Help | Send Feedback | - | Privacy Policy";
    }
    void theTreeWithCtrlForTheCommandKey()
    {
        QFETCH(QString, title);
        QFETCH(QString, items);
        QMenu* menu = m_menu->menu(title);
        // Stops the row on an unknown title, before digest() would use the null pointer.
        QVERIFY(menu);
        QCOMPARE(digest(menu), items);
    }

    void theMenusInTheirOrder()
    {
        QStringList titles;
        for (QAction* action : m_menu->menuBar()->actions())
            titles.append(action->text());
        QCOMPARE(titles, (QStringList{"Brindlewick", "File", "Edit", "View", "Go", "Window", "Help"}));
        // Being a child of the main window lets the shortcuts of the bar work there.
        QCOMPARE(m_menu->menuBar()->parentWidget(), m_window.get());
    }

    // The expected lists fix the order of the hooks as well: the window is shown first, then the
    // page is changed, then the application is activated.
    void itemsReachTheApplication_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("settings") << "openSettings" << QVariant() << QStringList{"settings"};
        QTest::newRow("updates") << "checkForUpdates" << QVariant() << QStringList{"updates"};
        QTest::newRow("quick capture") << "toggleQuickCapture" << QVariant() << QStringList{"capture.toggle"};
        QTest::newRow("new task") << "newTask" << QVariant() << QStringList{"command new-task"};
        // The shell has no hook for reloading, so the log can show only that the window is brought
        // up around it.
        QTest::newRow("reload") << "reload" << QVariant() << QStringList{"show", "activate"};
        QTest::newRow("home") << "goTo" << QVariant("/") << QStringList{"show", "navigate /", "activate"};
        QTest::newRow("inbox") << "goTo" << QVariant("/inbox") << QStringList{"show", "navigate /inbox", "activate"};
        QTest::newRow("chat") << "goTo" << QVariant("/chat") << QStringList{"show", "navigate /chat", "activate"};
        QTest::newRow("ask") << "webCommand" << QVariant("quorrel") << QStringList{"command quorrel"};
        QTest::newRow("palette") << "webCommand" << QVariant("command-palette")
                                 << QStringList{"command command-palette"};
        QTest::newRow("main window") << "showMainWindow" << QVariant() << QStringList{"show", "activate"};
        // The addresses come from the maker domain set in initTestCase(), so the two have to
        // change together.
        QTest::newRow("help") << "openLink" << QVariant(QUrl("https://brindlewick.example/help"))
                              << QStringList{"open https://brindlewick.example/help"};
        QTest::newRow("feedback") << "openLink" << QVariant(QUrl("mailto:support@brindlewick.example"))
                                  << QStringList{"open mailto:support@brindlewick.example"};
        QTest::newRow("privacy") << "openLink" << QVariant(QUrl("https://brindlewick.example/privacy"))
                                 << QStringList{"open https://brindlewick.example/privacy"};
    }
    void itemsReachTheApplication()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, data);
        QFETCH(QStringList, expected);
        // Several items share a name, such as the "goTo" ones, and the data picks one of them:
        // "/inbox" finds Inbox and not Home.
        QAction* item = m_menu->item(name, data);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(m_log, expected);
    }

    // QVariant could convert each of the values given here: 3 to text, a URL to text, and text to
    // a URL. The items therefore have to test the type itself; a conversion would let these rows
    // through.
    void representedObjectsOfTheWrongKindDoNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("data");
        QTest::newRow("goTo with a number") << "goTo" << QVariant(3);
        QTest::newRow("goTo with nothing") << "goTo" << QVariant();
        QTest::newRow("webCommand with a URL") << "webCommand" << QVariant(QUrl("https://x.example/"));
        QTest::newRow("openLink with text") << "openLink" << QVariant(QStringLiteral("https://x.example/"));
        QTest::newRow("openLink with nothing") << "openLink" << QVariant();
    }
    void representedObjectsOfTheWrongKindDoNothing()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, data);
        QAction* item = m_menu->item(name);
        // Changes the item only for this row, as the next init() builds a new menu.
        item->setData(data);
        item->trigger();
        QCOMPARE(m_log, QStringList{});
    }

    void helpItemsOfABadDomainDoNothing()
    {
        platform::InfoDictionary::setMainForTesting({{K::makerDomain, QStringLiteral("evil.example/@x")}});
        // The links are worked out while the menu is built, so the bad domain has to be in place
        // at this point.
        rebuild();
        // The good values return before the first check, because a failed check leaves the
        // function at once and later tests would then see the bad domain.
        platform::InfoDictionary::setMainForTesting(
            {{K::shortVersion, QStringLiteral("1.4.0")}, {K::makerDomain, QStringLiteral("brindlewick.example")}});
        const QList<QAction*> links = m_menu->menuBar()->findChildren<QAction*>(QStringLiteral("openLink"));
        // Help, feedback and privacy. The items stay in the menu when they have no link to open.
        QCOMPARE(links.size(), 3);
        for (QAction* link : links) {
            // Invalid data is how an item without a link is told apart, and openLink does nothing
            // with it.
            QVERIFY(!link->data().isValid());
            link->trigger();
        }
        QCOMPARE(m_log, QStringList{});
    }

    // Each flag tells whether the item has something to do. Near 1 there is no need for Actual
    // Size, and 0.9995 counts as 1 despite the small difference. At 3 there is no step above, at
    // 0.5 none below.
    void validation_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("actualSize");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<bool>("zoomOut");
        QTest::newRow("1") << 1.0 << false << true << true;
        QTest::newRow("0.9995") << 0.9995 << false << true << true;
        QTest::newRow("1.2") << 1.2 << true << true << true;
        QTest::newRow("3") << 3.0 << true << false << true;
        QTest::newRow("0.5") << 0.5 << true << true << false;
    }
    void validation()
    {
        QFETCH(double, zoom);
        QFETCH(bool, actualSize);
        QFETCH(bool, zoomIn);
        QFETCH(bool, zoomOut);
        // Set on the view directly, past the menu's own actions, so the items can learn of it only
        // from the signal below.
        m_view->setZoomFactor(zoom);
        QMenu* view = m_menu->menu(QStringLiteral("View"));
        // Emitting the signal by hand runs the update of the items without opening a popup, which
        // would need a window and a grab of the input.
        Q_EMIT view->aboutToShow();
        QCOMPARE(m_menu->item(QStringLiteral("actualSize"))->isEnabled(), actualSize);
        QCOMPARE(m_menu->item(QStringLiteral("zoomIn"))->isEnabled(), zoomIn);
        QCOMPARE(m_menu->item(QStringLiteral("zoomOut"))->isEnabled(), zoomOut);
        QVERIFY(m_menu->item(QStringLiteral("reload"))->isEnabled());

        // Updates are always reachable, set up or not; the main-window item
        // always shows, as no list of windows stands in for it here.
        Q_EMIT m_menu->menu(QStringLiteral("Brindlewick"))->aboutToShow();
        QVERIFY(m_menu->item(QStringLiteral("checkForUpdates"))->isEnabled());
        QAction* main = m_menu->item(QStringLiteral("showMainWindow"));
        // Hidden first, so the check below proves that opening the menu shows the item again and
        // not merely that it was visible all along.
        main->setVisible(false);
        Q_EMIT m_menu->menu(QStringLiteral("Window"))->aboutToShow();
        QVERIFY(main->isVisible());
        QVERIFY(main->isEnabled());
    }

    // The steps are 0.5, 0.75, 0.85, 1, 1.15, 1.25, 1.5, 1.75, 2, 2.5 and 3. From 1 it takes seven
    // triggers to reach the top and three to reach the bottom, which is where the loop counts come
    // from.
    void zoomingWalksTheStepsAndStoresThem()
    {
        QAction* in = m_menu->item(QStringLiteral("zoomIn"));
        QList<double> walked;
        for (int i = 0; i < 7; ++i) {
            in->trigger();
            walked.append(m_view->zoomFactor());
            // Checked after every step against what the view reports, not against the ideal step,
            // so the two can't drift apart along the way.
            QCOMPARE(storedZoom(), m_view->zoomFactor());
        }
        QCOMPARE(rounded(walked), (QList<double>{1.15, 1.25, 1.5, 1.75, 2, 2.5, 3}));
        // Opening the menu at the largest step has to find Zoom In disabled.
        Q_EMIT m_menu->menu(QStringLiteral("View"))->aboutToShow();
        QVERIFY(!in->isEnabled());

        m_menu->item(QStringLiteral("actualSize"))->trigger();
        QCOMPARE(m_view->zoomFactor(), 1.0);
        QVERIFY2(!m_defaults->contains(PageZoom::defaultsKey), "a zoom of 1 is never stored");

        QAction* out = m_menu->item(QStringLiteral("zoomOut"));
        // Starts again from 1, where Actual Size has just put the view.
        walked.clear();
        for (int i = 0; i < 3; ++i) {
            out->trigger();
            walked.append(m_view->zoomFactor());
        }
        QCOMPARE(rounded(walked), (QList<double>{0.85, 0.75, 0.5}));
        QCOMPARE(storedZoom(), 0.5);
        Q_EMIT m_menu->menu(QStringLiteral("View"))->aboutToShow();
        QVERIFY(!out->isEnabled());

        // Landing on 1 from either side removes the key.
        for (int i = 0; i < 3; ++i)
            in->trigger();
        QCOMPARE(m_view->zoomFactor(), 1.0);
        QVERIFY(!m_defaults->contains(PageZoom::defaultsKey));
    }

    // The second column is the zoom after restoring; the other two are the zoom after one step up
    // and one step down from there. A value between steps is kept: 1.2 stays 1.2 and moves to 1.25
    // or 1.15. A value out of range goes to the nearest end, where the step beyond leaves it
    // unchanged.
    void restore_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("zoomIn");
        QTest::addColumn<double>("zoomOut");
        QTest::newRow("1.2") << QVariant(1.2) << 1.2 << 1.25 << 1.15;
        QTest::newRow("7 restores as 3") << QVariant(7.0) << 3.0 << 3.0 << 2.5;
        QTest::newRow("0.1 restores as 0.5") << QVariant(0.1) << 0.5 << 0.75 << 0.5;
        QTest::newRow("as text") << QVariant(QStringLiteral("1.5")) << 1.5 << 1.75 << 1.25;
        // Zero and negative numbers aren't pulled up to 0.5 like 0.1 is; they count as no zoom at
        // all and leave the view at 1.
        QTest::newRow("0 is ignored") << QVariant(0.0) << 1.0 << 1.15 << 0.85;
        QTest::newRow("negative is ignored") << QVariant(-2.0) << 1.0 << 1.15 << 0.85;
        QTest::newRow("unreadable is ignored") << QVariant(QStringLiteral("large")) << 1.0 << 1.15 << 0.85;
        QTest::newRow("absent") << QVariant() << 1.0 << 1.15 << 0.85;
    }
    void restore()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, zoom);
        QFETCH(double, zoomIn);
        QFETCH(double, zoomOut);
        // An invalid value stands for a key that was never written.
        if (stored.isValid())
            m_defaults->setValue(PageZoom::defaultsKey, stored);
        // Called on the actions directly, since install() in init() ran before the value was
        // stored.
        m_menu->actions().restorePageZoom();
        QCOMPARE(m_view->zoomFactor(), zoom);
        // Nothing is written back.
        if (stored.isValid())
            QCOMPARE(m_defaults->value(PageZoom::defaultsKey).toString(), stored.toString());
        else
            QVERIFY(!m_defaults->contains(PageZoom::defaultsKey));
        m_menu->actions().zoomIn();
        QCOMPARE(m_view->zoomFactor(), zoomIn);
        // Goes back to the restored zoom, so that zooming out is measured from there. For 1.2 the
        // path is 1.2, 1.25, 1.2, 1.15; without this line the last step would start from 1.25.
        m_menu->actions().setPageZoom(zoom);
        m_menu->actions().zoomOut();
        QCOMPARE(m_view->zoomFactor(), zoomOut);
    }

    void buildMainMenuInstallsAndRestoresAfterTheLaunch()
    {
        // Removes the fixture's menu, so that the window gets its bar from the builder alone.
        m_menu.reset();
        // Differs from the 1.75 stored below, so the final zoom tells which of the two stores was
        // read.
        m_defaults->setValue(PageZoom::defaultsKey, 1.5);
        // The production builder uses the standard defaults.
        platform::UserDefaults::standard().setValue(PageZoom::defaultsKey, 1.75);
        MenuShell s = shell();
        MainMenu* built = buildMainMenu(s);
        // No event loop has run since the builder returned, so the bar has no parent yet and the
        // view is still at 1.
        QVERIFY2(built->menuBar()->parent() == nullptr, "installed only after the current turn");
        QCOMPARE(m_view->zoomFactor(), 1.0);
        // The retry runs the event loop, which lets the deferred installation happen.
        QTRY_VERIFY(built->menuBar()->parent() == m_window.get());
        // Checked without a retry: the zoom has to be restored in the same turn that gives the bar
        // its parent.
        QCOMPARE(m_view->zoomFactor(), 1.75);
        // The builder hands back a plain pointer, and nothing else in this test deletes the menu.
        delete built;
        // init() clears only m_defaults, so the key in the standard defaults has to be removed
        // here or it would reach later tests.
        platform::UserDefaults::standard().remove(PageZoom::defaultsKey);
    }

    // Qt draws the text after a tab in the shortcut column of a menu, so the binding can be shown
    // without any key being bound to the action. Hiding the menu takes the tab and the binding off
    // again.
    void fileMenuShowsTheCaptureBindingOnlyWhileOpen()
    {
        QMenu* file = m_menu->menu(QStringLiteral("File"));
        QAction* capture = m_menu->item(QStringLiteral("toggleQuickCapture"));
        QCOMPARE(menuTag(capture), MenuTag::quickCapture);
        // The text is fetched from the shell on opening, where shell() returns a fixed one.
        Q_EMIT file->aboutToShow();
        QCOMPARE(capture->text(), QStringLiteral("Quick Capture\tCtrl+Alt+Space"));
        QVERIFY2(capture->shortcut().isEmpty(), "a hint, never a shortcut of the window");
        Q_EMIT file->aboutToHide();
        QCOMPARE(capture->text(), QStringLiteral("Quick Capture"));
        QVERIFY(capture->shortcut().isEmpty());
    }

    void ctrlEqualsZoomsInFromTheKeyboard()
    {
        m_window->show();
        m_window->activateWindow();
        // Shortcuts go to the active window, so keys sent earlier could be lost.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Tests the second key of Zoom In, the one that needs no Shift on many keyboards.
        QTest::keyClick(m_window.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(m_view->zoomFactor(), 1.15);
        QTest::keyClick(m_window.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(m_view->zoomFactor(), 1.0);
        // The window is shared by all tests and is left hidden, as it was found.
        m_window->hide();
    }

    // Seen: View opened at zoom 1 and closed, Ctrl+= to 1.15, then Ctrl+0
    // did nothing, its item still disabled from when the menu was open.
    void keysFollowTheZoomWithoutAMenuOpening()
    {
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QMenu* view = m_menu->menu(QStringLiteral("View"));
        // Opening the menu at zoom 1 disables Actual Size, and closing it leaves the item that
        // way.
        Q_EMIT view->aboutToShow();
        Q_EMIT view->aboutToHide();
        QTest::keyClick(m_window.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(m_view->zoomFactor(), 1.15);
        // A disabled action ignores its shortcut, so this works only if zooming in has itself
        // enabled Actual Size again.
        QTest::keyClick(m_window.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(m_view->zoomFactor(), 1.0);
        QVERIFY(!m_menu->item(QStringLiteral("actualSize"))->isEnabled());
        // Up to the largest step and back down, by keys alone.
        for (int n = 0; n < 20; ++n)
            QTest::keyClick(m_window.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(m_view->zoomFactor(), 3.0);
        // Works only if Zoom Out stayed enabled at the largest step.
        QTest::keyClick(m_window.get(), Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(m_view->zoomFactor() < 3.0);
        m_window->hide();
    }

    void theMenusKeysReachTheSettingsAndAboutWindows_data()
    {
        QTest::addColumn<bool>("about");
        QTest::newRow("settings") << false;
        QTest::newRow("About") << true;
    }
    // Both windows are separate from the main one, so the shortcuts of its menu bar don't reach
    // them by themselves. The settings window is given them with attachTo(); the About panel has
    // to have them just from being opened by its item.
    void theMenusKeysReachTheSettingsAndAboutWindows()
    {
        QFETCH(bool, about);
        QWidget settings;
        QWidget* window = &settings;
        if (about) {
            m_menu->item(QStringLiteral("showAbout"))->trigger();
            window = m_menu->actions().aboutPanel();
        } else {
            m_menu->attachTo(&settings);
            settings.show();
            settings.activateWindow();
        }
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Cleared once the window is active, so that only the keys below are counted.
        m_log.clear();
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(m_log, (QStringList{QStringLiteral("settings"), QStringLiteral("command new-task")}));
        // Ctrl+W has to close the window that has the keyboard, here the settings or About window.
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window->isVisible());
    }

    void editCommandsReachTheFocusedField()
    {
        auto* field = new QLineEdit(QStringLiteral("draft note"), m_window.get());
        // Lives in the shared window for this test only and is deleted at its end.
        m_window->layout()->addWidget(field);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        field->setFocus();
        // The edit items act on whatever has the focus, so nothing is triggered until the field
        // has it.
        QTRY_COMPARE(QApplication::focusWidget(), field);

        m_menu->item(QStringLiteral("selectAll"))->trigger();
        QCOMPARE(field->selectedText(), QStringLiteral("draft note"));
        // Also fills the clipboard for the paste further down. The delete in between must leave
        // the clipboard alone, or the paste wouldn't bring the text back.
        m_menu->item(QStringLiteral("cut"))->trigger();
        QCOMPARE(field->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("draft note"));
        m_menu->item(QStringLiteral("undo"))->trigger();
        QCOMPARE(field->text(), QStringLiteral("draft note"));
        m_menu->item(QStringLiteral("selectAll"))->trigger();
        m_menu->item(QStringLiteral("delete"))->trigger();
        QCOMPARE(field->text(), QString());
        m_menu->item(QStringLiteral("paste"))->trigger();
        QCOMPARE(field->text(), QStringLiteral("draft note"));
        // Edit commands go straight to the field and call no hook of the shell.
        QCOMPARE(m_log, QStringList{});
        delete field;
        m_window->hide();
    }

    // Uses a view of its own and passes the target to performEditing() directly, so neither the
    // menu nor the shared view takes part.
    void editCommandsReachThePage()
    {
        QWebEngineView page;
        QSignalSpy loaded(&page, &QWebEngineView::loadFinished);
        page.setHtml(QStringLiteral("<div id=\"e\" contenteditable>first line</div>"));
        // Loading is asynchronous and may include starting the engine, hence the long limit.
        QVERIFY(loaded.wait(20000));
        page.resize(400, 300);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // The view passes its focus to an inner widget that takes the input, and that widget is
        // the target of the commands below.
        QTRY_VERIFY(page.focusProxy());
        page.setFocus();
        // The focus of the widget alone doesn't put the caret into the editable element; without
        // this, Select All would work on the whole page.
        EngineFixture::evaluate(&page, QStringLiteral("document.getElementById('e').focus()"));
        const QString selection = QStringLiteral("window.getSelection().toString()");
        const QString text = QStringLiteral("document.getElementById('e').innerText");

        FocusCommands::performEditing(MenuCommand::selectAll, page.focusProxy());
        // The commands are carried out in the page's own process, so each result is asked for
        // until it shows up.
        QTRY_COMPARE(EngineFixture::evaluate(&page, selection).toString(), QStringLiteral("first line"));
        FocusCommands::performEditing(MenuCommand::deleteSelection, page.focusProxy());
        // Trimmed because an emptied editable element can keep a line break.
        QTRY_COMPARE(EngineFixture::evaluate(&page, text).toString().trimmed(), QString());
        FocusCommands::performEditing(MenuCommand::undo, page.focusProxy());
        QTRY_COMPARE(EngineFixture::evaluate(&page, text).toString(), QStringLiteral("first line"));
    }

    // The build number follows in brackets when there is one: "1.4.0" and "212" give "Version
    // 1.4.0 (212)". A version that isn't text, such as the number 14, gives way to the fallback,
    // and the build number isn't added to it. A missing domain, or one with markup, gives an empty
    // link, so markup never gets into the HTML.
    void aboutSaysNameVersionAndSite_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("link");
        QTest::newRow("version and build") << QVariantMap{{K::shortVersion, "1.4.0"},
                                                          {K::bundleVersion, "212"},
                                                          {K::makerDomain, "brindlewick.example"}}
                                           << "Version 1.4.0 (212)"
                                           << "<a href=\"https://brindlewick.example/\">brindlewick.example</a>";
        QTest::newRow("no build number") << QVariantMap{{K::shortVersion, "1.4.0"},
                                                        {K::makerDomain, "brindlewick.example"}}
                                         << "Version 1.4.0"
                                         << "<a href=\"https://brindlewick.example/\">brindlewick.example</a>";
        QTest::newRow("version not text")
            << QVariantMap{{K::shortVersion, 14}, {K::bundleVersion, 3}} << "Version 0.9-fallback"
            << "";
        QTest::newRow("domain with markup")
            << QVariantMap{{K::shortVersion, "1.0"}, {K::makerDomain, "<b>x</b>"}} << "Version 1.0"
            << "";
    }
    void aboutSaysNameVersionAndSite()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, version);
        QFETCH(QString, link);
        // The second argument is the version used when the dictionary has none that can be used.
        const AboutContent content = AboutContent::fromInfo(info, QStringLiteral("0.9-fallback"));
        QCOMPARE(content.applicationName, QStringLiteral("Brindlewick"));
        const AboutPanel panel(content);
        QCOMPARE(panel.versionLine(), version);
        QCOMPARE(panel.siteLinkHTML(), link);
        // Ties the notice to a fixed year, so a new year there needs a change here.
        QVERIFY(content.legalNotice.contains(QStringLiteral("2026")));
    }

    void aboutIsOnePanelBroughtToTheFront()
    {
        m_menu->item(QStringLiteral("showAbout"))->trigger();
        AboutPanel* panel = m_menu->actions().aboutPanel();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        // Has no build number, because the dictionary set in initTestCase() has none.
        QCOMPARE(panel->versionLine(), QStringLiteral("Version 1.4.0"));
        // The second trigger has to find the panel of the first one and bring it forward.
        m_menu->item(QStringLiteral("showAbout"))->trigger();
        QCOMPARE(m_menu->actions().aboutPanel(), panel);
        // Equal pointers alone wouldn't reveal a stray second panel. The count covers the whole
        // application, so a panel left behind by the menu of an earlier test would show up too.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return qobject_cast<AboutPanel*>(w) != nullptr; }),
                 1);
    }
};

// The widgets and the web view need a full QApplication, unlike a test without a display.
QTEST_MAIN(TestMainMenu)
#include "tst_main_menu.moc"
