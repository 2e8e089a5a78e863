// The brand drawings: fitting a view box, the mark's and the wide drawing's
// sizes, and the progress line's trim and colours in pixels.
#include "BrindlewickWidgets/BrandMarks.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace widgets;

Q_DECLARE_METATYPE(QRectF)

class TestWidgetMarks : public QObject {
    Q_OBJECT

    // Drawn 0.3 up, so that the tail's line (at 16.8, 1.5 thick) covers
    // pixel row 16 whole and its colour is exact there.
    static QRectF progressFrame(QSize size) { return {0, -0.3, double(size.width()), double(size.height())}; }

    // The image is filled with the view's own background, so a pixel of another colour is one that
    // the line or the dot touches.
    static QImage drawProgress(const ProgressLineView& view, QSize size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(view.palette.background());
        QPainter painter(&image);
        view.paint(painter, progressFrame(size));
        return image;
    }

    // The sum of the three channel differences: 0 for equal colours, 765 between black and white.
    // Alpha is ignored.
    static int distance(const QColor& a, const QColor& b)
    {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    }

private Q_SLOTS:
    // The view box is 63 by 34, and the smaller of the two ratios is the scale. For 126 by 200
    // that is 126 / 63 = 2, so the drawing is 68 high and starts (200 - 68) / 2 = 66 down. Leading
    // alignment affects the horizontal place alone; vertically the drawing stays centred.
    void fittedShapeMapsTheViewBoxOrigin_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("alignLeading");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("origin");
        QTest::newRow("same size") << QRectF(0, 0, 63, 34) << false << 1.0 << QPointF(0, 0);
        QTest::newRow("wide, centred") << QRectF(10, 5, 200, 34) << false << 1.0 << QPointF(10 + 68.5, 5);
        QTest::newRow("wide, leading") << QRectF(10, 5, 200, 34) << true << 1.0 << QPointF(10, 5);
        QTest::newRow("tall, centred vertically") << QRectF(0, 0, 126, 200) << true << 2.0 << QPointF(0, 66);
        QTest::newRow("narrow scales by width") << QRectF(0, 0, 31.5, 34) << false << 0.5 << QPointF(0, 8.5);
    }

    void fittedShapeMapsTheViewBoxOrigin()
    {
        QFETCH(QRectF, rect);
        QFETCH(bool, alignLeading);
        QFETCH(double, scale);
        QFETCH(QPointF, origin);
        const FittedShape shape{MarkView::line(), MarkView::viewBox, alignLeading};
        QCOMPARE(shape.scaleFor(rect), scale);
        const QTransform transform = shape.transformFor(rect);
        QCOMPARE(transform.map(MarkView::viewBox.topLeft()), origin);
        // The box begins at (1, 1), so this point lies 3 right of its corner and 31 below. A
        // transform that scaled without first taking off the corner would miss both points.
        QCOMPARE(transform.map(QPointF(4, 32)), origin + QPointF(3, 31) * scale);
    }

    void markSizeFollowsItsHeight_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("lineWidth");
        QTest::newRow("34") << 34.0 << 63.0 << 3.2;
        QTest::newRow("17") << 17.0 << 31.5 << 1.6;
    }

    void markSizeFollowsItsHeight()
    {
        QFETCH(double, height);
        QFETCH(double, width);
        QFETCH(double, lineWidth);
        const MarkView mark{Qt::black, Qt::red, height};
        QCOMPARE(mark.size(), QSizeF(width, height));
        QCOMPARE(mark.lineWidth(), lineWidth);
    }

    void markPathsRunThroughTheirPoints()
    {
        // Curves are (control 1, control 2, end): the line ends its loop at (40, 24).
        const QPainterPath line = MarkView::line();
        // One move, three curves of three elements each and one straight line make 11 elements.
        // Elements 3 and 9 are therefore the ends of the first and third curves, while those just
        // before them are control points.
        QCOMPARE(line.elementCount(), 1 + 3 * 3 + 1);
        QCOMPARE(QPointF(line.elementAt(3)), QPointF(32, 16));
        QCOMPARE(QPointF(line.elementAt(9)), QPointF(40, 24));
        QCOMPARE(line.currentPosition(), QPointF(56, 24));
        // The centre is (55.4 + 3.6, 20.4 + 3.6) = (59, 24), level with the line's end at (56,
        // 24). The dot's left edge lies 0.6 before that end, so the two join without a gap.
        QCOMPARE(MarkView::dot().boundingRect(), QRectF(55.4, 20.4, 7.2, 7.2));
        QCOMPARE(QPointF(FenwoldView::line().elementAt(3)), QPointF(100, 50));
        QCOMPARE(FenwoldView::line().currentPosition(), QPointF(268, 62));
    }

    void wideDrawingSitsLeadingAndCentredVertically_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("dot");
        QTest::newRow("scale 1") << QSizeF(600, 140) << 1.0 << QRectF(269, 53, 18, 18);
        // The width limits the scale here: at half size the drawing is 70 high, which leaves (140
        // - 70) / 2 = 35 above it. The dot's 269 and 53 halve to 134.5 and 26.5. In the row above
        // the spare width stays on the right, so the dot isn't moved.
        QTest::newRow("scale 0.5") << QSizeF(150, 140) << 0.5 << QRectF(134.5, 35 + 26.5, 9, 9);
    }

    void wideDrawingSitsLeadingAndCentredVertically()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, scale);
        QFETCH(QRectF, dot);
        QCOMPARE(FenwoldView::scaleFor(size), scale);
        const FittedShape shape{FenwoldView::dot(), FenwoldView::viewBox, true};
        QCOMPARE(shape.pathIn(QRectF(QPointF(), size)).boundingRect(), dot);
    }

    // The fraction is held between 0 and 1 and then spread over what lies beyond the first 0.14: a
    // half gives 0.14 + 0.86 * 0.5 = 0.57.
    void progressShowsAtLeastItsFirstPart_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("share");
        QTest::newRow("negative") << -0.5 << 0.14;
        QTest::newRow("zero") << 0.0 << 0.14;
        QTest::newRow("half") << 0.5 << 0.57;
        QTest::newRow("one") << 1.0 << 1.0;
        QTest::newRow("more") << 3.0 << 1.0;
    }

    void progressShowsAtLeastItsFirstPart()
    {
        QFETCH(double, fraction);
        QFETCH(double, share);
        QCOMPARE(ProgressLineView::displayedShare(fraction), share);
    }

    void progressPathTailStopsShortOfTheRight()
    {
        const QPainterPath path = progressLinePath(QRectF(10, 0, 300, 26));
        QCOMPARE(path.elementAt(0).x, 10 + 2.8);
        QCOMPARE(path.currentPosition(), QPointF(310 - 14, 16.8));
    }

    // Until all is done the tail and the dot share one colour, even at half progress, as the drawn
    // part ends before them. When done, the tail takes the text colour and the dot the accent.
    // QColor ignores the missing alpha in these numbers and makes them opaque.
    void progressLineColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("allDone");
        QTest::addColumn<QColor>("tail");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("dark, open") << true << 0.0 << false << QColor(0x2A2E36) << QColor(0x2A2E36);
        QTest::newRow("dark, done") << true << 1.0 << true << QColor(0xF3EEE5) << QColor(0xF06A95);
        QTest::newRow("light, open") << false << 0.5 << false << QColor(0xE2DBCC) << QColor(0xE2DBCC);
        QTest::newRow("light, done") << false << 1.0 << true << QColor(0x15171C) << QColor(0xC2185B);
    }

    void progressLineColours()
    {
        QFETCH(bool, dark);
        QFETCH(double, fraction);
        QFETCH(bool, allDone);
        QFETCH(QColor, tail);
        QFETCH(QColor, dot);
        const ProgressLineView view{fraction, allDone, WidgetPalette(dark)};
        const QImage image = drawProgress(view, QSize(300, 26));
        // The tail ends 14 short of the right edge; 4 more to the left keeps the sample clear of
        // the line's softened end.
        QCOMPARE(image.pixelColor(300 - 14 - 4, 16).rgb(), tail.rgb());
        QCOMPARE(image.pixelColor(view.dotCentre(progressFrame(image.size())).toPoint()).rgb(), dot.rgb());
        // The start of the loop is always drawn in the progress colour (the
        // pixel is mostly, not wholly, covered by the line).
        const QColor start = image.pixelColor(5, 22);
        // Partial cover blends the pixel with the background, so an exact match can't be asked
        // for. It has to be nearer to the progress colour than to either other colour, also at
        // fraction 0, where the first 0.14 is drawn.
        QVERIFY(distance(start, view.palette.primaryText()) < distance(start, view.palette.hairline()));
        QVERIFY(distance(start, view.palette.primaryText()) < distance(start, view.palette.background()));
    }

    // The line moves down with the height but doesn't get thicker. A stroke 1.5 thick touches at
    // most 3 rows; one doubled to 3 at height 52 would run from 31.8 to 34.8 and touch 4.
    void progressLineKeepsItsThicknessAtEveryHeight()
    {
        const ProgressLineView view{0.0, false, WidgetPalette(false)};
        for (const int height : {26, 52}) {
            const QImage image = drawProgress(view, QSize(300, height));
            // Gives row 17 at height 26 and row 34 at height 52; the four rows on either side
            // leave room for the frame's shift and for too thick a line.
            const int y = qRound(16.8 * height / 26);
            int covered = 0;
            for (int row = y - 4; row <= y + 4; ++row)
                covered += image.pixelColor(150, row).rgb() != view.palette.background().rgb();
            QVERIFY2(covered <= 3, qPrintable(QString::number(covered)));
            // Without a lower bound the test would also pass if the line missed the sampled rows.
            QVERIFY(covered >= 1);
        }
    }
};

QTEST_MAIN(TestWidgetMarks)
#include "tst_widget_marks.moc"
