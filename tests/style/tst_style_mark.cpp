/*
 * Checks a mark made of a stroked line and a dot, both as geometry and as painted pixels. The
 * shape classes are asked for their paths directly, while renderMark() draws the view off screen
 * into an image that the helpers then sample. Coordinates are in a 63 by 34 design space, so at
 * width 63 one unit is one pixel and at width 126 it is two.
 */
#include "StyleRendering.h"

#include "Brindlewick/style/brand/VozodeMarkView.h"
#include "Brindlewick/style/brand/VozodeShapes.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace StyleRendering;

namespace {

// The mark alone on a transparent image, as the view paints it.
QImage renderMark(qreal width, qreal progress, qreal dotOpacity, const BrandPalette& palette)
{
    VozodeMarkView view(width, palette);
    view.setProgress(progress);
    view.setDotOpacity(dotOpacity);
    QImage image(view.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory; the alpha checks need the untouched pixels to be 0.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's background out of the image.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The default alpha of 250 counts practically opaque pixels and skips antialiased edges. Passing 1
// counts the faintest trace, which suits checks that nothing was drawn.
int countNear(const QImage& image, const QColor& colour, int minimumAlpha = 250)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.alpha() >= minimumAlpha && near(pixel, colour, 3);
        }
    return count;
}

bool inked(const QImage& image, QPoint at, const QColor& ink)
{
    const QColor pixel = image.pixelColor(at);
    return pixel.alpha() >= 250 && near(pixel, ink, 3);
}

// How many pixels of ink a column crosses, counting partly covered ones by
// their coverage.
qreal inkAcross(const QImage& image, int x, int fromY, int toY)
{
    qreal sum = 0;
    for (int y = fromY; y < toY; ++y)
        sum += image.pixelColor(x, y).alphaF();
    return sum;
}

qreal length(const QPainterPath& path)
{
    return path.length();
}

} // namespace

