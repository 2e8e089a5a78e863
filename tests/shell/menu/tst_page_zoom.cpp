/*
 * Checks the zoom arithmetic of PageZoom, which works on a bare double: the next step up or down,
 * whether a step is left in either direction, whether a zoom counts as actual size, and the limits
 * of 0.5 and 3. Each test slot runs once for each row that its _data slot adds, so a new case
 * needs only a row. The ladder of steps is spelled out in those rows: changing one step means
 * changing its own row and those of both neighbours.
 */
#include "Brindlewick/shell/menu/PageZoom.h"

#include <QTest>

class TestPageZoom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steps_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        // From each step to its neighbours; the ends stay put.
        QTest::newRow("0.5") << 0.5 << 0.75 << 0.5;
        QTest::newRow("0.75") << 0.75 << 0.85 << 0.5;
        QTest::newRow("0.85") << 0.85 << 1.0 << 0.75;
        QTest::newRow("1") << 1.0 << 1.15 << 0.85;
        QTest::newRow("1.15") << 1.15 << 1.25 << 1.0;
        QTest::newRow("1.25") << 1.25 << 1.5 << 1.15;
        QTest::newRow("1.5") << 1.5 << 1.75 << 1.25;
        QTest::newRow("1.75") << 1.75 << 2.0 << 1.5;
        QTest::newRow("2") << 2.0 << 2.5 << 1.75;
        QTest::newRow("2.5") << 2.5 << 3.0 << 2.0;
        QTest::newRow("3") << 3.0 << 3.0 << 2.5;
        // Between steps: to the nearest step on that side.
        QTest::newRow("1.2") << 1.2 << 1.25 << 1.15;
        QTest::newRow("0.6") << 0.6 << 0.75 << 0.5;
        QTest::newRow("2.9") << 2.9 << 3.0 << 2.5;
        // Within the tolerance of a step: that step's neighbours.
        QTest::newRow("0.9995") << 0.9995 << 1.15 << 0.85;
        // 1.0009 is 0.0009 above 1 and is taken for 1, so zooming out goes on to 0.85 instead of
        // making an invisible move back to 1.
        QTest::newRow("1.0009") << 1.0009 << 1.15 << 0.85;
        QTest::newRow("1.1495") << 1.1495 << 1.25 << 1.0;
        // Just beyond the tolerance: the step itself is the neighbour.
        QTest::newRow("0.998") << 0.998 << 1.0 << 0.85;
        QTest::newRow("1.002") << 1.002 << 1.15 << 1.0;
        // Outside the range (a zoom set some other way).
        QTest::newRow("0.25") << 0.25 << 0.5 << 0.5;
        // Beyond an end, both directions lead back to that end: zooming in from 5 gives 3, a
        // smaller zoom, so no result leaves the range.
        QTest::newRow("5") << 5.0 << 3.0 << 3.0;
    }
    void steps()
    {
        QFETCH(double, zoom);
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(PageZoom::zoomedIn(zoom), in);
        QCOMPARE(PageZoom::zoomedOut(zoom), out);
    }

    void limits_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("canIn");
        QTest::addColumn<bool>("canOut");
        QTest::addColumn<bool>("actualSize");
        QTest::newRow("1") << 1.0 << true << true << true;
        QTest::newRow("0.9995") << 0.9995 << true << true << true;
        // This row and the next pin the tolerance at 0.001. In doubles 1.001 - 1 comes out just
        // under 0.001, so the row holds whether the bound is inclusive or not.
        QTest::newRow("1.001") << 1.001 << true << true << true;
        QTest::newRow("1.0011") << 1.0011 << true << true << false;
        QTest::newRow("3") << 3.0 << false << true << false;
        // Taken for 3, so there is no step left above; 2.998 in the next row is 0.002 short and
        // can still go up to 3.
        QTest::newRow("2.9995") << 2.9995 << false << true << false;
        QTest::newRow("2.998") << 2.998 << true << true << false;
        QTest::newRow("0.5") << 0.5 << true << false << false;
        QTest::newRow("0.5005") << 0.5005 << true << false << false;
        QTest::newRow("0.502") << 0.502 << true << true << false;
    }
    void limits()
    {
        QFETCH(double, zoom);
        QFETCH(bool, canIn);
        QFETCH(bool, canOut);
        QFETCH(bool, actualSize);
        QCOMPARE(PageZoom::canZoomIn(zoom), canIn);
        QCOMPARE(PageZoom::canZoomOut(zoom), canOut);
        QCOMPARE(PageZoom::isActualSize(zoom), actualSize);
    }

    void clamped_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("expected");
        QTest::newRow("below") << 0.1 << 0.5;
        QTest::newRow("above") << 7.0 << 3.0;
        // 1.2 is not a step, yet it comes back unchanged: clamping limits the range and does not
        // snap to the ladder.
        QTest::newRow("inside") << 1.2 << 1.2;
        QTest::newRow("edge") << 3.0 << 3.0;
    }
    void clamped()
    {
        QFETCH(double, zoom);
        QFETCH(double, expected);
        QCOMPARE(PageZoom::clamped(zoom), expected);
    }
};

QTEST_GUILESS_MAIN(TestPageZoom)
#include "tst_page_zoom.moc"
