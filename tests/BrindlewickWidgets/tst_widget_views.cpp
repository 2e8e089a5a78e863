// The widget views drawn offscreen: background and fixed colours in pixels,
// and the hit regions that map to intents.
#include "BrindlewickWidgets/BWWidgetEntry.h"
#include "BrindlewickWidgets/BrandMarks.h"
#include "BrindlewickWidgets/BriefWidgetView.h"
#include "BrindlewickWidgets/CaptureWidgetView.h"
#include "BrindlewickWidgets/InboxWidgetView.h"
#include "BrindlewickWidgets/TextKit.h"
#include "BrindlewickWidgets/TodayWidgetView.h"
#include "BrindlewickWidgets/UpNextWidgetView.h"
#include "BrindlewickWidgets/WidgetActions.h"
#include "BrindlewickWidgets/WidgetPalette.h"
#include "WidgetTestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace widgets;

namespace {

// The expected coordinates below are worked out from these two sizes, such as 170 - 15 - 31.5 for
// the top of a pill, so changing a size means recalculating them.
const QSize largeSize(364, 382);
const QSize smallSize(170, 170);

// Paints one view into an image of exactly the given size, with the origin at the top left and no
// scaling, so a view's layout coordinates can be used directly as pixel positions.
QImage render(const platform::WidgetView& view, const BWWidgetEntry& entry, QSize size, bool dark)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared first. A pixel the view leaves
    // unpainted is then predictable, and whole images can be compared.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), entry,
               dark ? platform::WidgetScheme::dark : platform::WidgetScheme::light);
    return image;
}

// Seven tasks, the first two done.
BWSnapshot busyDay()
{
    // The tasks are due one to seven hours after testNow. Seven is more than the five rows of the
    // large widget, so this day also exercises the row limit.
    BWSnapshot day = syncedDay();
    for (int i = 0; i < 7; ++i)
        day.tasksToday.append(task(QString::number(i), at(3600 * (i + 1)), i < 2));
    return day;
}

BWSnapshot neverSynced()
{
    return placeholderSnapshot();
}

} // namespace

