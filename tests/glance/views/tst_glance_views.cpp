/*
 * Drives the glance's widgets against a real model while the test controls the clock, the model's
 * delays and the service's answers, and checks texts, geometry, pixels, focus and service calls.
 * init() builds a model of the short day before each test; a test that needs another day calls
 * makeModel() again before it builds its view. Model delays pass by advancing m_scheduler, and
 * calls stay open until m_source is told to succeed or fail. Fades run in real time, so they are
 * awaited with the QTRY macros. Rows and cards can be replaced when the model changes, so tests
 * fetch them from the view again.
 */
#include "Brindlewick/glance/TodayGlance.h"
#include "Brindlewick/glance/views/AgentCard.h"
#include "Brindlewick/glance/views/CaptureField.h"
#include "Brindlewick/glance/views/GlancePill.h"
#include "Brindlewick/glance/views/GlanceText.h"
#include "Brindlewick/glance/views/MeetingCard.h"
#include "Brindlewick/glance/views/PopoverStackLayout.h"
#include "Brindlewick/glance/views/SendingIndicator.h"
#include "Brindlewick/glance/views/TaskCheckBox.h"
#include "Brindlewick/glance/views/TodayGlanceView.h"
#include "Brindlewick/glance/views/TodaySection.h"
#include "Brindlewick/style/buttons/GlanceEyebrow.h"
#include "Brindlewick/style/buttons/GlanceIconButton.h"
#include "Brindlewick/style/buttons/GlanceRingButton.h"
#include "Brindlewick/style/buttons/GlanceRingedButton.h"
#include "Brindlewick/style/buttons/GlanceTextButton.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "GlanceViewFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace GlanceViewFixture;
using namespace std::chrono_literals;
using Kind = GlancePillButton::Kind;

class TestGlanceViews : public QObject {
    Q_OBJECT

    std::shared_ptr<platform::FixedClock> m_clock;
    // Model delays, such as the 5 s in which an approval can be undone, run out only when a test
    // advances this by hand.
    std::shared_ptr<ManualScheduler> m_scheduler;
    std::shared_ptr<PromisedDataSource> m_source;
    // Looked up whenever the model asks for its data source; false makes the answer a null
    // pointer, which is how a test plays a glance without a connection.
    bool m_connected = true;
    std::unique_ptr<TodayGlanceModel> m_model;
    QString m_hint = QStringLiteral("Alt+Space");
    QStringList m_opened;

    // Replaces the model, so call it before building the view that is to show it. The model gets a
    // raw pointer to the data source; m_source keeps the ownership and has to stay alive as long
    // as the model may ask for it.
    void makeModel(const BWSnapshot& day)
    {
        m_model = std::make_unique<TodayGlanceModel>(
            day, [this]() -> BWDataSource* { return m_connected ? m_source.get() : nullptr; }, m_clock, m_scheduler);
        TodayGlanceModel::Actions actions;
        actions.openMain = [this](const QString& path) { m_opened.append(QStringLiteral("main ") + path); };
        actions.openURL = [this](const QUrl& url) { m_opened.append(QStringLiteral("url ") + url.toString()); };
        actions.openSettings = [this] { m_opened.append(QStringLiteral("settings")); };
        m_model->setActions(actions);
    }

    // A fixed zone and locale keep times, dates and word order independent of the machine. The
    // hint is read through `this` when the view asks for it, so a test that wants another one sets
    // m_hint before it builds the view.
    GlanceContext context(GlanceTheme theme = GlanceTheme::light)
    {
        return {GlancePalette{theme}, BWCalendar(QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
                QLocale(QLocale::English, QLocale::UnitedStates), [this] { return m_hint; }};
    }

private Q_SLOTS:
    // Text widths and line breaks depend on the fonts, so these are registered before the first
    // widget exists. If that fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(Typefaces::registerBundled()); }

    // Runs before each test and again for each data row, so no row sees the state another one
    // left. makeModel() has to come last because it hands the new clock and scheduler to the
    // model.
    void init()
    {
        m_clock = std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        m_scheduler = std::make_shared<ManualScheduler>();
        m_source = std::make_shared<PromisedDataSource>();
        m_connected = true;
        m_opened.clear();
        m_hint = QStringLiteral("Alt+Space");
        makeModel(shortDay());
    }

    void cleanup()
    {
        // Answer what is still waiting, so no call is left suspended.
        if (m_source->isWaiting(QStringLiteral("fetch")))
            m_source->failFetch(BWDataError::server(500));
        m_source->failAll();
        // Lets the model deal with the answers given above while it still exists; the second pass
        // below handles what is left in the queue once it is gone.
        QCoreApplication::processEvents();
        m_model.reset();
        QCoreApplication::processEvents();
    }

    // The limit in these rows is 620. Content and footer are added up until they pass it: 300 + 70
    // gives 370, while 900 + 70 = 970 is held to 620. The footer is never cut, so one of 700 makes
    // the stack 700 high and leaves the content no room.
    void stackHeight_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("footer");
        QTest::addColumn<int>("height");
        QTest::newRow("short day") << 300 << 70 << 370;
        QTest::newRow("long day") << 900 << 70 << 620;
        QTest::newRow("exactly full") << 550 << 70 << 620;
        QTest::newRow("no footer, short") << 200 << 0 << 200;
        QTest::newRow("no footer, long") << 700 << 0 << 620;
        QTest::newRow("footer taller than the limit") << 100 << 700 << 700;
    }

    void stackHeight()
    {
        QFETCH(int, content);
        QFETCH(int, footer);
        QFETCH(int, height);
        QCOMPARE(PopoverStackLayout::height(620, content, footer), height);
    }

    // The ring has to stand out from what lies under the pill, so the theme alone doesn't decide:
    // in the light look the two kinds on ink take a lighter pink than the plain outline does.
    void pillRingFollowsItsSurface_data()
    {
        QTest::addColumn<GlanceTheme>("theme");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QColor>("ring");
        QTest::newRow("primary, night") << GlanceTheme::night << Kind::primary << QColor(0xC9, 0x70, 0x40);
        QTest::newRow("outline on ink, light") << GlanceTheme::light << Kind::outlineOnInk << QColor(0xF0, 0x6A, 0x95);
        QTest::newRow("accent on ink, light") << GlanceTheme::light << Kind::accentOnInk << QColor(0xF0, 0x6A, 0x95);
        QTest::newRow("outline, light") << GlanceTheme::light << Kind::outline << QColor(0xC2, 0x18, 0x5B);
    }

