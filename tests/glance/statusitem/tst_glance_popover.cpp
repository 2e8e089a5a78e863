#include "Brindlewick/glance/statusitem/PopoverPlacement.h"
#include "Brindlewick/glance/statusitem/TrayPopoverController.h"
#include "Brindlewick/glance/views/AgentCard.h"
#include "Brindlewick/glance/views/TodayGlanceView.h"
#include "Brindlewick/shell/style/buttons/GlancePillButton.h"
#include "Brindlewick/shell/style/fonts/Typefaces.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "GlanceViewFixture.h"
#include "platform/NotificationCenter.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace GlanceViewFixture;

class TestGlancePopover : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::shared_ptr<platform::FixedClock> m_clock;
    std::shared_ptr<PromisedDataSource> m_source;
    GlanceTheme m_theme = GlanceTheme::light;
    double m_uptime = 100;
    QStringList m_calls;
    std::unique_ptr<TrayPopoverController> m_tray;

    void makeTray()
    {
        GlanceShell shell;
        shell.showSettings = [this] { m_calls.append(QStringLiteral("settings") + open()); };
        shell.showMain = [this](const QString& path) { m_calls.append(QStringLiteral("main ") + path + open()); };
        shell.openURL = [this](const QUrl& url) { m_calls.append(QStringLiteral("url ") + url.toString() + open()); };
        shell.toggleCapture = [this] { m_calls.append(QStringLiteral("capture") + open()); };
        TrayPopoverController::Options options;
        options.shell = shell;
        options.dataSource = [this]() -> BWDataSource* { return m_source.get(); };
        options.clock = m_clock;
        options.theme = [this] { return m_theme; };
        options.context = {GlancePalette{},
                           BWCalendar(QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
                           QLocale(QLocale::English, QLocale::UnitedStates),
                           {}};
        options.uptime = [this] { return m_uptime; };
        m_tray = std::make_unique<TrayPopoverController>(options);
    }

    // Whether the popover was still open when an action ran.
    QString open() const { return m_tray->isShown() ? QStringLiteral(" (open)") : QString(); }

    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Typefaces::registerBundled()); }

    void init()
    {
        m_clock = std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        m_source = std::make_shared<PromisedDataSource>();
        m_theme = GlanceTheme::light;
        m_uptime = 100;
        m_calls.clear();
        publishSnapshot(longDay());
        makeTray();
    }

    void cleanup()
    {
        m_tray.reset();
        QCoreApplication::processEvents();
    }

    void placement_data()
    {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 30, 1000, 700); // a 30 px top panel
        QTest::addColumn<QRect>("area");
        QTest::newRow("top panel, middle") << QPoint(500, 15) << QRect(320, 19, 360, 400) << screen;
        QTest::newRow("top panel, right corner") << QPoint(990, 15) << QRect(640, 30, 360, 400) << screen;
        QTest::newRow("top panel, left corner") << QPoint(5, 15) << QRect(0, 30, 360, 400) << screen;
        QTest::newRow("bottom panel") << QPoint(500, 760) << QRect(320, 330, 360, 400) << QRect(0, 0, 1000, 730);
        QTest::newRow("second screen") << QPoint(1500, 10) << QRect(1320, 30, 360, 400) << QRect(1000, 30, 800, 600);
        QTest::newRow("screen smaller than popover")
            << QPoint(100, 10) << QRect(0, 30, 360, 400) << QRect(0, 30, 300, 300);
    }

    void placement()
    {
        QFETCH(QPoint, anchor);
        QFETCH(QRect, expected);
        QFETCH(QRect, area);
        const QRect placed = popoverGeometry(QSize(360, 400), anchor, area);
        // Below a top panel the popover starts under the click, clamped to the area.
        QCOMPARE(placed.size(), expected.size());
        QCOMPARE(placed.x(), expected.x());
        QCOMPARE(placed.y(), std::max(expected.y(), area.top()));
    }

    void trayAnchorFacesTheScreen()
    {
        QCOMPARE(trayAnchor(QRect(900, 0, 24, 24), QRect(0, 30, 1000, 700)), QPoint(911, 24));
        QCOMPARE(trayAnchor(QRect(900, 740, 24, 24), QRect(0, 0, 1000, 730)), QPoint(911, 740));
    }

    void opensAtThePointClampedToTheScreen()
    {
        const QPoint corner(available().right() - 2, available().top() + 2);
        m_tray->show(corner);
        QVERIFY(m_tray->isShown());
        const QRect frame = m_tray->popover()->geometry();
        QVERIFY2(
            available().contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QCOMPARE(frame.right(), available().right());
        QCOMPARE(frame.width(), 360);
        QVERIFY(m_tray->isClockRunning());
        QVERIFY(m_tray->popover()->windowFlags().testFlag(Qt::Popup));
        QVERIFY(m_tray->popover()->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void escapeClosesAndSetsTheGuard()
    {
        m_tray->show(available().center());
        QVERIFY(m_tray->isShown());
        m_uptime = 250;
        QTest::keyClick(m_tray->popover(), Qt::Key_Escape);
        QVERIFY(!m_tray->isShown());
        QCOMPARE(m_tray->lastCloseTime(), 250.0);
        QVERIFY(!m_tray->isClockRunning());
        QVERIFY(!m_tray->view()->agentCard()->indicator());
    }

    void actionsCloseFirst()
    {
        auto& actions = m_tray->model().actions();
        struct Case {
            std::function<void()> run;
            QString call;
        };
        const QList<Case> cases = {
            {[&] { actions.openSettings(); }, QStringLiteral("settings")},
            {[&] { actions.openMain(QStringLiteral("/tasks")); }, QStringLiteral("main /tasks")},
            {[&] { actions.openURL(QUrl(QStringLiteral("https://meet.example.com/x"))); },
             QStringLiteral("url https://meet.example.com/x")},
            {[&] { actions.toggleQuickCapture(); }, QStringLiteral("capture")},
        };
        for (const Case& c : cases) {
            m_calls.clear();
            m_tray->show(available().center());
            c.run();
            QCOMPARE(m_calls, QStringList{c.call});
            QVERIFY(!m_tray->isShown());
        }
        m_tray->show(available().center());
        actions.close();
        QVERIFY(!m_tray->isShown());
    }

    void controlZUndoesAnApprovalInItsWindow()
    {
        m_tray->show(available().center());
        AgentCard* card = m_tray->view()->agentCard();
        QVERIFY(card);
        card->approveButton()->click();
        QVERIFY(m_tray->view()->agentCard()->undoButton());
        QTest::keyClick(m_tray->popover(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_tray->model().approvalState(), TodayGlanceModel::ApprovalState::idle());
        QVERIFY(m_tray->view()->agentCard()->approveButton());
        QVERIFY(m_tray->isShown());
    }

    void followsTheTheme_data()
    {
        QTest::addColumn<GlanceTheme>("theme");
        QTest::newRow("light") << GlanceTheme::light;
        QTest::newRow("dark") << GlanceTheme::dark;
        QTest::newRow("charcoal") << GlanceTheme::charcoal;
        QTest::newRow("night") << GlanceTheme::night;
    }

    void followsTheTheme()
    {
        QFETCH(GlanceTheme, theme);
        m_tray->show(available().center());
        m_theme = theme;
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("BWThemeDidChange"));
        QCOMPARE(m_tray->view()->theme(), theme);
        QImage image = render(*m_tray->view(), QStringLiteral("popover-%1").arg(glanceThemeRawValue(theme)));
        QVERIFY(near(image.pixelColor(2, 2), GlancePalette{theme}.background()));
    }

    void followsNewSnapshots()
    {
        BWSnapshot day = shortDay();
        day.userFirstName = QStringLiteral("Grace");
        publishSnapshot(day);
        QCOMPARE(m_tray->model().snapshot().userFirstName, std::optional<QString>(QStringLiteral("Grace")));
        QVERIFY(!m_tray->view()->agentCard());
    }
};

QTEST_MAIN(TestGlancePopover)
#include "tst_glance_popover.moc"
