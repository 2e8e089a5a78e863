/*
 * Checks the tray popover from bare geometry up to live behaviour. Table-driven tests feed fixed
 * rectangles to the placement functions; the others drive a real controller through show(), model
 * actions, key presses and grabbed pixels. The controller reads theme, uptime, reduced motion and
 * compositing through callbacks bound to the fixture's members, so a test changes the surroundings
 * by assigning a member before the step that reads it. Expected positions in the live tests are
 * computed from the current screen, so they follow its size and scale.
 */
#include "Brindlewick/glance/statusitem/PopoverPlacement.h"
#include "Brindlewick/glance/statusitem/TrayPopoverController.h"
#include "Brindlewick/glance/views/AgentCard.h"
#include "Brindlewick/glance/views/CaptureField.h"
#include "Brindlewick/glance/views/TodayGlanceView.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/style/buttons/CardShadow.h"
#include "Brindlewick/style/buttons/GlancePillButton.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "GlanceViewFixture.h"
#include "platform/NotificationCenter.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace GlanceViewFixture;

class TestGlancePopover : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::shared_ptr<platform::FixedClock> m_clock;
    // A fetch stays open until a test answers it with succeedFetch(), which leaves time to look at
    // the loading state first.
    std::shared_ptr<PromisedDataSource> m_source;
    GlanceTheme m_theme = GlanceTheme::light;
    // Moved by hand and read by the controller when the popover closes: set to 250 before Escape,
    // it comes back as a last close time of 250.
    double m_uptime = 100;
    bool m_reduceMotion = false;
    // As the offscreen platform answers: a compositing desktop.
    bool m_compositing = true;
    // The shell calls in the order they came. An entry ends in " (open)" if the popover was still
    // shown at that moment, so comparing with the bare text also checks that it had closed.
    QStringList m_calls;
    // Declared last, so it is destroyed before the members its callbacks read.
    std::unique_ptr<TrayPopoverController> m_tray;

    // Builds a controller whose outward calls are recorded instead of carried out. The lambdas
    // read the fixture's members when called, so a later assignment takes effect without building
    // the tray again.
    void makeTray()
    {
        GlanceShell shell;
        shell.showSettings = [this] { m_calls.append(QStringLiteral("settings") + open()); };
        shell.showMain = [this](const QString& path) { m_calls.append(QStringLiteral("main ") + path + open()); };
        shell.openURL = [this](const QUrl& url) { m_calls.append(QStringLiteral("url ") + url.toString() + open()); };
        shell.toggleCapture = [this] { m_calls.append(QStringLiteral("capture") + open()); };
        TrayPopoverController::Options options;
        options.shell = shell;
        // A raw pointer, so the source must outlive the tray: cleanup() drops the tray before the
        // next init() replaces m_source.
        options.dataSource = [this]() -> BWDataSource* { return m_source.get(); };
        options.clock = m_clock;
        options.theme = [this] { return m_theme; };
        // A fixed time zone and locale keep formatted times and dates independent of the machine's
        // settings.
        options.context = {GlancePalette{},
                           BWCalendar(QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
                           QLocale(QLocale::English, QLocale::UnitedStates),
                           {}};
        options.uptime = [this] { return m_uptime; };
        options.reduceMotion = [this] { return m_reduceMotion; };
        options.compositing = [this] { return m_compositing; };
        m_tray = std::make_unique<TrayPopoverController>(options);
    }

    // Whether the popover was still open when an action ran.
    QString open() const { return m_tray->isShown() ? QStringLiteral(" (open)") : QString(); }

    // The screen without its panels, while screenFrame() includes them. The card has to stay
    // inside this one; its window, which carries the shadow, only inside the other.
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    QRect screenFrame() const { return QGuiApplication::primaryScreen()->geometry(); }
    // Where the card may lie with the popover's shadow as it is now.
    QRect room() const { return popoverArea(screenFrame(), available(), m_tray->popover()->shadowMargins()); }

private Q_SLOTS:
    // Text heights depend on the fonts, so these are registered before a view is laid out and
    // measured.
    void initTestCase() { QVERIFY(Typefaces::registerBundled()); }

    // Runs before each data row as well as each plain test, so every switch goes back to its
    // default here. The long day is published before the tray is built; a test that needs another
    // day publishes its own.
    void init()
    {
        m_clock = std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        m_source = std::make_shared<PromisedDataSource>();
        m_theme = GlanceTheme::light;
        m_uptime = 100;
        m_reduceMotion = false;
        m_compositing = true;
        m_calls.clear();
        publishSnapshot(longDay());
        makeTray();
    }

    // Events left over from the tray are delivered here rather than in the middle of the next
    // test.
    void cleanup()
    {
        m_tray.reset();
        QCoreApplication::processEvents();
    }

    // Where a card of `size` opens for a click at `anchor` on a screen whose
    // free area is `area`: always inside the area, on the side away from the
    // nearest screen edge, never taller than the area. With a shadow, the
    // card keeps the shadow's room from the screen's edges (not from a
    // panel's).
    void placement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<QMargins>("shadow");
        const QSize glance(360, 400);
        const QRect screen(0, 0, 1000, 1000);
        const QRect topPanel(0, 30, 1000, 970);
        const QRect bottomPanel(0, 0, 1000, 970);
        // Across, the card is centred on the click: 500 - 360 / 2 = 320. Down, it starts at the
        // free area's top, 30, not at the click's 15.
        QTest::newRow("top panel, middle")
            << glance << QPoint(500, 15) << screen << topPanel << QRect(320, 30, 360, 400) << QMargins();
        // Centring would give 990 - 180 = 810 and end at 1170, so the card is pushed back to 1000
        // - 360 = 640.
        QTest::newRow("top panel, right corner")
            << glance << QPoint(990, 15) << screen << topPanel << QRect(640, 30, 360, 400) << QMargins();
        QTest::newRow("top panel, left corner")
            << glance << QPoint(5, 15) << screen << topPanel << QRect(0, 30, 360, 400) << QMargins();
        // The card stands on the panel: its top is 970 - 400 = 570.
        QTest::newRow("bottom panel") << glance << QPoint(500, 990) << screen << bottomPanel
                                      << QRect(320, 570, 360, 400) << QMargins();
        // The lower edge stays put when the card is shorter: 970 - 150 = 820. A card placed from
        // its top would float away from the panel.
        QTest::newRow("bottom panel, short glance")
            << QSize(360, 150) << QPoint(500, 990) << screen << bottomPanel << QRect(320, 820, 360, 150) << QMargins();
        // With a panel at the side the axes swap: the card touches the panel at x = 30 and is
        // centred on the click downwards, 500 - 400 / 2 = 300.
        QTest::newRow("left panel") << glance << QPoint(15, 500) << screen << QRect(30, 0, 970, 1000)
                                    << QRect(30, 300, 360, 400) << QMargins();
        QTest::newRow("right panel") << glance << QPoint(985, 500) << screen << QRect(0, 0, 970, 1000)
                                     << QRect(610, 300, 360, 400) << QMargins();
        // This screen starts at x = 1000, so a placement that took the origin as zero would fail
        // here: 1500 - 180 = 1320.
        QTest::newRow("second screen") << glance << QPoint(1500, 10) << QRect(1000, 0, 800, 630)
                                       << QRect(1000, 30, 800, 600) << QRect(1320, 30, 360, 400) << QMargins();
        // A height of 1489 does not fit and is cut to the free area's 1053, while the width stays
        // and x is clamped to 1920 - 360 = 1560.
        QTest::newRow("grown past a 1080 px screen")
            << QSize(360, 1489) << QPoint(1800, 10) << QRect(0, 0, 1920, 1080) << QRect(0, 27, 1920, 1053)
            << QRect(1560, 27, 360, 1053) << QMargins();
        // Logical sizes: 1366 / 1.25 and 768 / 1.25 give about 1093 by 614. The wanted 620 is cut
        // to the 588 the panel leaves, and x is clamped to 1093 - 360 = 733.
        QTest::newRow("1366x768 at 125 %, top panel")
            << QSize(360, 620) << QPoint(1000, 10) << QRect(0, 0, 1093, 614) << QRect(0, 26, 1093, 588)
            << QRect(733, 26, 360, 588) << QMargins();
        QTest::newRow("1920x1080 at 200 %, bottom panel")
            << QSize(360, 620) << QPoint(900, 530) << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 516)
            << QRect(600, 0, 360, 516) << QMargins();
        QTest::newRow("600 px screen") << QSize(360, 620) << QPoint(400, 10) << QRect(0, 0, 800, 600)
                                       << QRect(0, 24, 800, 576) << QRect(220, 24, 360, 576) << QMargins();
        const QMargins shadow = CardShadow::margins();
        // No panel here, so the shadow has to fit above the screen's edge. The expected top leaves
        // 32 px for it: 1000 - 32 - 150 = 818.
        QTest::newRow("screen edge below, shadow")
            << QSize(360, 150) << QPoint(500, 990) << screen << screen << QRect(320, 818, 360, 150) << shadow;
        // The panel takes 30 px but the shadow needs 32, so the card moves up 2 px more than in
        // the row without a shadow: 568 instead of 570.
        QTest::newRow("bottom panel, shadow over it")
            << glance << QPoint(500, 990) << screen << bottomPanel << QRect(320, 568, 360, 400) << shadow;
        QTest::newRow("top panel, shadow over it")
            << glance << QPoint(500, 15) << screen << topPanel << QRect(320, 30, 360, 400) << shadow;
        // The shadow needs 24 px at the right, so the card ends at 976 and starts at 616, where
        // the row without a shadow has 640.
        QTest::newRow("top panel, right corner, shadow")
            << glance << QPoint(990, 15) << screen << topPanel << QRect(616, 30, 360, 400) << shadow;
        // The shadow costs height too: from the panel at 24 down to 600 - 32 = 568 leaves 544, not
        // 576.
        QTest::newRow("600 px screen, shadow") << QSize(360, 620) << QPoint(400, 10) << QRect(0, 0, 800, 600)
                                               << QRect(0, 24, 800, 576) << QRect(220, 24, 360, 544) << shadow;
    }

    void placement()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, anchor);
        QFETCH(QRect, screen);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QFETCH(QMargins, shadow);
        const QRect placed = popoverGeometry(size, anchor, screen, area, shadow);
        QCOMPARE(placed, expected);
        QVERIFY(area.contains(placed));
        // The shadow is checked against the screen and not the free area, since it may lie over a
        // panel.
        QVERIFY(screen.contains(placed.marginsAdded(shadow)));
    }

    // A window that the window manager keeps inside the work area keeps of
    // the card's shadow what lies inside it: a card flush with a panel casts
    // none over the panel, one a few pixels from it that much, and the rest
    // of the shadow stays whole.
    void shadowWithinTheWorkArea_data()
    {
        QTest::addColumn<QRect>("card");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QMargins>("kept");
        const QMargins shadow = CardShadow::margins();
        // The card ends at 570 + 400 = 970, exactly where the area ends, so nothing is left for
        // the lower margin.
        QTest::newRow("flush with a bottom panel") << QRect(320, 570, 360, 400) << QRect(0, 0, 1000, 970)
                                                   << QMargins(shadow.left(), shadow.top(), shadow.right(), 0);
        QTest::newRow("4 px under a top panel") << QRect(616, 34, 360, 400) << QRect(0, 30, 1000, 970)
                                                << QMargins(shadow.left(), 4, shadow.right(), shadow.bottom());
        QTest::newRow("flush with a left panel") << QRect(30, 300, 360, 400) << QRect(30, 0, 970, 1000)
                                                 << QMargins(0, shadow.top(), shadow.right(), shadow.bottom());
        // The card ends at 600 + 360 = 960 and the area at 970, so 10 px of the right margin
        // remain.
        QTest::newRow("10 px from a right panel") << QRect(600, 300, 360, 400) << QRect(0, 0, 970, 1000)
                                                  << QMargins(shadow.left(), shadow.top(), 10, shadow.bottom());
        QTest::newRow("away from the edges") << QRect(320, 300, 360, 400) << QRect(0, 0, 1000, 1000) << shadow;
    }

    void shadowWithinTheWorkArea()
    {
        QFETCH(QRect, card);
        QFETCH(QRect, area);
        QFETCH(QMargins, kept);
        QCOMPARE(shadowWithin(card, CardShadow::margins(), area), kept);
        QVERIFY(area.contains(card.marginsAdded(kept)));
    }

    // A host reports the click in device pixels; each screen keeps its origin
    // and divides by its own ratio.
    void devicePointsBecomeLogical_data()
    {
        QTest::addColumn<QPoint>("device");
        QTest::addColumn<QPoint>("logical");
        // The first screen starts at zero, so both coordinates are just divided: 1250 / 1.25 =
        // 1000 and 10 / 1.25 = 8.
        QTest::newRow("at 125 %") << QPoint(1250, 10) << QPoint(1000, 8);
        // Only the distance from the screen's origin is divided: 1800 / 2 = 900, added to the
        // unchanged 1366. Dividing the whole 3166 would land at 1583.
        QTest::newRow("second screen at 200 %") << QPoint(1366 + 1800, 1000) << QPoint(1366 + 900, 500);
        // A point outside both screens has no ratio to go by and comes back unchanged.
        QTest::newRow("on no screen") << QPoint(-50, -50) << QPoint(-50, -50);
    }

    void devicePointsBecomeLogical()
    {
        QFETCH(QPoint, device);
        QFETCH(QPoint, logical);
        // Each rectangle has its origin in device pixels but its size in logical ones: the second
        // covers 960 * 2 = 1920 device pixels from 1366 on.
        const QList<ScreenScale> screens = {{QRect(0, 0, 1093, 614), 1.25}, {QRect(1366, 0, 960, 540), 2.0}};
        QCOMPARE(logicalPoint(device, screens), logical);
    }

    // The popover is placed again whenever its content changes its size: a
    // day that arrives after "Getting your day…" stays on the screen, on the
    // side of the click, and the capture field stays in view; with or
    // without a compositor.
    void staysOnTheScreenAsTheDayArrives_data()
    {
        QTest::addColumn<bool>("bottomPanel");
        QTest::addColumn<bool>("compositing");
        QTest::newRow("top panel") << false << true;
        QTest::newRow("bottom panel") << true << true;
        QTest::newRow("bottom panel, no compositor") << true << false;
    }

    void staysOnTheScreenAsTheDayArrives()
    {
        QFETCH(bool, bottomPanel);
        QFETCH(bool, compositing);
        m_compositing = compositing;
        publishSnapshot(placeholderSnapshot());
        // init() has published a full day to a tray that already exists, so the placeholder must
        // be in the model before show() for the loading line to appear.
        m_tray->model().apply(placeholderSnapshot());
        const QRect area = available();
        const QPoint click = bottomPanel ? QPoint(area.center().x(), area.bottom() - 2)
                                         : QPoint(area.center().x(), area.top() + 2);
        m_tray->show(click);
        QVERIFY(m_tray->view()->loadingLine());
        const int loadingHeight = m_tray->popover()->cardGeometry().height();
        // The day's arrival and the new layout go through the event loop, so the checks that
        // follow wait instead of reading once.
        m_source->succeedFetch(longDay());
        QTRY_VERIFY(m_tray->view()->captureField()->isVisible());
        QTRY_VERIFY(m_tray->popover()->cardGeometry().height() > loadingHeight);
        // Waits until the card has taken the view's final height; the geometry read below could
        // otherwise be one from halfway.
        QTRY_COMPARE(m_tray->popover()->cardGeometry().height(), m_tray->view()->height());
        const QRect frame = m_tray->popover()->cardGeometry();
        QVERIFY(area.contains(frame));
        QVERIFY(screenFrame().contains(m_tray->popover()->geometry()));
        if (!compositing) {
            // Rounded corners, also where it meets the screen's edge.
            const QRegion shape = m_tray->popover()->mask();
            // Without a compositor the window is the card itself, so the card's width and height
            // serve directly as mask coordinates. Two opposite corners must be cut off while the
            // middles of the top and left edges stay.
            QVERIFY(!shape.contains(QPoint(1, 1)) && !shape.contains(QPoint(frame.width() - 2, frame.height() - 2)));
            QVERIFY(shape.contains(QPoint(frame.width() / 2, 1)) && shape.contains(QPoint(1, frame.height() / 2)));
        }
        // On the side of the click, unless the screen leaves no room for it
        // (and for the shadow).
        if (frame.height() < room().height() - 4 && bottomPanel)
            QCOMPARE(frame.bottom(), std::min(click.y() - 5, room().bottom()));
        else if (frame.height() < room().height() - 4)
            QCOMPARE(frame.top(), std::max(click.y() + 4, room().top()));
        QWidget* field = m_tray->view()->captureField();
        // Mapped to screen coordinates, because the card's frame is in those too.
        const QRect fieldFrame(field->mapToGlobal(QPoint(0, 0)), field->size());
        QVERIFY2(frame.contains(fieldFrame),
                 qPrintable(QStringLiteral("field %1,%2 %3x%4 in %5,%6 %7x%8")
                                .arg(fieldFrame.x())
                                .arg(fieldFrame.y())
                                .arg(fieldFrame.width())
                                .arg(fieldFrame.height())
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())));
    }

    // An overfull day on the screen this runs on (a 600 px offscreen screen,
    // or 1366x768 at 125 % in the scaled variant): the popover fits the free
    // area, the day scrolls and the capture field shows in full.
    void overfullDayFitsTheScreen_data()
    {
        QTest::addColumn<GlanceTheme>("theme");
        QTest::newRow("light") << GlanceTheme::light;
        QTest::newRow("dark") << GlanceTheme::dark;
    }

    void overfullDayFitsTheScreen()
    {
        QFETCH(GlanceTheme, theme);
        // The long day is made harder still, with long titles and labels and a six-digit count, so
        // that width is tested along with height.
        BWSnapshot day = longDay();
        day.nextMeeting->title = QStringLiteral("Quarterly planning with finance, the regional leads and the board");
        day.approvals[0].actionLabel = QStringLiteral("Approve and send the invoice reminder");
        day.approvalsCount = 123456;
        day.tasksToday[2].dueLabel = QStringLiteral("Before the quarterly planning meeting");
        publishSnapshot(day);
        m_theme = theme;
        const QRect area = available();
        // Close enough to the right edge that a card 360 px wide cannot be centred on the click
        // and has to be clamped.
        m_tray->show(QPoint(area.right() - 40, area.top() + 2));
        QVERIFY(screenFrame().contains(m_tray->popover()->geometry()));
        const QRect frame = m_tray->popover()->cardGeometry();
        QVERIFY2(area.contains(frame),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(area.width())
                                .arg(area.height())));
        TodayGlanceView* view = m_tray->view();
        // A maximum above zero means the content is taller than its viewport, so the day really
        // scrolls.
        QVERIFY(view->scrollArea()->verticalScrollBar()->maximum() > 0);
        QWidget* field = view->captureField();
        QVERIFY(view->rect().contains(QRect(field->mapTo(view, QPoint(0, 0)), field->size())));
        QScreen* screen = m_tray->popover()->screen();
        const QPixmap picture = m_tray->popover()->grab();
        // The scroll bar keeps inside the card's rounded corner: outside it
        // only the faint shadow shows.
        const QImage image = picture.toImage();
        // The card is first moved into window coordinates. Two pixels left and three down from its
        // top right pixel lies inside its bounding box but outside the rounded corner.
        const QPoint corner = frame.translated(-m_tray->popover()->geometry().topLeft()).topRight() + QPoint(-2, 3);
        // The grabbed image is in device pixels, hence the ratio. An opaque scroll bar or card
        // would have an alpha of 255 here.
        QVERIFY(image.pixelColor(corner * image.devicePixelRatio()).alpha() < 100);
        QDir().mkpath(QStringLiteral(BW_GLANCE_PNG_DIR));
        // Device size, scale and theme are in the name, so runs at different scales do not
        // overwrite each other's pictures.
        picture.save(pngPath(QStringLiteral("overfull-%1x%2-at-%3-%4")
                                 .arg(qRound(screen->geometry().width() * screen->devicePixelRatio()))
                                 .arg(qRound(screen->geometry().height() * screen->devicePixelRatio()))
                                 .arg(qRound(screen->devicePixelRatio() * 100))
                                 .arg(glanceThemeRawValue(theme))));
    }

    // Opened from a click by the screen's bottom edge, the popover touches
    // that edge and keeps its look there: on a compositing desktop a
    // translucent window with the card's shadow in full below and beside the
    // rounded card; without a compositor an opaque card cut to its rounded
    // shape, never black in the corners.
    void keepsItsShadowAndCornersAtTheScreenEdge_data()
    {
        QTest::addColumn<GlanceTheme>("theme");
        QTest::addColumn<bool>("compositing");
        QTest::newRow("light, shadow") << GlanceTheme::light << true;
        QTest::newRow("dark, shadow") << GlanceTheme::dark << true;
        QTest::newRow("light, no compositor") << GlanceTheme::light << false;
        QTest::newRow("dark, no compositor") << GlanceTheme::dark << false;
    }

    void keepsItsShadowAndCornersAtTheScreenEdge()
    {
        QFETCH(GlanceTheme, theme);
        QFETCH(bool, compositing);
        m_theme = theme;
        m_compositing = compositing;
        publishSnapshot(shortDay());
        const QPoint click(screenFrame().center().x(), screenFrame().bottom() - 2);
        m_tray->show(click);
        GlancePopover* popover = m_tray->popover();
        QCOMPARE(popover->isCompositing(), compositing);
        const QRect window = popover->geometry();
        const QRect card = popover->cardGeometry();
        QVERIFY(screenFrame().contains(window));
        QVERIFY(card.bottom() < click.y());
        const QImage image = popover->grab().toImage();
        image.save(pngPath(QStringLiteral("popover-at-the-edge-%1-%2-at-%3")
                               .arg(compositing ? QStringLiteral("shadow") : QStringLiteral("no-compositor"),
                                    glanceThemeRawValue(theme))
                               .arg(qRound(image.devicePixelRatio() * 100))));
        const QColor background = GlancePalette{theme}.background();
        // Sampled at logical points (the image may be scaled).
        const qreal ratio = image.devicePixelRatio();
        const auto colourAt = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
        // The card in window coordinates.
        const QRect inside = card.translated(-window.topLeft());
        QVERIFY(near(colourAt(inside.center().x(), inside.top() + 2), background));
        // Alpha is checked apart from the colour: inside the card nothing may show through, with
        // or without a compositor.
        QCOMPARE(colourAt(inside.center().x(), inside.top() + 2).alpha(), 255);
        if (!compositing) {
            // With no shadow to carry, the window has no margins around the card.
            QCOMPARE(window, card);
            QVERIFY(popover->mask().contains(QPoint(inside.center().x(), 0)));
            QVERIFY(!popover->mask().contains(QPoint(1, 1)));
            QVERIFY(!popover->mask().contains(QPoint(inside.right() - 1, inside.bottom() - 1)));
            // Under the mask's stepped edge, the card's own colour.
            QVERIFY(near(colourAt(1, 1), background));
            // Without a compositor a transparent pixel would come out black, so even the corner
            // that the mask cuts off is painted opaque.
            QCOMPARE(colourAt(1, 1).alpha(), 255);
            return;
        }
        // The window touches the screen's edge; the shadow lies inside it.
        QCOMPARE(window.bottom(), screenFrame().bottom());
        // Equal only if all four margins are there in full; a shadow trimmed on one side would
        // leave a different rectangle.
        QCOMPARE(window.marginsRemoved(CardShadow::margins()), card);
        // An empty region means that no mask is set. One would cut the soft shadow with a hard
        // edge.
        QVERIFY(popover->mask().isEmpty());
        const auto alphaAt = [&](int x, int y) { return colourAt(x, y).alpha(); };
        // The band below the card: dark, fading out towards the screen's edge.
        const int x = inside.center().x();
        // inside.bottom() is the card's last row, so this is the third row of shadow, and the
        // sample 16 further down is the nineteenth.
        const int below = inside.bottom() + 3;
        QVERIFY2(alphaAt(x, below) >= 20, qPrintable(QString::number(alphaAt(x, below))));
        QVERIFY(alphaAt(x, below) > alphaAt(x, below + 16));
        QVERIFY(alphaAt(x, below + 16) > 0);
        // In the window's last row the shadow must be almost gone, or it would end in a visible
        // line.
        QVERIFY(alphaAt(x, window.height() - 1) < 8);
        // value() is the brightness from 0 to 255, so this holds the shadow to a dark colour in
        // the light theme as well.
        QVERIFY(colourAt(x, below).value() < 40);
        // Beside the card and above it, fainter above (the drop).
        const int y = inside.center().y();
        QVERIFY(alphaAt(inside.left() - 3, y) > 0 && alphaAt(inside.right() + 3, y) > 0);
        // Both samples lie three rows from the card, so the difference comes from the shadow's
        // downward shift and not from distance.
        QVERIFY(alphaAt(x, inside.top() - 3) < alphaAt(x, below));
        // The card's corner is rounded: there the shadow shows, not the card.
        QVERIFY(alphaAt(inside.left(), inside.top()) < 255);
        // A square, opaque card would give 255 at its outermost pixels.
        QVERIFY(alphaAt(inside.right(), inside.bottom()) < 255);
    }

    void trayAnchorFacesTheScreen()
    {
        // The icon covers x from 900 to 923, whose centre rounds down to 911. It lies above the
        // free area, so the anchor is its lower edge, 0 + 24 = 24.
        QCOMPARE(trayAnchor(QRect(900, 0, 24, 24), QRect(0, 30, 1000, 700)), QPoint(911, 24));
        // Here the icon lies below an area that ends at 730, so the anchor is its upper edge, 740.
        QCOMPARE(trayAnchor(QRect(900, 740, 24, 24), QRect(0, 0, 1000, 730)), QPoint(911, 740));
    }

    void opensAtThePointClampedToTheScreen()
    {
        // So near the corner that both the card and its shadow would cross the right edge without
        // clamping.
        const QPoint corner(available().right() - 2, available().top() + 2);
        m_tray->show(corner);
        QVERIFY(m_tray->isShown());
        const QRect frame = m_tray->popover()->cardGeometry();
        QVERIFY2(
            available().contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // As far right as the shadow lets it.
        QCOMPARE(frame.right(), room().right());
        QVERIFY(screenFrame().contains(m_tray->popover()->geometry()));
        QCOMPARE(frame.width(), 360);
        QVERIFY(m_tray->isClockRunning());
        // Qt closes a window with the Popup flag when the user clicks outside it.
        QVERIFY(m_tray->popover()->windowFlags().testFlag(Qt::Popup));
        QVERIFY(m_tray->popover()->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    // The popover fades in as it opens, unless the desktop asks for reduced
    // motion.
    void opensWithAFadeUnlessMotionIsReduced()
    {
        m_tray->show(available().center());
        // Read straight after show(), before the event loop has let the fade go on.
        QVERIFY(m_tray->popover()->windowOpacity() < 1);
        QTRY_COMPARE(m_tray->popover()->windowOpacity(), 1.0);
        m_tray->close();
        // Asked for again at the next show(), so the same tray can be used for both halves of the
        // test.
        m_reduceMotion = true;
        m_uptime = 200;
        m_tray->show(available().center());
        // A single read instead of a wait: with reduced motion the window must be fully opaque at
        // once.
        QCOMPARE(m_tray->popover()->windowOpacity(), 1.0);
    }

    void escapeClosesAndSetsTheGuard()
    {
        m_tray->show(available().center());
        QVERIFY(m_tray->isShown());
        // Set before the key press, because the close time is taken while the popover closes.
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
        // Each action closes the popover, so it is shown again every round. The uptime stays at
        // 100 throughout, so show() opens even at the very moment of the last close.
        for (const Case& c : cases) {
            m_calls.clear();
            m_tray->show(available().center());
            c.run();
            // Holds only if the action made exactly one call and the popover was already hidden
            // when it ran.
            QCOMPARE(m_calls, QStringList{c.call});
            QVERIFY(!m_tray->isShown());
        }
        m_tray->show(available().center());
        // close() is tested apart from the table, since it makes no shell call to compare.
        actions.close();
        QVERIFY(!m_tray->isShown());
    }

    void controlZUndoesAnApprovalInItsWindow()
    {
        m_tray->show(available().center());
        AgentCard* card = m_tray->view()->agentCard();
        QVERIFY(card);
        card->approveButton()->click();
        // The view is asked for its card again after each step, so the checks do not depend on
        // `card` still being the one shown.
        QVERIFY(m_tray->view()->agentCard()->undoButton());
        // Sent to the popover and not to the undo button, so the shortcut has to work from the
        // window itself.
        QTest::keyClick(m_tray->popover(), Qt::Key_Z, Qt::ControlModifier);
        // The state returns to idle at once, while the approve button may come back later and is
        // waited for.
        QCOMPARE(m_tray->model().approvalState(), TodayGlanceModel::ApprovalState::idle());
        QTRY_VERIFY(m_tray->view()->agentCard()->approveButton());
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
        // Changed while the popover is open; the notification below is what makes the controller
        // ask for the theme again.
        m_theme = theme;
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("BWThemeDidChange"));
        QCOMPARE(m_tray->view()->theme(), theme);
        QImage image = render(*m_tray->view(), QStringLiteral("popover-%1").arg(glanceThemeRawValue(theme)));
        // Sampled two pixels below the top edge at half the width, clear of the rounded corners
        // and the content.
        QVERIFY(near(image.pixelColor(image.width() / 2, 2), GlancePalette{theme}.background()));
    }

    void followsNewSnapshots()
    {
        BWSnapshot day = shortDay();
        day.userFirstName = QStringLiteral("Grace");
        publishSnapshot(day);
        // The tray was built with the long day and is not shown here, so a published snapshot must
        // reach the model without show().
        QCOMPARE(m_tray->model().snapshot().userFirstName, std::optional<QString>(QStringLiteral("Grace")));
        // The short day brings no agent card, so the one from the long day must be gone from the
        // view.
        QVERIFY(!m_tray->view()->agentCard());
    }
};

// Widgets, screens and grabbed pictures need a full QApplication, which this macro creates.
QTEST_MAIN(TestGlancePopover)
#include "tst_glance_popover.moc"