    void pillRingFollowsItsSurface()
    {
        QFETCH(GlanceTheme, theme);
        QFETCH(Kind, kind);
        QFETCH(QColor, ring);
        QWidget window;
        auto* before = new QLineEdit(&window);
        GlancePillButton* pill = glancePill(kind, GlancePalette{theme}, QStringLiteral("Join call"), &window);
        // The window has no layout and both children start at its origin; without this move the
        // pill would cover the line edit.
        pill->move(0, 30);
        QCOMPARE(pill->controlHeight(), 28.0);
        QCOMPARE(pill->ringColor(), ring);
        window.show();
        // Keyboard focus only takes effect in an active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The ring shows after the keyboard brought focus, not after a click.
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->controlRect().center().toPoint());
        QVERIFY(!pill->showsFocusRing());
        // Takes the focus off the pill, which the click may have given it, so that the Tab below
        // really carries it there by keyboard. The pill was created right after the field and
        // follows it in the tab order.
        before->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(pill->showsFocusRing());
        // The kind's number goes into the file name, so rows with different kinds don't overwrite
        // each other's picture.
        const QImage image = render(*pill, QStringLiteral("pill-ring-%1").arg(int(kind)));
        QVERIFY(near(image.pixelColor(1, image.height() / 2), ring, 40));
    }

    void textCutsAtItsLineLimit()
    {
        GlanceText text(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"), QFont(),
                        Qt::black, 2);
        // At 80 px the twelve words need more than two lines, so the second line must end in the
        // ellipsis character U+2026. The short text below fits and comes back whole, as a single
        // line.
        const QStringList lines = text.shownLines(80);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        GlanceText one(QStringLiteral("short"), QFont(), Qt::black, 2);
        QCOMPARE(one.shownLines(400), QStringList{QStringLiteral("short")});
    }

    // Four states in four themes make 16 rows. State and theme are also part of the picture's
    // name, so each row leaves its own file.
    void rendersEveryStateAndTheme_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<GlanceTheme>("theme");
        for (const QString& state : {QStringLiteral("loading"), QStringLiteral("signed-out"),
                                     QStringLiteral("short-day"), QStringLiteral("long-day")})
            for (GlanceTheme theme : {GlanceTheme::light, GlanceTheme::dark, GlanceTheme::charcoal, GlanceTheme::night})
                QTest::addRow("%s %s", qPrintable(state), qPrintable(glanceThemeRawValue(theme))) << state << theme;
    }

    void rendersEveryStateAndTheme()
    {
        QFETCH(QString, state);
        QFETCH(GlanceTheme, theme);
        if (state == QLatin1String("loading")) {
            makeModel(placeholderSnapshot());
            // The placeholder day counts as stale, so this starts a fetch. Nobody answers it
            // during the test, which keeps the model loading until cleanup() fails the call.
            m_model->refreshIfStale();
            QVERIFY(m_model->isLoading());
        } else if (state == QLatin1String("signed-out")) {
            // Has to be set before the model is made, so that it finds no data source from the
            // start.
            m_connected = false;
            makeModel(placeholderSnapshot());
            QVERIFY(m_model->showsSignedOut());
        } else if (state == QLatin1String("long-day")) {
            makeModel(longDay());
        }
        // The short day has no branch above because init() has already built its model.
        TodayGlanceView view(*m_model, context(theme));
        const QImage image = render(view, QStringLiteral("glance-%1-%2").arg(state, glanceThemeRawValue(theme)));
        const GlancePalette palette{theme};

        QCOMPARE(view.width(), 360);
        QVERIFY(view.height() <= 620);
        // The background (the corners are rounded off).
        QVERIFY(near(image.pixelColor(image.width() / 2, 2), palette.background()));
        // True for "short-day" and "long-day", the two states that end in "day"; the footer and
        // the today section belong to these alone.
        const bool dayShown = state.endsWith(QLatin1String("day"));
        QCOMPARE(view.footer()->isVisibleTo(&view), dayShown);
        QCOMPARE(view.loadingLine() != nullptr, state == QLatin1String("loading"));
        QCOMPARE(view.signedOutCard() != nullptr, state == QLatin1String("signed-out"));
        QCOMPARE(view.todaySection() != nullptr, dayShown);
        if (dayShown) {
            // The footer is pinned at the very bottom.
            QCOMPARE(view.footer()->geometry().bottom(), view.height() - 1);
        }
        if (state == QLatin1String("long-day")) {
            // The long day asks for more than the limit, so the glance stops at exactly 620 and
            // the rest is reached by scrolling.
            QCOMPARE(view.height(), 620);
            QVERIFY(view.scrollArea()->verticalScrollBar()->maximum() > 0);
            QVERIFY(view.meetingCard() && view.agentCard());
            // Meeting card, agent card, today section, in this order, 14 apart.
            QCOMPARE(view.agentCard()->y() - view.meetingCard()->geometry().bottom() - 1, 14);
            // QRect::bottom() is the last row inside a widget, one less than y plus height, hence
            // the extra 1: a card whose bottom is 199 and a neighbour at y 214 are 14 apart.
            QCOMPARE(view.todaySection()->y() - view.agentCard()->geometry().bottom() - 1, 14);
            // The meeting card is ink; its border shows except in the light look.
            const QColor corner = colourAt(image, view, *view.meetingCard(), QPoint(40, 0));
            // Two points in the same column: y 0 lies on the card's top border and y 8 in its
            // fill. Being 40 px in from the side keeps both clear of the rounded corner.
            QVERIFY(near(colourAt(image, view, *view.meetingCard(), QPoint(40, 8)), palette.ink()));
            QCOMPARE(near(corner, palette.ink()), theme == GlanceTheme::light);
        }
        if (state == QLatin1String("short-day")) {
            // Below the limit the glance is just as high as its content, so the scroll bar has no
            // range.
            QVERIFY(view.height() < 620);
            QCOMPARE(view.scrollArea()->verticalScrollBar()->maximum(), 0);
        }
    }

    // Fraction and pixels are checked separately: the first proves the count, the second that the
    // painted length follows it.
    void progressBarShowsTheDoneShare()
    {
        // Six tasks, two done: a third of the bar is filled.
        TodayGlanceView view(*m_model, context());
        const QImage image = render(view, QStringLiteral("today-progress"));
        ProgressLine* bar = view.todaySection()->progressLine();
        QVERIFY(bar);
        QCOMPARE(bar->fraction(), 1.0 / 3.0);
        const GlancePalette palette{GlanceTheme::light};
        // The samples lie 3 px to either side of the fill's end, so a blended pixel at the
        // boundary cannot decide the result. The last one, near the right end, shows that the
        // track runs the full width.
        const int third = bar->width() / 3;
        QVERIFY(near(colourAt(image, view, *bar, QPoint(third - 3, 1)), palette.accent()));
        QVERIFY(near(colourAt(image, view, *bar, QPoint(third + 3, 1)), palette.hairline()));
        QVERIFY(near(colourAt(image, view, *bar, QPoint(bar->width() - 3, 1)), palette.hairline()));
        // Four rows of six, and the label counts them all.
        QCOMPARE(view.todaySection()->rows().size(), 4);
    }

    void checkBoxesShowAndToggle()
    {
        TodayGlanceView view(*m_model, context());
        const QImage image = render(view);
        const GlancePalette palette{GlanceTheme::light};
        // In shortDay() tasks 1 and 4 are done, so row 0 is an open task and row 1 a done one.
        const QList<TaskRow*> rows = view.todaySection()->rows();
        GlanceRingButton* open = rows[0]->checkBox();
        GlanceRingButton* done = rows[1]->checkBox();
        const QPoint centre = open->controlRect().center().toPoint();
        // The tick may be drawn right over the centre, so a point 6 px to its left is accepted as
        // well for finding the accent fill.
        QVERIFY(near(colourAt(image, view, *done, centre), palette.accent())
                || near(colourAt(image, view, *done, centre + QPoint(-6, 0)), palette.accent()));
        QVERIFY(near(colourAt(image, view, *open, centre), palette.background()));
        QVERIFY(rows[1]->title()->isStrikeOut());
        QVERIFY(!rows[0]->title()->isStrikeOut());

        QTest::mouseClick(open, Qt::LeftButton, {}, centre);
        // The override holds the ticked state while the service call is still open; the row is
        // drawn from it without waiting for the answer.
        QCOMPARE(m_model->taskOverrides().value(QStringLiteral("t0")), true);
        QVERIFY(m_source->isWaiting(QStringLiteral("complete t0 true")));
        // The rebuilt row shows the pending change at once.
        QTRY_VERIFY(view.todaySection()->rows()[0]->title()->isStrikeOut());
        m_source->succeed(QStringLiteral("complete t0 true"));
    }

    // Ticking a task: the check box fades into its done look over 0.15 s,
    // the bar grows to the new share over 0.25 s, and assistive technology
    // hears a check box whose value reads "Done" or "Not done".
    void checkBoxFadesAndSpeaksItsState()
    {
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Takes a row number and not a widget, because ticking rebuilds the rows. Role, name,
        // value, description and checked state come back as one list, so a single compare covers
        // them all.
        const auto speech = [&view](int row) {
            QAccessibleInterface* box =
                QAccessible::queryAccessibleInterface(view.todaySection()->rows()[row]->checkBox());
            return QStringList{QString::number(int(box->role())), box->text(QAccessible::Name),
                               box->text(QAccessible::Value), box->text(QAccessible::Description),
                               box->state().checked ? QStringLiteral("checked") : QStringLiteral("unchecked")};
        };
        QCOMPARE(speech(0),
                 (QStringList{QString::number(int(QAccessible::CheckBox)), QStringLiteral("Task number 0"),
                              QStringLiteral("Not done"), QStringLiteral("Marks the task done"),
                              QStringLiteral("unchecked")}));
        // The description tells what a press would do, so it runs opposite to the value: a task
        // that is "Done" offers "Marks the task not done".
        QCOMPARE(speech(1),
                 (QStringList{QString::number(int(QAccessible::CheckBox)), QStringLiteral("Task number 1"),
                              QStringLiteral("Done"), QStringLiteral("Marks the task not done"),
                              QStringLiteral("checked")}));
        QCOMPARE(view.todaySection()->rows()[0]->checkBox()->doneness(), 0.0);

        const double before = view.todaySection()->progressLine()->shownFraction();
        // Sent to the window and not to the check box, so Qt has to find the widget under the
        // pointer as it does for a real click. That needs a view which has been shown.
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {},
                          view.todaySection()->rows()[0]->checkBox()->mapTo(&view, QPoint(14, 14)));
        QTRY_VERIFY(view.todaySection()->rows()[0]->checkBox()->isDone());
        // Fetched again after the rebuild. The mid-way checks below have to run before the 0.15 s
        // fade is over, so nothing slow belongs between here and there.
        TaskCheckBox* box = view.todaySection()->rows()[0]->checkBox();
        ProgressLine* bar = view.todaySection()->progressLine();
        // Mid-way, then all the way.
        QVERIFY(box->doneness() < 1);
        QVERIFY(bar->shownFraction() < bar->fraction());
        // Task 0 joins tasks 1 and 4, three of six. fraction() is already the target, while
        // shownFraction() is still on its way there from 2/6.
        QCOMPARE(bar->fraction(), 3.0 / 6.0);
        QVERIFY(bar->shownFraction() >= before);
        QTRY_COMPARE(box->doneness(), 1.0);
        QTRY_COMPARE(bar->shownFraction(), 3.0 / 6.0);
        QCOMPARE(speech(0).at(2), QStringLiteral("Done"));
        m_source->succeed(QStringLiteral("complete t0 true"));
    }

    // A refused tick's message fades in; the voice button's fill shows at
    // 0.85 under the pointer; "Saved" fades in.
    void messagesFadeInAndTheVoiceButtonHovers()
    {
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.captureField()->savedLabel()->isVisible());
        m_model->toggleTask(m_model->tasks().at(0));
        // The source knows an open call by its wording, so this string picks out the tick of task
        // t0 and refuses it.
        m_source->fail(QStringLiteral("complete t0 true"));
        QTRY_VERIFY(view.todaySection()->errorLine());
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view.todaySection()->errorLine()->graphicsEffect());
        QVERIFY(effect && effect->opacity() < 1);
        // The opacity effect is there only while the fade runs; its absence is the sign that the
        // message has reached full strength.
        QTRY_VERIFY(!view.todaySection()->errorLine()->graphicsEffect());
        // After its 4 s it fades out before it leaves.
        m_scheduler->advance(4s);
        QVERIFY(!view.todaySection()->errorLine());
        // The section gives up its error line as soon as the 4 s are over, but the label itself
        // stays on screen under this name until its fade has ended.
        QWidget* leaving = view.todaySection()->findChild<GlanceText*>(QStringLiteral("fadingError"));
        QVERIFY(leaving && leaving->isVisible());
        QTRY_VERIFY(leaving->isHidden());

        GlanceIconButton* voice = view.captureField()->voiceButton();
        // Half the width across and 6 px down: a point on the button's fill but away from its
        // middle, so the pixel read later shows the plain fill.
        const QPoint edge = voice->mapTo(&view, QPoint(voice->width() / 2, 6));
        // Starts the pointer elsewhere, so that the next move really enters the button.
        QTest::mouseMove(view.windowHandle(), QPoint(1, 1));
        QTest::mouseMove(view.windowHandle(), voice->mapTo(&view, voice->rect().center()));
        QTRY_VERIFY(voice->isHovering());
        const GlancePalette palette{GlanceTheme::light};
        QCOMPARE(voice->currentFill().alphaF(), palette.primaryFill().alphaF() * 0.85f);
        const QImage image = render(view, QStringLiteral("voice-hover"));
        // The fill over the capsule behind it, at 0.85.
        const QColor under = palette.hoverFill();
        const QColor fill = palette.primaryFill();
        // Blends channel by channel as painting one colour over another does: a fill of 0.2 over
        // 1.0 gives 0.2 × 0.85 + 1.0 × 0.15 = 0.32. The weights take both palette colours as
        // opaque.
        const QColor expected = QColor::fromRgbF(fill.redF() * 0.85f + under.redF() * 0.15f,
                                                 fill.greenF() * 0.85f + under.greenF() * 0.15f,
                                                 fill.blueF() * 0.85f + under.blueF() * 0.15f);
        QVERIFY2(near(image.pixelColor(edge), expected, 10), qPrintable(image.pixelColor(edge).name()));

        m_model->setCaptureText(QStringLiteral("Buy milk"));
        m_model->submitCapture();
        m_source->succeed(QStringLiteral("capture Buy milk"));
        QTRY_VERIFY(view.captureField()->showsSaved());
        auto* savedFade = qobject_cast<QGraphicsOpacityEffect*>(view.captureField()->savedLabel()->graphicsEffect());
        QVERIFY(savedFade && savedFade->opacity() < 1);
        QTRY_VERIFY(!view.captureField()->savedLabel()->graphicsEffect());
        // After its 1.6 s "Saved" fades out, then goes.
        m_scheduler->advance(1600ms);
        // The model is idle the moment its delay ends, and showsSaved() follows it. The label
        // stays visible a little longer, because its fade runs on real time and not on
        // m_scheduler.
        QCOMPARE(m_model->captureState(), TodayGlanceModel::CaptureState::idle());
        QVERIFY(!view.captureField()->showsSaved());
        QVERIFY(view.captureField()->savedLabel()->isVisible());
        QTRY_VERIFY(view.captureField()->savedLabel()->isHidden());
    }

    // The tasks are shown even without a data source, but a tick would have nowhere to go, so each
    // row's check box is disabled.
    void checkBoxesWaitForADataSource()
    {
        m_connected = false;
        makeModel(shortDay());
        TodayGlanceView view(*m_model, context());
        for (TaskRow* row : view.todaySection()->rows())
            QVERIFY(!row->checkBox()->isEnabled());
    }

    void overdueLinkOpensTasks()
    {
        TodayGlanceView view(*m_model, context());
        // The view is never shown here; rendering it is what lays it out, and the positions
        // compared below would not be settled without it.
        render(view);
        GlanceTextButton* link = view.todaySection()->overdueLink();
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("3 overdue ›"));
        // The spoken name says what is overdue and leaves out the arrow, which means nothing when
        // read aloud.
        QCOMPARE(link->accessibleName(), QStringLiteral("3 overdue tasks"));
        // Its title (inside 6 px of padding and the ring margin) ends at the
        // section's trailing edge, the edge of the rows below.
        TodaySection* section = view.todaySection();
        // Both rectangles are brought into the view's coordinates, since the link and the section
        // need not share a parent.
        const QRect frame(link->mapTo(&view, QPoint(0, 0)), link->size());
        const QRect edge(section->mapTo(&view, QPoint(0, 0)), section->size());
        QCOMPARE(frame.right() - TodaySection::overdueOverhang, edge.right());
        // The link belongs to the line above the tasks: it starts no higher than the section and
        // ends before the first row begins.
        QVERIFY(frame.top() >= edge.top()
                && frame.bottom() < view.todaySection()->rows().first()->mapTo(&view, QPoint()).y());
        link->click();
        QCOMPARE(m_opened, QStringList{QStringLiteral("main /tasks")});
    }

    void emptyDaySaysSo()
    {
        BWSnapshot day = shortDay();
        // Without tasks there is no share to work out, so the progress bar is left out altogether
        // instead of being drawn empty, and a line named "empty" stands in the rows' place.
        day.tasksToday.clear();
        day.overdueCount = 0;
        makeModel(day);
        TodayGlanceView view(*m_model, context());
        render(view, QStringLiteral("today-empty"));
        QVERIFY(!view.todaySection()->progressLine());
        QVERIFY(!view.todaySection()->overdueLink());
        QVERIFY(view.todaySection()->findChild<GlanceText*>(QStringLiteral("empty")));
    }

    void joinPassesTheExactLink()
    {
        BWSnapshot day = shortDay();
        day.nextMeeting = meeting(45);
        makeModel(day);
        TodayGlanceView view(*m_model, context(GlanceTheme::dark));
        render(view, QStringLiteral("meeting-dark"));
        QVERIFY(view.meetingCard());
        // The link has to arrive unchanged, its query "?x=1" included. Each click looks its button
        // up through the view, so it doesn't matter if the first click makes the card rebuild.
        view.meetingCard()->joinButton()->click();
        view.meetingCard()->prepButton()->click();
        QCOMPARE(
            m_opened,
            (QStringList{QStringLiteral("url https://meet.example.com/abc?x=1"), QStringLiteral("main /calendar")}));
    }

    // A link with the scheme "javascript" or "file" is treated like no link at all: the card still
    // appears and offers its prep button, but no way to join.
    void blockedJoinLinkHidesJoin_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("none") << QString();
    }

    void blockedJoinLinkHidesJoin()
    {
        QFETCH(QString, link);
        BWSnapshot day = shortDay();
        // The row without a link passes std::nullopt and not an empty QUrl, so that it tests a
        // meeting which has no link.
        day.nextMeeting = meeting(45, link.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(link)));
        makeModel(day);
        TodayGlanceView view(*m_model, context());
        QVERIFY(view.meetingCard());
        QVERIFY(!view.meetingCard()->joinButton());
        QVERIFY(view.meetingCard()->prepButton());
    }

    void meetingCardCutsItsTexts()
    {
        BWSnapshot day = shortDay();
        day.nextMeeting = meeting(45);
        day.nextMeeting->title = QStringLiteral("A meeting title so long that it needs more than two lines of the card "
                                                "to be shown in full, which it will not get");
        // Nothing but blanks and a line break: the card must leave the line out, not reserve room
        // for an empty one.
        day.nextMeeting->sayFirst = QStringLiteral("   \n ");
        makeModel(day);
        TodayGlanceView view(*m_model, context());
        render(view, QStringLiteral("meeting-long-title"));
        auto* title = view.meetingCard()->findChild<GlanceText*>(QStringLiteral("title"));
        // Asks for the lines at the width the layout gave the title, so the view has to be
        // rendered first.
        QCOMPARE(title->shownLines(title->width()).size(), 2);
        QVERIFY(!view.meetingCard()->findChild<GlanceText*>(QStringLiteral("sayFirst")));
    }

    void approveUndoReturnsToIdle()
    {
        BWSnapshot day = longDay();
        makeModel(day);
        TodayGlanceView view(*m_model, context());
        AgentCard* card = view.agentCard();
        // The sample approval brings no label of its own, so the button shows the default one.
        QCOMPARE(card->approveButton()->text(), QStringLiteral("Approve and send"));
        QCOMPARE(card->moreButton()->text(), QStringLiteral("+3 more"));
        card->approveButton()->click();
        QCOMPARE(m_model->approvalState(), TodayGlanceModel::ApprovalState::undoable(QStringLiteral("a1")));
        // Fetched from the view again, because approving changes what the card holds; `card` is
        // not used from here on.
        QVERIFY(view.agentCard()->undoButton());
        QVERIFY(view.agentCard()->indicator());
        render(view, QStringLiteral("agent-undoable"));
        view.agentCard()->undoButton()->click();
        QCOMPARE(m_model->approvalState(), TodayGlanceModel::ApprovalState::idle());
        // The card follows once the button is let go.
        QTRY_VERIFY(view.agentCard()->approveButton());
        // Nothing has reached the service: an approval is sent only when its undo time is over, so
        // undoing needs no call to take it back.
        QCOMPARE(m_source->calls, QStringList());
    }

    void agentButtonsWaitForADataSource()
    {
        // The approval stays readable without a data source, but neither approving nor dismissing
        // could be carried out.
        m_connected = false;
        makeModel(longDay());
        TodayGlanceView view(*m_model, context());
        QVERIFY(!view.agentCard()->approveButton()->isEnabled());
        QVERIFY(!view.agentCard()->dismissButton()->isEnabled());
    }

    void captureFieldHintAndSend()
    {
        TodayGlanceView view(*m_model, context());
        CaptureField* field = view.captureField();
        QVERIFY(field->showsHint());
        // Typing in the line edit writes through to the model at once, and the first text takes
        // the shortcut hint away.
        QTest::keyClicks(field->lineEdit(), QStringLiteral("Buy milk"));
        QCOMPARE(m_model->captureText(), QStringLiteral("Buy milk"));
        QVERIFY(!field->showsHint());
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QCOMPARE(m_model->captureState(), TodayGlanceModel::CaptureState::saving());
        QVERIFY(field->showsSaving());
        // Asks isHidden() and not isVisible(): this view is never shown, so isVisible() would be
        // false for all its children whatever their own state.
        QVERIFY(!field->indicator()->isHidden());
        // The field lived through the rebuild.
        QCOMPARE(view.captureField(), field);
        m_source->succeed(QStringLiteral("capture Buy milk"));
        QTRY_VERIFY(field->showsSaved());
        QCOMPARE(field->lineEdit()->text(), QString());
        QVERIFY(!field->showsSaving());
    }

    // Return sends the capture and the keyboard stays in the field: a space
    // typed while the capture is sent goes into the text, not to the voice
    // button, and what was typed after the sent text is kept for the next
    // capture.
    void returnKeepsTheKeyboardInTheField()
    {
        int toggled = 0;
        // Starts from the actions makeModel() has set, so replacing the whole set changes this
        // single entry and leaves the others in place.
        TodayGlanceModel::Actions actions = m_model->actions();
        actions.toggleQuickCapture = [&toggled] { ++toggled; };
        m_model->setActions(actions);
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QLineEdit* edit = view.captureField()->lineEdit();
        edit->setFocus(Qt::TabFocusReason);
        // Keys go to whichever widget has the focus, not straight to `edit`; otherwise a focus
        // that had wandered off would go unnoticed.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Buy milk"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_model->captureState(), TodayGlanceModel::CaptureState::saving());
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" and eggs"));
        QCOMPARE(toggled, 0);
        m_source->succeed(QStringLiteral("capture Buy milk"));
        QTRY_VERIFY(view.captureField()->showsSaved());
        // By now the field held "Buy milk and eggs". Only the sent "Buy milk" is taken off the
        // front, and the blank before "and" stays.
        QCOMPARE(edit->text(), QStringLiteral(" and eggs"));
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(toggled, 0);
    }

    // Undo pressed inside the undo window always wins, whatever the glance
    // does between the press and the release: a clock tick, a fresh day, or
    // the window running out while the button is held.
    void undoInsideTheWindowWins_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("undone");
        QTest::newRow("0.1 s") << 100 << QString() << true;
        QTest::newRow("1 s, a tick while held") << 1000 << QStringLiteral("tick") << true;
        QTest::newRow("1 s, a fresh day while held") << 1000 << QStringLiteral("day") << true;
        QTest::newRow("4.9 s, the window ends while held") << 4900 << QStringLiteral("window") << true;
        // The two last rows lie on either side of the limit: at 4.999 s the undo still counts, at
        // exactly 5 s the timer has fired and the approval is being sent.
        QTest::newRow("4.999 s") << 4999 << QString() << true;
        QTest::newRow("5 s, sending has begun") << 5000 << QString() << false;
    }

    void undoInsideTheWindowWins()
    {
        QFETCH(int, at);
        QFETCH(QString, meanwhile);
        QFETCH(bool, undone);
        makeModel(longDay());
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWindow* window = view.windowHandle();
        // Gives a widget's centre in the view's coordinates, which the clicks on the window below
        // need.
        const auto centreOf = [&view](QWidget* widget) { return widget->mapTo(&view, widget->rect().center()); };
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(view.agentCard()->approveButton()));
        QCOMPARE(m_model->approvalState(), TodayGlanceModel::ApprovalState::undoable(QStringLiteral("a1")));
        m_scheduler->advance(std::chrono::milliseconds(at));
        // Once sending has begun there is no undo button left to press, so this row ends here.
        if (!undone) {
            QVERIFY(!view.agentCard()->undoButton());
            QCOMPARE(m_model->approvalState(), TodayGlanceModel::ApprovalState::sending(QStringLiteral("a1")));
            return;
        }
        // The point is worked out once and used for the release too, so the release lands on the
        // same spot even if the card was redrawn in between.
        const QPoint undo = centreOf(view.agentCard()->undoButton());
        QTest::mousePress(window, Qt::LeftButton, {}, undo);
        // The "window" row lets the remaining 5000 − 4900 = 100 ms pass with the button down. The
        // approval must not go out then, as the press came in time.
        if (meanwhile == QStringLiteral("tick"))
            m_model->tick();
        else if (meanwhile == QStringLiteral("day"))
            m_model->apply(longDay());
        else if (meanwhile == QStringLiteral("window"))
            m_scheduler->advance(std::chrono::milliseconds(5000 - at));
        QTest::mouseRelease(window, Qt::LeftButton, {}, undo);
        QCoreApplication::processEvents();
        // Goes well past the 5 s: a timer the undo had failed to stop would fire now and leave an
        // "approve" call in the source's list.
        m_scheduler->advance(10s);
        QCOMPARE(m_model->approvalState(), TodayGlanceModel::ApprovalState::idle());
        QCOMPARE(m_source->calls, QStringList());
        QVERIFY(view.agentCard()->approveButton());
    }

    // Long labels and big counts from the service never widen the 360 px
    // column: labels elide with "…" and carry the full text in the tooltip.
    void longServiceValuesKeepTheColumn_data()
    {
        // Counts travel as text so that one column serves all the fields. 2147483647 is the
        // largest 32-bit signed number, which makes for the longest label such a count can need.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("approve label") << QStringLiteral("actionLabel")
                                       << QStringLiteral("Approve and send the invoice reminder to every client");
        QTest::newRow("approvals count") << QStringLiteral("approvalsCount") << QStringLiteral("123456");
        QTest::newRow("largest approvals count") << QStringLiteral("approvalsCount") << QStringLiteral("2147483647");
        QTest::newRow("overdue count") << QStringLiteral("overdueCount") << QStringLiteral("2147483647");
        QTest::newRow("due label") << QStringLiteral("dueLabel")
                                   << QStringLiteral("Due before the end of the quarterly planning meeting");
        QTest::newRow("provider") << QStringLiteral("provider")
                                  << QStringLiteral("Enterprise Video Conferencing Platform Deluxe Edition");
    }

    void longServiceValuesKeepTheColumn()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        BWSnapshot day = longDay();
        if (field == QStringLiteral("actionLabel"))
            day.approvals[0].actionLabel = value;
        else if (field == QStringLiteral("approvalsCount"))
            day.approvalsCount = value.toLongLong();
        else if (field == QStringLiteral("overdueCount"))
            day.overdueCount = value.toLongLong();
        else if (field == QStringLiteral("dueLabel"))
            day.tasksToday[1].dueLabel = value;
        else if (field == QStringLiteral("provider"))
            day.nextMeeting->provider = value;
        makeModel(day);
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        render(view, QStringLiteral("long-%1").arg(field));
        QCOMPARE(view.width(), TodayGlanceView::glanceWidth);
        // The scrolled content is checked on its own, because it could grow wider than the column
        // while the view around it keeps its width.
        QVERIFY(view.scrollArea()->widget()->width() <= TodayGlanceView::glanceWidth);
        // Every control and text lies inside the glance, the rings included.
        const QRect inside = view.rect();
        // Looks at left and right only, since on a long day rows below the fold lie outside the
        // view from top to bottom. Hidden widgets are passed over; the scrolled content was
        // checked above.
        for (QWidget* widget : view.findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&view) || widget == view.scrollArea()->widget())
                continue;
            const QRect frame(widget->mapTo(&view, QPoint(0, 0)), widget->size());
            QVERIFY2(frame.left() >= inside.left() && frame.right() <= inside.right(),
                     qPrintable(QStringLiteral("%1 %2 at %3..%4")
                                    .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                                    .arg(frame.left())
                                    .arg(frame.right())));
        }
        if (field == QStringLiteral("actionLabel")) {
            // text() keeps the whole label although less of it is drawn, so the "…" has to be
            // added at painting time and must not be written back into the button.
            GlancePillButton* approve = view.agentCard()->approveButton();
            QCOMPARE(approve->text(), value);
            QCOMPARE(approve->toolTip(), value);
        }
    }

    // However many approvals wait, "+N more" stays short and the buttons
    // beside it keep their whole labels.
    void hugeWaitingCountsAreAbbreviated_data()
    {
        // The card shows one approval itself, so the label stands for the count less one: 100000
        // gives "+99999". Bigger numbers are shortened to billions or trillions: 1000000000 is 1B
        // and 1000000000000000 is 1000T. The largest 64-bit count leaves 9223372036854775806,
        // shown as 9223372T.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("more");
        QTest::newRow("five digits") << qint64(99999 + 1) << "+99999 more";
        QTest::newRow("a billion") << qint64(1000000000 + 1) << "+1B more";
        QTest::newRow("a quadrillion") << qint64(1000000000000000 + 1) << "+1000T more";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "+9223372T more";
    }

    void hugeWaitingCountsAreAbbreviated()
    {
        QFETCH(qint64, count);
        QFETCH(QString, more);
        BWSnapshot day = longDay();
        day.approvalsCount = count;
        day.approvals[0].actionLabel = QStringLiteral("Mark done");
        makeModel(day);
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        render(view, QStringLiteral("agent-more-%1").arg(count));
        AgentCard* card = view.agentCard();
        QCOMPARE(card->moreButton()->text(), more);
        // The casts give the list one common element type, as the three buttons need not be of the
        // same class. A button narrower than its size hint would have to cut its label.
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(card->approveButton()),
                                        static_cast<QAbstractButton*>(card->dismissButton()),
                                        static_cast<QAbstractButton*>(card->moreButton())})
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }

    // A keyboard user keeps their place, and the pointer its hover, when the
    // glance redraws: on a clock tick, a fresh day, a change of the model.
    void focusAndHoverSurviveARedraw_data()
    {
        // Controls are named by their object names; a check box is "task:" followed by the task's
        // id, so it can be found again after its row was rebuilt.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("change");
        QTest::newRow("check box, tick") << QStringLiteral("task:t2") << QStringLiteral("tick");
        QTest::newRow("check box, fresh day") << QStringLiteral("task:t2") << QStringLiteral("day");
        QTest::newRow("not now, tick") << QStringLiteral("dismiss") << QStringLiteral("tick");
        QTest::newRow("settings, another task ticked") << QStringLiteral("settings") << QStringLiteral("toggle");
        QTest::newRow("overdue link, tick") << QStringLiteral("overdue") << QStringLiteral("tick");
    }

    void focusAndHoverSurviveARedraw()
    {
        QFETCH(QString, control);
        QFETCH(QString, change);
        makeModel(longDay());
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Searches again at each call, so it yields the control that exists now and never a
        // pointer to one the redraw has replaced.
        const auto find = [&view, &control] { return view.findChild<GlanceRingedButton*>(control); };
        // Tab from the capture field until the control has the focus.
        view.captureField()->lineEdit()->setFocus(Qt::TabFocusReason);
        // The limit of 40 keeps the loop from running for ever when Tab cannot reach the control;
        // the compare after it then fails with both widgets named.
        for (int i = 0; i < 40 && QApplication::focusWidget() != find(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), find());
        QVERIFY(find()->showsFocusRing());
        const QPoint pointer = find()->mapTo(&view, find()->rect().center());
        QTest::mouseMove(view.windowHandle(), QPoint(1, 1));
        // Moves the real cursor along with the event sent below, so that the two agree if the
        // hover is worked out from the cursor's position after the redraw.
        QCursor::setPos(view.mapToGlobal(pointer));
        QTest::mouseMove(view.windowHandle(), pointer);
        QTRY_VERIFY(find()->isHovering());

        // "toggle" ticks the task at index 3, which is not the control under test, so the redraw
        // comes from elsewhere in the glance.
        if (change == QStringLiteral("tick"))
            m_model->tick();
        else if (change == QStringLiteral("day"))
            m_model->apply(longDay());
        else
            m_model->toggleTask(m_model->tasks().at(3));
        // Lets redraws that were put off until the next event pass happen before the checks.
        QCoreApplication::processEvents();

        QVERIFY(find());
        QCOMPARE(QApplication::focusWidget(), find());
        QVERIFY(find()->showsFocusRing());
        QVERIFY(find()->isHovering());
        // The keyboard goes on from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The control must also have kept its place in the tab order: the next Tab has to leave it
        // for another widget.
        QCOMPARE_NE(QApplication::focusWidget(), find());
    }

    // "Mark done" by the keyboard: Space approves and the focus moves to Undo,
    // so a second Space undoes; once the approval is on its way the focus goes
    // on to the day below it, never to Settings.
    void keyboardApprovalKeepsTheFocusInTheCard_data()
    {
        QTest::addColumn<int>("approvals");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("focused");
        QTest::newRow("Space again 0.4 s later undoes") << 2 << QStringLiteral("undo") << QStringLiteral("approve");
        // While the approval goes out the card holds no control: the day's
        // first task takes the focus and keeps it.
        QTest::newRow("sent, another approval waits") << 2 << QStringLiteral("send") << QStringLiteral("task:t0");
        QTest::newRow("sent, the last approval") << 1 << QStringLiteral("send") << QStringLiteral("task:t0");
    }

    void keyboardApprovalKeepsTheFocusInTheCard()
    {
        QFETCH(int, approvals);
        QFETCH(QString, then);
        QFETCH(QString, focused);
        BWSnapshot day = longDay();
        // List and count are cut together, so the card doesn't announce more approvals than the
        // row means to have.
        day.approvals = day.approvals.mid(0, approvals);
        day.approvalsCount = approvals;
        day.approvals[0].actionLabel = QStringLiteral("Mark done");
        makeModel(day);
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.captureField()->lineEdit()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40 && QApplication::focusWidget() != view.agentCard()->approveButton(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view.agentCard()->approveButton());
        QCOMPARE(view.agentCard()->approveButton()->text(), QStringLiteral("Mark done"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(m_model->approvalState(), TodayGlanceModel::ApprovalState::undoable(QStringLiteral("a1")));
        // Checked without an event pass in between: a second Space may follow at once and has to
        // find Undo in focus.
        QCOMPARE(QApplication::focusWidget(), view.agentCard()->undoButton());
        if (then == QLatin1String("undo")) {
            // 0.4 s is well inside the 5 s, so the second Space still finds the undo button.
            m_scheduler->advance(400ms);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QCoreApplication::processEvents();
            QCOMPARE(m_model->approvalState(), TodayGlanceModel::ApprovalState::idle());
            m_scheduler->advance(10s);
            QCOMPARE(m_source->calls, QStringList());
        } else {
            // The undo time ends here and the model makes its call; answering it brings the
            // approval state back to idle.
            m_scheduler->advance(5s);
            QTRY_VERIFY(m_source->isWaiting(QStringLiteral("approve a1")));
            m_source->succeed(QStringLiteral("approve a1"));
            QTRY_COMPARE(m_model->approvalState(), TodayGlanceModel::ApprovalState::idle());
        }
        QCoreApplication::processEvents();
        // The focus widget is null when nothing has the focus, so this has to be ruled out before
        // its name is read.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        // Had the focus fallen through to Settings, a Space meant for the card would have opened
        // them.
        QVERIFY(!m_opened.contains(QStringLiteral("settings")));
    }

    // The glance's default locale is the user's as the C library names it:
    // sr_RS@latin writes the date in Latin letters.
    void defaultLocaleKeepsTheUsersScript()
    {
        // The environment belongs to the whole process, so the old value is put back right after
        // the context has read it and before the compare, which leaves the function early when it
        // fails.
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "sr_RS.UTF-8@latin");
        const GlanceContext defaults{GlancePalette{GlanceTheme::light}};
        saved.isEmpty() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", saved);
        QCOMPARE(TodayGlance::dateHeader(morning, BWCalendar(QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
                                         defaults.locale),
                 QStringLiteral("SREDA \u00B7 16 DEC"));
    }

    // The time zone changes while the glance runs: the next redraw shows the
    // header, the greeting, the meeting's time and a task's due time in the
    // new zone.
    void followsATimeZoneChange_data()
    {
        // `morning` is 10:00 in Berlin, which is 4:00 in New York and 22:00 in Auckland, the same
        // date in all three. The meeting 90 minutes later then reads 5:30 or 11:30, and the task
        // due two hours later 6:00 AM or, at midnight, 12:00 AM.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("meeting");
        QTest::addColumn<QString>("due");
        QTest::newRow("New York") << QByteArrayLiteral("America/New_York") << QStringLiteral("WEDNESDAY · DEC 16")
                                  << QStringLiteral("Good evening.") << QStringLiteral("NEXT · ZOOM · 5:30")
                                  << QStringLiteral("6:00 AM");
        QTest::newRow("Auckland") << QByteArrayLiteral("Pacific/Auckland") << QStringLiteral("WEDNESDAY · DEC 16")
                                  << QStringLiteral("Good evening.") << QStringLiteral("NEXT · ZOOM · 11:30")
                                  << QStringLiteral("12:00 AM");
    }

    void followsATimeZoneChange()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, header);
        QFETCH(QString, greeting);
        QFETCH(QString, meeting);
        QFETCH(QString, due);
        BWSnapshot day = longDay();
        day.tasksToday[2].dueAt = morning.addingSeconds(2 * 3600);
        makeModel(day);
        TodayGlanceView view(*m_model, context());
        // Finds the four texts anew at each call, as the redraw may have replaced the labels.
        const auto shown = [&view] {
            return QStringList{view.header()->findChild<GlanceEyebrow*>()->text(),
                               view.header()->findChild<GlanceText*>(QStringLiteral("greeting"))->text(),
                               view.meetingCard()->findChild<GlanceEyebrow*>()->text(),
                               view.todaySection()->rows().at(2)->meta()->text()};
        };
        QCOMPARE(shown(),
                 (QStringList{QStringLiteral("WEDNESDAY · DEC 16"), QStringLiteral("Good morning."),
                              QStringLiteral("NEXT · ZOOM · 11:30"), QStringLiteral("12:00 PM")}));
        // Only the clock learns of the new zone; the context given to the view still carries
        // Berlin. The new times must therefore come from the model's clock, and the tick is what
        // makes the view look again.
        m_clock->setTimeZone(QTimeZone(zone));
        m_model->tick();
        // Zone names hold a slash, which would turn part of the file name into a folder that
        // doesn't exist.
        render(view, QStringLiteral("zone-%1").arg(QString::fromLatin1(zone).replace(u'/', u'-')));
        QCOMPARE(shown(), (QStringList{header, greeting, meeting, due}));
    }

    // A glance that never had a day and cannot get it says so: no empty day,
    // no capture field, no "Getting your day…" for ever. Offline it asks
    // again at the next tick, and the day shows once it arrives.
    void neverSyncedFailureSaysSoAndRetriesOffline_data()
    {
        QTest::addColumn<GlanceTheme>("theme");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("line");
        const QString offline = QStringLiteral("Couldn't get your day. Trying again…");
        QTest::newRow("offline, light") << GlanceTheme::light << QStringLiteral("offline") << offline;
        QTest::newRow("offline, dark") << GlanceTheme::dark << QStringLiteral("offline") << offline;
        // A fetch can succeed and still bring nothing but the placeholder day. That counts as not
        // having got the day, so it gives the same line as being offline and is tried again.
        QTest::newRow("the same old day back") << GlanceTheme::light << QStringLiteral("old day") << offline;
        QTest::newRow("server error") << GlanceTheme::light << QStringLiteral("server")
                                      << QStringLiteral("Couldn't get your day.");
    }

    void neverSyncedFailureSaysSoAndRetriesOffline()
    {
        QFETCH(GlanceTheme, theme);
        QFETCH(QString, failure);
        QFETCH(QString, line);
        makeModel(placeholderSnapshot());
        TodayGlanceView view(*m_model, context(theme));
        // Started after the view was built, so the line has to come from the view following the
        // model and not from its first build.
        m_model->refreshIfStale();
        QCOMPARE(static_cast<GlanceText*>(view.loadingLine())->text(), QStringLiteral("Getting your day…"));
        if (failure == QLatin1String("offline"))
            m_source->failFetch(BWDataError::offline());
        else if (failure == QLatin1String("old day"))
            m_source->succeedFetch(placeholderSnapshot());
        else
            m_source->failFetch(BWDataError::server(503));
        QTRY_VERIFY(!m_model->isRefreshing());
        render(view, QStringLiteral("never-synced-%1-%2").arg(failure, glanceThemeRawValue(theme)).replace(u' ', u'-'));
        QVERIFY(view.loadingLine());
        QCOMPARE(static_cast<GlanceText*>(view.loadingLine())->text(), line);
        QVERIFY(!view.todaySection());
        QVERIFY(!view.signedOutCard());
        QVERIFY(view.footer()->isHidden());

        m_model->tick();
        // A tick doesn't repeat a fetch the server refused, so the test ends here for that row. In
        // the others the tick has opened a new fetch.
        if (failure == QLatin1String("server")) {
            QVERIFY(!m_source->isWaiting(QStringLiteral("fetch")));
            return;
        }
        QVERIFY(m_source->isWaiting(QStringLiteral("fetch")));
        // The line stays while the glance tries again.
        QCOMPARE(static_cast<GlanceText*>(view.loadingLine())->text(), line);
        m_source->succeedFetch(shortDay());
        // The day replaces the line once the fetch is answered; both must change together, or the
        // glance would show a day and an apology at once.
        QTRY_VERIFY(view.todaySection());
        QVERIFY(!view.loadingLine());
    }

    // On a day scrolled to its end, a refused tick on the last row shows its
    // message in view, not below the fold behind the capture field.
    void taskErrorIsScrolledIntoView()
    {
        makeModel(longDay());
        TodayGlanceView view(*m_model, context());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QScrollBar* scroll = view.scrollArea()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        scroll->setValue(scroll->maximum());
        // The section shows four rows, so the last one is task t3, which is still open in
        // longDay() and gets ticked here.
        GlanceRingButton* last = view.todaySection()->rows().last()->checkBox();
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, last->mapTo(&view, last->rect().center()));
        m_source->fail(QStringLiteral("complete t3 true"));
        QTRY_VERIFY(m_model->taskError());
        QTRY_VERIFY(view.todaySection()->findChild<GlanceText*>(QStringLiteral("error")));
        QWidget* error = view.todaySection()->findChild<GlanceText*>(QStringLiteral("error"));
        QWidget* viewport = view.scrollArea()->viewport();
        // The message's rectangle is brought into the viewport's coordinates and has to lie in it
        // whole; a message cut at the lower edge fails. Scrolling may take a moment, hence the
        // wait.
        QTRY_VERIFY(viewport->rect().contains(QRect(error->mapTo(viewport, QPoint(0, 0)), error->size())));
        // Once the message and the check box have faded.
        QTRY_VERIFY(!error->graphicsEffect());
        // The refused tick is taken back, so the check box fades to its open look again, from
        // wherever it had got to, down to 0.
        QTRY_COMPARE(view.todaySection()->rows().last()->checkBox()->doneness(), 0.0);
        render(view, QStringLiteral("task-error-in-view"));
    }

    void captureFieldWithoutShortcutShowsNoHint()
    {
        // Has to come before the view is built, as the field shows a hint only if there is a
        // shortcut to name.
        m_hint.clear();
        TodayGlanceView view(*m_model, context());
        QVERIFY(!view.captureField()->showsHint());
    }

    void captureFailureShowsItsMessage()
    {
        m_connected = false;
        makeModel(shortDay());
        TodayGlanceView view(*m_model, context());
        m_model->setCaptureText(QStringLiteral("x"));
        // Without a data source the capture fails at once, with no call to wait for, so the
        // message can be checked right away.
        m_model->submitCapture();
        CaptureField* field = view.captureField();
        QVERIFY(!field->errorLine()->isHidden());
        QCOMPARE(field->errorLine()->text(), QStringLiteral("Not connected yet. Open Brindlewick to capture."));
        render(view, QStringLiteral("capture-failed"));
    }

    void indicatorProgress_data()
    {
        // Progress is the time left divided by the total, 5 s here, and kept between 0 and 1: 2.5
        // / 5 is 0.5, −1 would fall below and gives 0, and 7 / 5 = 1.4 is held to 1.
        QTest::addColumn<double>("secondsLeft");
        QTest::addColumn<double>("progress");
        QTest::newRow("half") << 2.5 << 0.5;
        QTest::newRow("at the deadline") << 0.0 << 0.0;
        QTest::newRow("past it") << -1.0 << 0.0;
        QTest::newRow("more than total") << 7.0 << 1.0;
    }

    void indicatorProgress()
    {
        QFETCH(double, secondsLeft);
        QFETCH(double, progress);
        QCOMPARE(SendingIndicator::progress(morning.addingSeconds(secondsLeft), morning, 5), progress);
    }

    void indicatorSpinsUnlessMotionIsReduced()
    {
        // The ring turns once a second from a start at −90 degrees: a quarter of the way through a
        // second it is at −90 + 90 = 0, at half at −90 + 180 = 90. With reduced motion it stays at
        // the start whatever the time.
        QCOMPARE(SendingIndicator::spinAngle(Instant::fromSecondsSince1970(100.25), true), -90.0);
        QCOMPARE(SendingIndicator::spinAngle(Instant::fromSecondsSince1970(100.25), false), 0.0);
        QCOMPARE(SendingIndicator::spinAngle(Instant::fromSecondsSince1970(100.5), false), 90.0);
    }

    void indicatorDrawsHalfARingAndRunsOnlyWhileShown()
    {
        const GlancePalette palette{GlanceTheme::light};
        SendingIndicator indicator(morning.addingSeconds(2.5), 5, palette);
        // Pins the time the indicator reckons with, so that exactly half of the 5 s is left
        // however long the test takes to paint.
        indicator.setFixedNow(morning);
        // Four times the indicator's size, with the painter scaled to match, so the thin ring is
        // wide enough to be probed a few pixels in from the edge.
        QImage image(SendingIndicator::side * 4, SendingIndicator::side * 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved and read.
            QPainter painter(&image);
            painter.scale(4, 4);
            indicator.render(&painter);
        }
        image.save(pngPath(QStringLiteral("indicator-half")));
        // Right edge (3 o'clock) is on the arc; the left edge is only track.
        QVERIFY(near(image.pixelColor(image.width() - 4, image.height() / 2), palette.accent(), 40));
        QVERIFY(!near(image.pixelColor(3, image.height() / 2), palette.accent(), 40));
        // Rendering alone must not start the animation; it is tied to being shown, so a hidden
        // indicator costs no repaints.
        QVERIFY(!indicator.isAnimating());
        indicator.show();
        QVERIFY(indicator.isAnimating());
        indicator.hide();
        QVERIFY(!indicator.isAnimating());
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestGlanceViews)
#include "tst_glance_views.moc"
