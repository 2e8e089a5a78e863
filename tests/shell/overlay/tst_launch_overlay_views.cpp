/*
 * Checks what the launch overlay paints and what it reports, by grabbing the view into an image
 * and comparing pixels with the brand palette, or by reading the properties of the mark and the
 * notice. Each test builds a fresh Shown, drives its model through the phases and only then asks
 * the view for the mark or notice that the phase brings. Tests that sample such content wait for
 * settle first, since a running fade would mix its colours with the background. The animation
 * tests watch the model's onAnimationFinished callback instead, which they set before the
 * launching phase starts.
 */
#include "Brindlewick/shell/overlay/LaunchMarkView.h"
#include "Brindlewick/shell/overlay/LaunchOverlayModel.h"
#include "Brindlewick/shell/overlay/LaunchOverlayView.h"
#include "Brindlewick/shell/overlay/OfflineView.h"
#include "Brindlewick/shell/overlay/OverlayMotion.h"
#include "Brindlewick/shell/overlay/PillButton.h"
#include "Brindlewick/style/brand/VozodeShapes.h"
#include "Brindlewick/style/palette/BrandPalette.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using Phase = LaunchOverlayModel::Phase;

namespace {

// The same value goes into the model and serves as the expected pixel, so the checks show that the
// view paints the background it was given.
QColor backgroundFor(bool dark)
{
    return dark ? QColor(0x121418) : QColor(0xF5F1E8);
}

// Compares channel by channel, not by overall distance: against a red of 245 with the default
// tolerance, 248 passes and 249 fails, whatever green and blue do.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString hex(const QColor& colour)
{
    return colour.name().toUpper();
}

// How many pixels of `area` are within a small distance of `colour`.
int countNear(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(image.pixelColor(x, y), colour, 8) ? 1 : 0;
    return count;
}

// Leaves a picture for a person to look at. A failed save does not fail the test, and a later run
// overwrites a picture of the same name.
void keep(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(BW_OVERLAY_PNG_DIR);
    QDir().mkpath(folder);
    image.save(folder + u'/' + name + QStringLiteral(".png"));
}

// An overlay on screen in one theme, its content settled (no fade running).
struct Shown {
    // The view asks for the motion setting through a callable. It captures the flag by value,
    // because the constructor's parameter is gone by the time later phases ask.
    explicit Shown(bool dark, bool reduceMotion, QSize size = QSize(800, 600))
        : model(dark, backgroundFor(dark))
        , view(&model, [reduceMotion] { return reduceMotion; })
    {
        view.resize(size);
        view.show();
    }

    // A fade is taken to be over once the content has no graphics effect. Null content, or a fade
    // longer than two seconds, gives false, so callers wrap this in QVERIFY.
    bool settle(QWidget* content)
    {
        return QTest::qWaitFor([content] { return content && !content->graphicsEffect(); }, 2000);
    }

    // Paints the widget into an image without reading the screen. The tests use widget coordinates
    // as pixel positions, which holds at a device pixel ratio of 1.
    QImage render() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Must stay declared before the view: the view is built with the model's address and has to be
    // destroyed first.
    LaunchOverlayModel model;
    LaunchOverlayView view;
};

} // namespace

class TestLaunchOverlayViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void idleDrawsOnlyTheBackground_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void idleDrawsOnlyTheBackground()
    {
        QFETCH(bool, dark);
        Shown shown(dark, false);
        const QImage image = shown.render();
        const QRect all = image.rect();
        // No phase has been set, so every pixel has to match: at 800 by 600 that is 480000, and a
        // single stray one fails the row.
        QCOMPARE(countNear(image, all, backgroundFor(dark)), all.width() * all.height());
    }

    void markAtProgress_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("dotOpacity");
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("%s start", theme) << dark << 0.0 << 0.0;
            QTest::addRow("%s mid", theme) << dark << 0.5 << 0.0;
            QTest::addRow("%s end", theme) << dark << 1.0 << 1.0;
        }
    }

    void markAtProgress()
    {
        QFETCH(bool, dark);
        QFETCH(qreal, progress);
        QFETCH(qreal, dotOpacity);
        // Reduced motion keeps an animation from moving the mark, so the progress and dot opacity
        // set by hand below are still there when the image is taken.
        Shown shown(dark, true);
        shown.model.nextLaunch();
        shown.model.setPhase(Phase::launching);
        LaunchMarkView* mark = shown.view.markView();
        QVERIFY(mark);
        QVERIFY(shown.settle(mark));
        // The exact height is 64.76, which the widget rounds up to 65.
        QCOMPARE(mark->size(), QSize(120, 65)); // 120 wide, 120 × 34 / 63 high
        mark->setProgress(progress);
        mark->setDotOpacity(dotOpacity);
        const QImage image = shown.render();
        keep(image, QStringLiteral("mark-%1-%2").arg(dark ? "dark" : "light").arg(progress));

        const BrandPalette palette{dark};
        // Maps the shape's own coordinates to window pixels. It starts from the mark's position in
        // the view and uses the unrounded height, not the widget's 65.
        const QTransform fit =
            VozodeShapes::fit(QRectF(QPointF(mark->geometry().topLeft()), QSizeF(120, 120.0 * 34 / 63)));
        const auto at = [&](qreal x, qreal y) { return image.pixelColor(fit.map(QPointF(x, y)).toPoint()); };
        const QColor lineStart = at(4.3, 31.8);
        const QColor lineEnd = at(48, 24); // on the last, straight stretch
        const QColor dot = at(59, 24);
        const QColor background = backgroundFor(dark);
        QVERIFY2(near(image.pixelColor(5, 5), background), qPrintable(hex(image.pixelColor(5, 5))));
        // The three samples tell the stages apart. At 0.5 the start of the line is ink while its
        // end is still background; at 1.0 both are ink. The dot follows its own opacity, not the
        // progress.
        QVERIFY2(near(lineStart, progress > 0 ? palette.ink() : background), qPrintable(hex(lineStart)));
        QVERIFY2(near(lineEnd, progress >= 1 ? palette.ink() : background), qPrintable(hex(lineEnd)));
        QVERIFY2(near(dot, dotOpacity >= 1 ? palette.accent() : background), qPrintable(hex(dot)));
    }

    void offlineNotice_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void offlineNotice()
    {
        QFETCH(bool, dark);
        Shown shown(dark, false, QSize(1200, 700));
        shown.model.setPhase(Phase::offline);
        OfflineView* notice = shown.view.offlineView();
        QVERIFY(notice);
        QVERIFY(shown.settle(notice));
        const QImage image = shown.render();
        keep(image, QStringLiteral("offline-%1").arg(dark ? "dark" : "light"));
        const BrandPalette palette{dark};

        QVERIFY(notice->width() <= OfflineView::maximumWidth);
        QCOMPARE(notice->geometry().center().x(), shown.view.rect().center().x());
        QCOMPARE(notice->title()->text(), QStringLiteral("We couldn't reach Brindlewick."));
        QCOMPARE(notice->subtitle()->text(), QStringLiteral("Check your connection and try again."));
        QCOMPARE(notice->retryButton()->text(), QStringLiteral("Try Again"));
        QCOMPARE(notice->mark()->markWidth(), 88.0);

        PillButton* button = notice->retryButton();
        QVERIFY(button->width() >= 140);
        QCOMPARE(button->height(), 44);
        // The button sits inside the notice, so its position is mapped to the view before it can
        // index the image.
        const QRect pill(button->mapTo(&shown.view, QPoint()), button->size());
        // Ten pixels in at half height is inside the capsule but left of the text, so the sample
        // is pure fill.
        const QColor fill = image.pixelColor(pill.left() + 10, pill.center().y());
        QVERIFY2(near(fill, palette.ink()), qPrintable(hex(fill)));
        QVERIFY(countNear(image, pill, palette.onInk()) > 20); // the title
        // The capsule's corners are the background.
        QVERIFY(near(image.pixelColor(pill.topLeft() + QPoint(1, 1)), backgroundFor(dark)));

        const QRect title(notice->title()->mapTo(&shown.view, QPoint()), notice->title()->size());
        // The counts only show that enough glyph pixels have the right colour; the exact number
        // depends on the font.
        QVERIFY(countNear(image, title, palette.ink()) > 100);
        const QRect subtitle(notice->subtitle()->mapTo(&shown.view, QPoint()), notice->subtitle()->size());
        QVERIFY(countNear(image, subtitle, palette.secondaryInk()) > 50);
        // Spacing: title 32 below the mark, subtitle 10 below the title.
        QCOMPARE(notice->title()->y() - notice->mark()->geometry().bottom() - 1, 32);
        // bottom() is the last row inside a rectangle, so one more is taken off to get the gap: a
        // title ending on row 99 with a subtitle starting at 110 gives 10.
        QCOMPARE(notice->subtitle()->y() - notice->title()->geometry().bottom() - 1, 10);
        QCOMPARE(button->y() - notice->subtitle()->geometry().bottom() - 1, 28);
    }

    void aNarrowWindowWrapsTheTextsCentred()
    {
        Shown shown(false, false, QSize(300, 600));
        shown.model.setPhase(Phase::offline);
        OfflineView* notice = shown.view.offlineView();
        QVERIFY(shown.settle(notice));
        keep(shown.render(), QStringLiteral("offline-narrow"));
        QVERIFY(notice->width() <= 300);
        QLabel* title = notice->title();
        // More than one and a half line heights means at least two lines: with a font height of
        // 20, a label over 30 high has wrapped.
        QVERIFY(title->height() > title->fontMetrics().height() * 3 / 2);
        QVERIFY(title->alignment() & Qt::AlignHCenter);
    }

    void reduceMotionShowsTheFinishedMarkAndReportsAtOnce()
    {
        Shown shown(false, true);
        QList<int> reports;
        shown.model.onAnimationFinished = [&reports](int id) { reports.append(id); };
        shown.model.nextLaunch();
        shown.model.setPhase(Phase::launching);
        // Compared without waiting: the report has to arrive while setPhase is still running. The
        // id is that of the first nextLaunch.
        QCOMPARE(reports, QList<int>{1});
        QCOMPARE(shown.view.markView()->progress(), 1.0);
        QCOMPARE(shown.view.markView()->dotOpacity(), 1.0);
    }

    void theMarkAnimatesOnceAndEachLaunchPlaysAfresh()
    {
        Shown shown(false, false);
        QList<int> reports;
        shown.model.onAnimationFinished = [&reports](int id) { reports.append(id); };
        shown.model.nextLaunch();
        shown.model.setPhase(Phase::launching);
        LaunchMarkView* first = shown.view.markView();
        // Read before the event loop runs again, so the animation cannot have finished yet.
        QVERIFY(first->progress() < 1);
        QTRY_COMPARE_WITH_TIMEOUT(reports, QList<int>{1}, 3000);
        QCOMPARE(first->progress(), 1.0);
        QCOMPARE(first->dotOpacity(), 1.0);

        // Leaving the launching phase and coming back with a new launch has to give a new mark
        // that starts from the beginning, not the finished one.
        shown.model.setPhase(Phase::offline);
        shown.model.nextLaunch();
        shown.model.setPhase(Phase::launching);
        LaunchMarkView* second = shown.view.markView();
        QVERIFY(second != first);
        QCOMPARE(second->dotOpacity(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(reports, (QList<int>{1, 2}), 3000);
        // Gives a surplus second report time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(reports.size(), 2); // once per mark
    }

    void curvesPassThroughTheirReferencePoints_data()
    {
        // Points of each cubic at Bézier parameter 0.5, worked out by hand.
        QTest::addColumn<QEasingCurve>("curve");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("y");
        // At parameter 0.5 a cubic from 0 to 1 is 3/8 of each control coordinate plus 1/8. Here x
        // is 0.375 × 0.2 + 0.125 = 0.2 and y is 0.375 × 1 + 0.125 = 0.5. For the ease-out, x is
        // 0.375 × 0.58 + 0.125 = 0.3425.
        QTest::newRow("line (0.2, 0) (0, 1)") << OverlayMotion::lineCurve() << 0.2 << 0.5;
        QTest::newRow("ease-in-ease-out") << OverlayMotion::easeInEaseOut() << 0.5 << 0.5;
        QTest::newRow("ease-out (0, 0) (0.58, 1)") << OverlayMotion::easeOut() << 0.3425 << 0.5;
    }

    void curvesPassThroughTheirReferencePoints()
    {
        QFETCH(QEasingCurve, curve);
        QFETCH(qreal, x);
        QFETCH(qreal, y);
        QVERIFY2(std::abs(curve.valueForProgress(x) - y) < 0.01,
                 qPrintable(QString::number(curve.valueForProgress(x))));
    }
};

QTEST_MAIN(TestLaunchOverlayViews)
#include "tst_launch_overlay_views.moc"