// The tests combine two sources: static geometry functions such as circleRect or pillRect say
// where something is, and the rendered image says which colour is there. Hit regions, link
// addresses and texts are read from the views without drawing. Probes use single pixels of flat
// colour, away from edges and glyphs, because antialiased pixels would not match a palette value
// exactly.
class TestWidgetViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void todayBackgroundAndRules_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("hairline");
        QTest::addColumn<QColor>("doneFill");
        // QColor built from such a number is opaque whatever its top byte holds, and the
        // comparisons use rgb(), which leaves alpha out as well.
        QTest::newRow("light") << false << QColor(0xFBF9F4) << QColor(0xE2DBCC) << QColor(0x15171C);
        QTest::newRow("dark") << true << QColor(0x1B1E24) << QColor(0x2A2E36) << QColor(0xF3EEE5);
    }

    void todayBackgroundAndRules()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        QFETCH(QColor, hairline);
        QFETCH(QColor, doneFill);
        const TodayWidgetView view;
        const QRectF bounds{QPointF(), QSizeF(largeSize)};
        const QImage image = render(view, BWWidgetEntry(testNow, busyDay(), true), largeSize, dark);
        // Two opposite corners are probed, here and at the last pixel (363, 381), so the
        // background has to reach the edges; a fill with rounded corners or a margin would fail.
        QCOMPARE(image.pixelColor(2, 2).rgb(), background.rgb());
        QCOMPARE(image.pixelColor(363, 381).rgb(), background.rgb());
        // Five rows fit inside the padding of the large widget.
        QVERIFY(TodayWidgetView::rowsTop(bounds) + 5 * TodayWidgetView::rowHeight <= 382 - 18.5);
        // Each row opens with a hairline across the content width, far from any text.
        for (int row = 0; row < TodayModel::maximumRows; ++row) {
            // Row positions can be fractional, so they are rounded to a pixel row. The probe at x
            // = 340 is still left of the content's right edge, which is 345.5 if the padding is
            // 18.5 there too.
            const int y = qRound(TodayWidgetView::rowsTop(bounds) + row * TodayWidgetView::rowHeight);
            QCOMPARE(image.pixelColor(340, y).rgb(), hairline.rgb());
        }
        // A done task's circle is filled, an open task's circle is empty.
        const QPointF inDone = TodayWidgetView::circleRect(bounds, 0).center() + QPointF(0, -6);
        // Row 0 is one of the two done tasks of busyDay. The probe sits 6 pixels above the centre,
        // clear of whatever is drawn in the middle of a filled circle.
        QCOMPARE(image.pixelColor(inDone.toPoint()).rgb(), doneFill.rgb());
        // Row 2 is the first open task, so the exact centre shows the card's background through
        // the ring.
        const QPointF inOpen = TodayWidgetView::circleRect(bounds, 2).center();
        QCOMPARE(image.pixelColor(inOpen.toPoint()).rgb(), background.rgb());
    }

    void todayEmptyDayDrawsTheRuleAndNoRows()
    {
        const TodayWidgetView view;
        const QRectF bounds{QPointF(), QSizeF(largeSize)};
        // The entry is allowed to mutate, so the missing hit regions follow from the empty task
        // list and not from a signed-out session.
        const BWWidgetEntry entry(testNow, syncedDay(), true);
        const QImage image = render(view, entry, largeSize, true);
        QCOMPARE(image.pixelColor(340, qRound(TodayWidgetView::rowsTop(bounds))).rgb(), QColor(0x2A2E36).rgb());
        QVERIFY(view.hitRegions(bounds, entry).isEmpty());
    }

    void todayCirclesToggleTheirTasks_data()
    {
        QTest::addColumn<BWSnapshot>("day");
        QTest::addColumn<bool>("canMutate");
        QTest::addColumn<QStringList>("ids");
        // Regions exist only for the five visible rows although the day has seven tasks. Tasks 0
        // and 1 are already done and still get one, so a tap can reopen them.
        QTest::newRow("busy day shows five") << busyDay() << true << QStringList{"0", "1", "2", "3", "4"};
        QTest::newRow("cannot mutate") << busyDay() << false << QStringList{};
        // The list depends on the tasks present, not on whether a sync has happened: a placeholder
        // that has been given tasks shows them and lets them be toggled.
        QTest::newRow("never synced lists its tasks") << [] {
            BWSnapshot day = neverSynced();
            day.tasksToday = {task("a"), task("b")};
            return day;
        }() << true << QStringList{"a", "b"};
    }

    void todayCirclesToggleTheirTasks()
    {
        QFETCH(BWSnapshot, day);
        QFETCH(bool, canMutate);
        QFETCH(QStringList, ids);
        const TodayWidgetView view;
        const QRectF bounds{QPointF(), QSizeF(largeSize)};
        const QList<platform::WidgetHitRegion> regions =
            view.hitRegions(bounds, BWWidgetEntry(testNow, day, canMutate));
        // The sizes are compared first because a failing QCOMPARE leaves the function, so the
        // indexing in the loop can't run past a shorter list.
        QCOMPARE(regions.size(), ids.size());
        for (int i = 0; i < ids.size(); ++i) {
            // Regions come in row order, and each intent carries its own task's id as the
            // parameter.
            QCOMPARE(regions.at(i).intent, (platform::WidgetIntent{ToggleTaskIntent::name, ids.at(i)}));
            QCOMPARE(regions.at(i).rect.size(), QSizeF(20.5, 20.5));
            QVERIFY(bounds.contains(regions.at(i).rect));
        }
        // A click outside the circles opens the task list in every row of the table, including
        // those without circles to toggle.
        QCOMPARE(view.widgetURL(BWWidgetEntry(testNow, day, canMutate)), QUrl(QStringLiteral("brindlewick://tasks")));
    }

    void upNextPillByState_data()
    {
        // An empty toggles column means that no hit region is expected; prominent selects which of
        // two fills the pill must have.
        QTest::addColumn<BWSnapshot>("day");
        QTest::addColumn<bool>("canMutate");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("toggles");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("prominent");
        BWSnapshot open = syncedDay();
        open.tasksToday = {task("t1", at(1800))};
        BWSnapshot allDone = syncedDay();
        allDone.tasksToday = {task("t1", at(-600), true)};
        QTest::newRow("never synced") << neverSynced() << true << "Open app"
                                      << ""
                                      << "brindlewick://" << false;
        QTest::newRow("free") << syncedDay() << true << "Open tasks"
                              << ""
                              << "brindlewick://tasks" << false;
        QTest::newRow("open task") << open << true << "Mark done"
                                   << "t1"
                                   << "brindlewick://tasks" << true;
        // Signing out removes the hit region but leaves the label and the prominent fill as they
        // were, so the pill looks the same and a click on it falls through to the widget's link.
        QTest::newRow("open task, signed out") << open << false << "Mark done"
                                               << ""
                                               << "brindlewick://tasks" << true;
        // Unlike the circles of the day list, the pill does not reopen a finished task: there is
        // no region even though the entry may mutate.
        QTest::newRow("all done") << allDone << true << "Done"
                                  << ""
                                  << "brindlewick://tasks" << false;
    }

    void upNextPillByState()
    {
        QFETCH(BWSnapshot, day);
        QFETCH(bool, canMutate);
        QFETCH(QString, pill);
        QFETCH(QString, toggles);
        QFETCH(QString, url);
        QFETCH(bool, prominent);
        const UpNextWidgetView view;
        const QRectF bounds{QPointF(), QSizeF(smallSize)};
        const BWWidgetEntry entry(testNow, day, canMutate);
        // Built from the same day and moment as the entry, so the pill text checked here belongs
        // to the state whose regions and pixels are checked below.
        const UpNextModel model = UpNextModel::make(day, testNow, utcClock());
        QCOMPARE(UpNextWidgetView::texts(model).pill, pill);
        QCOMPARE(view.widgetURL(entry), QUrl(url));
        const QList<platform::WidgetHitRegion> regions = view.hitRegions(bounds, entry);
        if (toggles.isEmpty()) {
            QVERIFY(regions.isEmpty());
        } else {
            QCOMPARE(regions.size(), 1);
            QCOMPARE(regions.first().intent, (platform::WidgetIntent{ToggleTaskIntent::name, toggles}));
            // The pill spans the width between the 15 pixel margins, 170 - 2 * 15 = 140, and ends
            // at the bottom margin, which puts its top at 123.5.
            QCOMPARE(regions.first().rect, QRectF(15, 170 - 15 - 31.5, 140, 31.5));
        }
        // Both schemes are drawn for every state, and the expected colours come from the palette,
        // so this checks which role is used and not a fixed value.
        for (const bool dark : {false, true}) {
            const WidgetPalette palette(dark);
            const QImage image = render(view, entry, smallSize, dark);
            QCOMPARE(image.pixelColor(2, 2).rgb(), palette.background().rgb());
            // The point lies near the pill's left end at about half its height, where the fill
            // shows beside the centred label.
            const QPoint inPill = (UpNextWidgetView::pillRect(bounds).topLeft() + QPointF(12, 16)).toPoint();
            QCOMPARE(image.pixelColor(inPill).rgb(), (prominent ? palette.primaryText() : palette.chipFill()).rgb());
        }
    }

    // Texts from the service can be as long as they like: a title keeps two
    // lines and ends in "…" when it needs more; a time shrinks to 60 % and is
    // then cut the same way.
    void upNextFitsLongTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("dueLabel");
        QTest::addColumn<int>("titleLines");
        QTest::addColumn<bool>("titleCut");
        // The words are classes of size and not pixel values: full is 37 pixels, smallest is 60 %
        // of that after rounding, and shrunk is anything between.
        QTest::addColumn<QString>("timeSize"); // full, shrunk or smallest
        QTest::newRow("short title, short word") << "Reply to Ilsen"
                                                 << "Today" << 1 << false << "full";
        QTest::newRow("two lines exactly") << "Prepare the quarterly board"
                                           << "Today" << 2 << false << "full";
        QTest::newRow("title cut after two lines")
            << "Prepare the quarterly board deck with the finance numbers, the hiring plan and the roadmap"
            << "Today" << 2 << true << "full";
        // With no space to break at, the word has to be split between letters; it still fills two
        // lines and is cut at the end of the second.
        QTest::newRow("one unbroken word") << QString(60, QLatin1Char('W')) << "Today" << 2 << true << "full";
        QTest::newRow("long due word shrinks") << "Reply to Ilsen"
                                               << "Tomorrow" << 1 << false << "shrunk";
        QTest::newRow("very long due word at the smallest size") << "Reply to Ilsen"
                                                                 << "Sometime next quarter" << 1 << false
                                                                 << "smallest";
    }

    void upNextFitsLongTexts()
    {
        QFETCH(QString, title);
        QFETCH(QString, dueLabel);
        QFETCH(int, titleLines);
        QFETCH(bool, titleCut);
        QFETCH(QString, timeSize);
        BWSnapshot day = syncedDay();
        // The task has no due time, so the model shows dueLabel as the time, which lets the table
        // feed text of any length into the large time font.
        BWTask next = task(QStringLiteral("t1"));
        next.title = title;
        next.dueLabel = dueLabel;
        day.tasksToday = {next};
        const QRectF bounds{QPointF(), QSizeF(smallSize)};
        const UpNextModel model = UpNextModel::make(day, testNow, utcClock());
        // Fitting is done apart from painting, so the chosen lines and font can be examined
        // directly instead of being read back from pixels.
        const UpNextWidgetView::Fitting fitting = UpNextWidgetView::fit(bounds, model);

        const QString ellipsis(QChar(0x2026));
        QCOMPARE(fitting.titleLines.size(), titleLines);
        QCOMPARE(fitting.titleLines.last().endsWith(ellipsis), titleCut);
        // What shows is the title's start, whatever the breaks.
        QString shown = fitting.titleLines.join(QString());
        // The ellipsis is a single character, U+2026, so removing one character leaves just the
        // part of the title that is shown.
        shown.chop(titleCut ? 1 : 0);
        // Spaces are dropped on both sides because a line break swallows the space it replaces.
        // remove() changes the strings in place, so title no longer holds the original text after
        // this line.
        QVERIFY2(title.remove(QLatin1Char(' ')).startsWith(shown.remove(QLatin1Char(' '))), qPrintable(shown));
        // The lines are measured with the title's own face and size against 140 pixels, the 170
        // pixel widget less 15 on each side. A different font here would make the width check
        // meaningless.
        const QFontMetricsF titleMetrics(WidgetPalette::font(WidgetFace::geistSemiBold, 13));
        for (const QString& line : fitting.titleLines)
            QVERIFY2(titleMetrics.horizontalAdvance(line) <= 140, qPrintable(line));

        const int size = fitting.timeFont.pixelSize();
        // 0.6 * 37 is 22.2, which rounds to 22, so sizes from 23 to 36 count as shrunk.
        const QString shrunk = size == 37 ? "full" : size == qRound(0.6 * 37) ? "smallest" : "shrunk";
        QCOMPARE(shrunk, timeSize);
        // The mapping above would also call a size below 22 shrunk, so the lower limit needs this
        // check of its own.
        QVERIFY(size >= qRound(0.6 * 37));
    }

    void longEmptyMessagesWrapWhole()
    {
        const QFont font = WidgetPalette::font(WidgetFace::newsreaderItalic, 18.5);
        const QString message = QStringLiteral("Open Brindlewick to see your day.");
        const QStringList lines = TextKit::wrappedLines(font, message, 120);
        QVERIFY(lines.size() > 1);
        // Joining with single spaces must give back the message exactly, which shows that breaks
        // fall at spaces and that no word is lost, split or replaced by an ellipsis.
        QCOMPARE(lines.join(QLatin1Char(' ')), message);
    }

    void captureLinksAndColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("disc");
        // The capture card is dark in both schemes. The disc colour of the light scheme is the
        // background of the dark one, so mixing up the two roles would show.
        QTest::newRow("light") << false << QColor(0x15171C) << QColor(0x2A2E36);
        QTest::newRow("dark") << true << QColor(0x2A2E36) << QColor(0x1B1E24);
    }

    void captureLinksAndColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        QFETCH(QColor, disc);
        const CaptureWidgetView view;
        const QRectF bounds{QPointF(), QSizeF(smallSize)};
        // The two entries differ in tasks, sync state and session, so the image comparison below
        // covers each of these at once.
        const BWWidgetEntry busy(testNow, busyDay(), true);
        const BWWidgetEntry signedOut(testNow, neverSynced(), false);
        const QImage image = render(view, busy, smallSize, dark);
        // The same face whatever the entry holds.
        QCOMPARE(render(view, signedOut, smallSize, dark), image);
        QCOMPARE(image.pixelColor(2, 2).rgb(), background.rgb());
        const QRectF voice = CaptureWidgetView::voiceMarkRect(bounds);
        // The mark sits at the 15 pixel margin. The colour probe below is 5 pixels in from its
        // left edge at half height, inside the circle, and expects the same pink in both schemes.
        QCOMPARE(voice, QRectF(15, 15, 41, 41));
        QCOMPARE(image.pixelColor((voice.topLeft() + QPointF(5, 20.5)).toPoint()).rgb(), QColor(0xF06A95).rgb());

        // The signed-out entry is used on purpose: opening a link changes no data, so these
        // regions stay when mutation is not allowed.
        const QList<platform::WidgetHitRegion> regions = view.hitRegions(bounds, signedOut);
        const QStringList links{"brindlewick://capture/new?mode=note", "brindlewick://capture/new?mode=link",
                                "brindlewick://capture/new?mode=file"};
        const QStringList names{"Note", "Link", "File"};
        // The extra region is the voice mark, which comes after the three links, so the loop can
        // use the same index for links, names and regions.
        QCOMPARE(regions.size(), links.size() + 1);
        for (int i = 0; i < links.size(); ++i) {
            QCOMPARE(regions.at(i).intent, (platform::WidgetIntent{OpenDeepLinkIntent::name, QUrl(links.at(i))}));
            QCOMPARE(regions.at(i).accessibleName, names.at(i));
            // Buttons are 28 pixels wide and repeat every 33.5, leaving gaps of 5.5: they start at
            // x = 15, 48.5 and 82, with their top at 127.
            QCOMPARE(regions.at(i).rect, QRectF(15 + i * 33.5, 170 - 15 - 28, 28, 28));
            // The probe is at the top middle of the disc, 3 pixels below its edge, where the fill
            // shows above the icon.
            QCOMPARE(image.pixelColor((regions.at(i).rect.topLeft() + QPointF(14, 3)).toPoint()).rgb(), disc.rgb());
        }
        // The voice mark is named but runs nothing: a click on it is a click on the widget.
        QCOMPARE(regions.last().rect, voice);
        QCOMPARE(regions.last().accessibleName, QStringLiteral("Voice capture"));
        QVERIFY(regions.last().intent.name.isEmpty());
        // The voice link is the widget's own address, which is why the mark needs no intent.
        QCOMPARE(view.widgetURL(busy), QUrl(QStringLiteral("brindlewick://capture/new?mode=voice")));
    }

    void inboxDrawsTheWideMarkAndOpensTheInbox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("accent");
        QTest::newRow("light") << false << QColor(0xFBF9F4) << QColor(0xC2185B);
        QTest::newRow("dark") << true << QColor(0x1B1E24) << QColor(0xF06A95);
    }

    void inboxDrawsTheWideMarkAndOpensTheInbox()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        QFETCH(QColor, accent);
        BWSnapshot day = syncedDay();
        // The summary has both counts and a time, so the widget is drawn with its full text beside
        // the mark.
        day.inbox = BWInboxSummary{12, 3, at(-8 * 3600)};
        const InboxWidgetView view;
        const QRectF bounds{QPointF(), QSizeF(smallSize)};
        const BWWidgetEntry entry(testNow, day, true);
        const QImage image = render(view, entry, smallSize, dark);
        QCOMPARE(image.pixelColor(2, 2).rgb(), background.rgb());
        const QRectF markRect = InboxWidgetView::markRect(bounds);
        QCOMPARE(markRect.height(), 48.5);
        // The dot's position is computed by fitting the shape into markRect with its view box, so
        // the probe follows the mark if its rectangle moves or its size changes.
        const QPointF dotCentre =
            FittedShape{FenwoldView::dot(), FenwoldView::viewBox, true}.pathIn(markRect).boundingRect().center();
        QCOMPARE(image.pixelColor(dotCentre.toPoint()).rgb(), accent.rgb());
        // The inbox widget has no regions even when mutation is allowed; a click anywhere on it
        // opens the inbox link.
        QVERIFY(view.hitRegions(bounds, entry).isEmpty());
        QCOMPARE(view.widgetURL(entry), QUrl(QStringLiteral("brindlewick://inbox")));
    }

    void briefCardColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::newRow("light") << false << QColor(0x15171C);
        QTest::newRow("dark") << true << QColor(0x2A2E36);
    }

    void briefCardColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        BWSnapshot day = syncedDay();
        // Three open dated tasks fill three items, and the overnight count gives the card
        // something for its footer; the layout checks below depend on both.
        day.tasksToday = {task("a", at(3600)), task("b", at(7200)), task("c", at(9000))};
        day.capturedOvernightCount = 4;
        const BriefWidgetView view;
        const QRectF bounds{QPointF(), QSizeF(largeSize)};
        const BWWidgetEntry entry(testNow, day, true);
        const Brief brief(day, testNow, utcClock());
        QCOMPARE(brief.items.size(), 3);
        QVERIFY(brief.footer);
        // The layout is requested for the same bounds that render uses, so its rectangles can
        // serve as pixel positions in the image.
        const BriefWidgetView::Layout layout = BriefWidgetView::layout(bounds, brief);
        const QImage image = render(view, entry, largeSize, dark);
        QCOMPARE(image.pixelColor(2, 2).rgb(), background.rgb());
        // The mark keeps its 63 to 34 proportions at a height of 22.5, which makes it about 41.7
        // wide.
        QCOMPARE(layout.mark.size(), QSizeF(63 * 22.5 / 34, 22.5));
        // The first item has the accent dot and the later ones are grey; the same values are
        // expected in both schemes because the card is dark in each.
        const QList<QColor> dots{QColor(0xF06A95), QColor(0xB9B2A6), QColor(0xB9B2A6)};
        for (int i = 0; i < dots.size(); ++i)
            QCOMPARE(image.pixelColor(layout.dots.at(i).center().toPoint()).rgb(), dots.at(i).rgb());
        // The connecting line runs under every dot but the last.
        const QPoint belowFirst = (layout.dots.at(0).center() + QPointF(0, 9)).toPoint();
        QCOMPARE(image.pixelColor(belowFirst).rgb(), QColor(0x3A3F49).rgb());
        // The same 9 pixel step below the last dot must hit plain background, otherwise the line
        // would run on past the final item.
        const QPoint belowLast = (layout.dots.at(2).center() + QPointF(0, 9)).toPoint();
        QCOMPARE(image.pixelColor(belowLast).rgb(), background.rgb());
        // footerRule is optional and is dereferenced next; a failed QVERIFY returns from the test
        // before that can happen.
        QVERIFY(layout.footerRule);
        QCOMPARE(image.pixelColor(QPointF(340, layout.footerRule->top()).toPoint()).rgb(), QColor(0x3A3F49).rgb());
        // Everything fits on the card, the footer last.
        QVERIFY(layout.rows.last().bottom() <= layout.footerRule->top());
        QCOMPARE(view.widgetURL(entry), QUrl(QStringLiteral("brindlewick://")));
    }

    void briefNeverSyncedHasNoRowsAndNoFooter()
    {
        const Brief brief(neverSynced(), testNow, utcClock());
        const BriefWidgetView::Layout layout = BriefWidgetView::layout(QRectF(QPointF(), QSizeF(largeSize)), brief);
        // Without a sync there are neither items nor a footer, so code using the layout must not
        // assume a first row or a rule.
        QVERIFY(layout.rows.isEmpty());
        QVERIFY(!layout.footerRule);
    }
};

// Fonts and text painting need a GUI application, so this test uses the full main macro and not
// the guiless one.
QTEST_MAIN(TestWidgetViews)
#include "tst_widget_views.moc"