// The brand mark's geometry, trim and paint.
class TestStyleMark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void markOfWidth63Is34HighAndStartsAt3_31()
    {
        VozodeMarkView view(63, BrandPalette{false});
        QCOMPARE(view.size(), QSize(63, 34));
        // Element 0 of a path is its opening move, so this pins the point where the line starts.
        const QPainterPath line = VozodeLineShape::path(QRectF(0, 0, 63, 34));
        QCOMPARE(line.elementAt(0).x, 3.0);
        QCOMPARE(line.elementAt(0).y, 31.0);
        // A dot 7.2 wide around x = 58 spans 54.4 to 61.6.
        const QRectF dot = VozodeDotShape::path(QRectF(0, 0, 63, 34)).boundingRect();
        QCOMPARE(dot.center(), QPointF(58, 23));
        QCOMPARE(dot.width(), 7.2);

        const BrandPalette palette{false};
        const QImage image = renderMark(63, 1, 1, palette);
        keep(image, QStringLiteral("mark-63-light-full"));
        QVERIFY(inked(image, QPoint(3, 31), palette.ink()));
        // The straight end at design height 24 is 3.2 px thick.
        const qreal thick = inkAcross(image, 45, 15, 32);
        QVERIFY2(std::abs(thick - 3.2) < 0.1, qPrintable(QString::number(thick)));
        QVERIFY(inked(image, QPoint(58, 23), palette.accent()));
    }

    void markOfWidth126DoublesEverything()
    {
        VozodeMarkView view(126, BrandPalette{true});
        QCOMPARE(view.size(), QSize(126, 68));
        const BrandPalette palette{true};
        const QImage image = renderMark(126, 1, 1, palette);
        keep(image, QStringLiteral("mark-126-dark-full"));
        // Column 90 and rows 30 to 64 are twice the values used at width 63, and so is the
        // expected thickness.
        const qreal thick = inkAcross(image, 90, 30, 64);
        QVERIFY2(std::abs(thick - 6.4) < 0.1, qPrintable(QString::number(thick)));
        QVERIFY(inked(image, QPoint(90, 46), palette.ink()));
    }

    void fitCentresTheViewBoxInAWideFrame()
    {
        // 200 by 34: the height sets scale 1, and the mark sits in the middle.
        const QPainterPath line = VozodeLineShape::path(QRectF(0, 0, 200, 34));
        // The spare width is shared equally: (200 - 63) / 2 = 68.5 on the left, then the line's
        // own 3.
        QCOMPARE(line.elementAt(0).x, 68.5 + 3);
        QCOMPARE(line.elementAt(0).y, 31.0);
        // An unchanged dot width shows that the extra room does not stretch the mark.
        QCOMPARE(VozodeDotShape::path(QRectF(0, 0, 200, 34)).boundingRect().width(), 7.2);
    }

    void trimKeepsTheStartAndCutsAtTheLength_data()
    {
        QTest::addColumn<qreal>("progress");
        QTest::newRow("0") << 0.0;
        QTest::newRow("0.25") << 0.25;
        QTest::newRow("0.5") << 0.5;
        QTest::newRow("1") << 1.0;
    }
    void trimKeepsTheStartAndCutsAtTheLength()
    {
        QFETCH(qreal, progress);
        const QPainterPath line = VozodeLineShape::path(QRectF(0, 0, 126, 68));
        const QPainterPath part = VozodeShapes::trimmed(line, progress);
        QCOMPARE(part.isEmpty(), progress == 0);
        // Curve lengths are computed numerically, so the cut may be off by one percent of the full
        // length.
        QVERIFY(std::abs(length(part) - progress * length(line)) < 0.01 * length(line));
        // An empty path has no element 0 to read, so progress 0 is left out.
        if (progress > 0)
            QCOMPARE(part.elementAt(0).x, line.elementAt(0).x);
        if (progress == 1)
            QVERIFY(QLineF(part.currentPosition(), line.currentPosition()).length() < 0.01);
    }

    void trimIsDrawnAtNoneHalfAndAll()
    {
        const BrandPalette palette{false};
        const QImage none = renderMark(63, 0, 1, palette);
        const QImage half = renderMark(63, 0.5, 1, palette);
        const QImage all = renderMark(63, 1, 1, palette);
        keep(none, QStringLiteral("mark-63-light-progress-0"));
        keep(half, QStringLiteral("mark-63-light-progress-half"));
        // At 0 not even the round cap's dot.
        QCOMPARE(countNear(none, palette.ink(), 1), 0);
        // Half: the start is drawn, the straight end is not; all: the end reaches under the dot.
        QVERIFY(inked(half, QPoint(3, 31), palette.ink()));
        // Pixel row 23 lies wholly inside the stroke at this column, so whether it is inked
        // depends on the trim and not on edge coverage.
        QVERIFY(!inked(half, QPoint(45, 23), palette.ink()));
        QVERIFY(inked(all, QPoint(45, 23), palette.ink()));
        QVERIFY(countNear(half, palette.ink()) < countNear(all, palette.ink()));
        // The dot is the same whatever the progress.
        QCOMPARE(countNear(none, palette.accent()), countNear(all, palette.accent()));
        // Without this, the equality above would also hold for two images with no dot at all.
        QVERIFY(countNear(all, palette.accent()) > 20);
    }

    void dotOpacityZeroHidesTheDot()
    {
        const BrandPalette palette{true};
        const QImage image = renderMark(63, 1, 0, palette);
        QCOMPARE(countNear(image, palette.accent(), 1), 0);
        // Pixel (60, 23) is inside the dot but beyond the end of the line, so it shows the dot's
        // opacity alone.
        QCOMPARE(image.pixelColor(60, 23).alpha(), 0);
        const QImage faded = renderMark(63, 1, 0.5, palette);
        // Half of 255 is 127.5, hence 128 with a little room for rounding.
        QVERIFY(std::abs(faded.pixelColor(60, 23).alpha() - 128) <= 2);
    }
};

// The view is a QWidget, which cannot be constructed before the application object that QTEST_MAIN
// creates.
QTEST_MAIN(TestStyleMark)
#include "tst_style_mark.moc"
