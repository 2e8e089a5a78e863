/*
 * Checks how a captured attachment is shown: duration text, chips that wrap into rows, each chip's
 * title, symbol or thumbnail, and the bars of a waveform. Calculations are called as static
 * functions and compared with worked-out numbers; painting is checked by rendering a widget into
 * an image and sampling pixels. A slot ending in _data fills a table, and the slot of the same
 * name runs once for each of its rows. The bundled typefaces are registered before the other slots
 * run, because chip widths are compared with font metrics.
 */
#include "style/StyleRendering.h"

#include "Brindlewick/capture/views/AttachmentChip.h"
#include "Brindlewick/capture/views/ChipThumbnails.h"
#include "Brindlewick/capture/views/CaptureDurationText.h"
#include "Brindlewick/capture/views/ChipFlowLayout.h"
#include "Brindlewick/capture/views/Waveform.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/fonts/Typefaces.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace StyleRendering;

// Lets lists of rows be stored as a column of test data. It has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(ChipFlowLayout::Row)

namespace {

// Encodes a real picture in memory, so the chip has something it can decode without a file on
// disk.
QByteArray pngOf(const QColor& colour, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<QSizeF> widths(std::initializer_list<qreal> list, qreal height = 32)
{
    QList<QSizeF> sizes;
    for (qreal w : list)
        sizes.append(QSizeF(w, height));
    return sizes;
}

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white;
// red against blue gives 510. Alpha is not counted.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The strongest ink of an area: the pixel farthest from its background.
QColor inkOf(const QImage& image, const QRect& area, const QColor& background)
{
    // Starting from the background means an area without ink returns the background itself, which
    // is at distance 0.
    QColor ink = background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(image.pixelColor(x, y), background) > distance(ink, background))
                ink = image.pixelColor(x, y);
    return ink;
}

} // namespace

class TestCaptureChips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Typefaces::registerBundled(); }

    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("seven") << 7.0 << "0:07";
        // Rounding 65.9 would give 1:06; the expected text shows that whole seconds are cut off.
        QTest::newRow("fraction dropped") << 65.9 << "1:05";
        QTest::newRow("ten minutes") << 600.0 << "10:00";
        QTest::newRow("limit") << 300.0 << "5:00";
        // Minutes run on past the hour: 3725 is 62 times 60 plus 5.
        QTest::newRow("long") << 3725.0 << "62:05";
    }
    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(captureDurationText(seconds), text);
    }

    void rows_data()
    {
        using Row = ChipFlowLayout::Row;
        // Each expected row lists item indices, total width and height. The width counts the gaps
        // of 8 between items, with none after the last.
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<qreal>("maxWidth");
        QTest::addColumn<QList<Row>>("rows");
        // No items means no rows, not one empty row.
        QTest::newRow("none") << QList<QSizeF>{} << qreal(300) << QList<Row>{};
        // Two items take 200 + 8 + 200 = 408; the third would bring the row to 616, over 604.
        QTest::newRow("604 wraps the third")
            << widths({200, 200, 200}) << qreal(604) << QList<Row>{{{0, 1}, 408, 32}, {{2}, 200, 32}};
        // Three items and two gaps are exactly 616, so equality still fits; the next case is one
        // point short and wraps.
        QTest::newRow("616 fits exactly") << widths({200, 200, 200}) << qreal(616) << QList<Row>{{{0, 1, 2}, 616, 32}};
        QTest::newRow("615 wraps") << widths({200, 200, 200}) << qreal(615)
                                   << QList<Row>{{{0, 1}, 408, 32}, {{2}, 200, 32}};
        // The row reports the item's own 300, not the 250 available, and no empty row comes before
        // it.
        QTest::newRow("wider than the width sits alone") << widths({300}) << qreal(250) << QList<Row>{{{0}, 300, 32}};
        // 100 + 8 + 300 is over 250, and so is 300 + 8 + 50, so each item ends up in a row of its
        // own.
        QTest::newRow("a wide one after a narrow one")
            << widths({100, 300, 50}) << qreal(250) << QList<Row>{{{0}, 100, 32}, {{1}, 300, 32}, {{2}, 50, 32}};
        // Four items of 242 and three gaps of 8 make 992.
        QTest::newRow("open width: one row") << widths({242, 242, 242, 242}) << std::numeric_limits<qreal>::infinity()
                                             << QList<Row>{{{0, 1, 2, 3}, 992, 32}};
        // Every ordering comparison with NaN is false, so wrapping has to depend on a "too wide"
        // test being true; a "still fits" test would break the row here.
        QTest::newRow("NaN width counts as fitting")
            << widths({200, 200}) << std::numeric_limits<qreal>::quiet_NaN() << QList<Row>{{{0, 1}, 408, 32}};
        QTest::newRow("tallest sets the height")
            << QList<QSizeF>{{100, 20}, {100, 32}, {100, 26}} << qreal(320) << QList<Row>{{{0, 1, 2}, 316, 32}};
    }
    void rows()
    {
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(qreal, maxWidth);
        QFETCH(QList<ChipFlowLayout::Row>, rows);
        const auto actual = ChipFlowLayout::rows(sizes, maxWidth, 8);
        // A failed comparison leaves the slot, so the indexing below stays within both lists.
        QCOMPARE(actual.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(actual[i].indices, rows[i].indices);
            QCOMPARE(actual[i].width, rows[i].width);
            QCOMPARE(actual[i].height, rows[i].height);
        }
    }

    void sizeThatFits()
    {
        // Rows of 32 with an 8 gap; an open proposal takes the widest row.
        QCOMPARE(ChipFlowLayout::sizeThatFits(widths({200, 200, 200}), qreal(604), 8), QSizeF(604, 72));
        // All three fit at 616, so a single row of 32 remains. At 604 above, two rows and their
        // gap give 32 + 8 + 32 = 72, and the width is the proposed 604 although the widest row is
        // 408.
        QCOMPARE(ChipFlowLayout::sizeThatFits(widths({200, 200, 200}), qreal(616), 8), QSizeF(616, 32));
        QCOMPARE(ChipFlowLayout::sizeThatFits(widths({200, 200, 200}), std::nullopt, 8), QSizeF(616, 32));
        // Without items a proposed width is still returned, with height 0; without a proposal both
        // are 0.
        QCOMPARE(ChipFlowLayout::sizeThatFits({}, qreal(300), 8), QSizeF(300, 0));
        QCOMPARE(ChipFlowLayout::sizeThatFits({}, std::nullopt, 8), QSizeF(0, 0));
    }

    void placements()
    {
        // Centred on the tallest of the row; the second row starts below the
        // first plus the spacing; a too-wide item is offered the bounds width.
        const QList<QSizeF> sizes{{100, 20}, {100, 32}, {300, 30}};
        const auto frames = ChipFlowLayout::placements(sizes, QRectF(10, 5, 250, 400), 8);
        // The first row is 32 high, so the item of 20 is moved down by (32 - 20) / 2 = 6, from 5
        // to 11.
        QCOMPARE(frames[0], QRectF(10, 11, 100, 20));
        // Starts at 10 + 100 + 8 = 118. A third item of 300 would not fit beside it within 250.
        QCOMPARE(frames[1], QRectF(118, 5, 100, 32));
        // The second row begins at 5 + 32 + 8 = 45, and the width of 300 is cut to 250.
        QCOMPARE(frames[2], QRectF(10, 45, 250, 30));
    }

    void layoutOnWidgets()
    {
        // The layout drives real chips: the host's height for a width follows
        // the rows, and a width change rewraps.
        QWidget host;
        auto* layout = new ChipFlowLayout(8, &host);
        QList<QWidget*> chips;
        for (int i = 0; i < 3; ++i) {
            auto* chip = new QWidget(&host);
            // The same sizes as in the calculated cases, so the same totals of 616 and 72 must
            // come out of real widgets.
            chip->setFixedSize(200, 32);
            layout->addWidget(chip);
            chips.append(chip);
        }
        QCOMPARE(layout->heightForWidth(604), 72);
        QCOMPARE(layout->heightForWidth(616), 32);
        // With no width given, the hint is that of a single row.
        QCOMPARE(layout->sizeHint(), QSize(616, 32));
        host.resize(604, 72);
        host.show();
        // Geometry is applied while events are processed, hence the retry. The wrapped third chip
        // sits at y = 32 + 8 = 40.
        QTRY_COMPARE(chips[2]->geometry(), QRect(0, 40, 200, 32));
        host.resize(616, 32);
        // Back in the first row, the third chip follows two chips and two gaps: 2 * (200 + 8) =
        // 416.
        QTRY_COMPARE(chips[2]->geometry(), QRect(416, 0, 200, 32));
    }

    void chipTitle_data()
    {
        QTest::addColumn<CaptureAttachment>("attachment");
        QTest::addColumn<QString>("title");
        const auto recording = CaptureAttachment::recording("aac", 65.2, platform::Instant{});
        QTest::newRow("voice note") << recording << QString::fromUtf8("Voice note · 1:05");
        // A length alone does not make a voice note: an uploaded song that has one keeps its file
        // name as title.
        auto uploadedAudio = CaptureAttachment::upload("song.m4a", "aac");
        uploadedAudio.durationSeconds = 65;
        QTest::newRow("uploaded audio") << uploadedAudio << "song.m4a";
        // With no length to show, a recording falls back to its file name.
        auto noDuration = recording;
        noDuration.durationSeconds.reset();
        QTest::newRow("recording without length") << noDuration << recording.filename;
        QTest::newRow("file") << CaptureAttachment::upload("notes.pdf", "%PDF") << "notes.pdf";
    }
    void chipTitle()
    {
        QFETCH(CaptureAttachment, attachment);
        QFETCH(QString, title);
        QCOMPARE(AttachmentChip::title(attachment), title);
        AttachmentChip chip(attachment, GlancePalette{}, {});
        // The remove button names the attachment by the same title the chip uses, so a screen
        // reader can tell several buttons apart.
        QCOMPARE(chip.removeButton()->accessibleName(), "Remove " + title);
    }

    void chipVisual_data()
    {
        QTest::addColumn<CaptureAttachment>("attachment");
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("accent");
        // The empty symbol and the false accent are not compared in this case, since a chip with a
        // thumbnail takes the other branch of the test.
        QTest::newRow("image") << CaptureAttachment::upload("red.png", pngOf(Qt::red, {60, 30})) << true << "" << false;
        // The name promises a picture but the bytes cannot be decoded, so the chip must show the
        // document symbol.
        QTest::newRow("broken image") << CaptureAttachment::upload("broken.png", "not a png") << false << "doc"
                                      << false;
        QTest::newRow("audio file") << CaptureAttachment::upload("song.mp3", "mp3") << false << "waveform" << true;
        QTest::newRow("voice note") << CaptureAttachment::recording("aac", 12, platform::Instant{}) << false
                                    << "waveform" << true;
        QTest::newRow("file") << CaptureAttachment::upload("notes.pdf", "%PDF") << false << "doc" << false;
    }
    void chipVisual()
    {
        QFETCH(CaptureAttachment, attachment);
        QFETCH(bool, thumbnail);
        QFETCH(QString, symbol);
        QFETCH(bool, accent);
        for (GlanceTheme theme : {GlanceTheme::light, GlanceTheme::dark}) {
            const GlancePalette palette{theme};
            // Declared before the chip that is given its address, so it is destroyed after it. A
            // new one for each theme keeps the first round's thumbnails out of the second.
            ChipThumbnails thumbnails;
            AttachmentChip chip(attachment, palette, {}, &thumbnails);
            chip.resize(chip.sizeHint());
            QCOMPARE(chip.sizeHint().height(), 32);
            // Decoding may still be under way when the chip is built; what it shows is settled
            // only after that.
            QTRY_VERIFY(!chip.isThumbnailPending());
            QCOMPARE(chip.showsThumbnail(), thumbnail);
            const QImage image = render(chip);
            keep(image, QStringLiteral("chip-%1-%2").arg(QTest::currentDataTag(), glanceThemeRawValue(theme)));
            // The leading 22-point square sits 6 in and is centred vertically.
            const QRect visual(6, 5, 22, 22);
            if (thumbnail) {
                QVERIFY(near(image.pixelColor(visual.center()), Qt::red));
            } else {
                QCOMPARE(chip.symbol(), symbol);
                const QColor expected = accent ? palette.accent() : palette.secondaryText();
                QCOMPARE(chip.symbolColor(), expected);
                // Thin strokes are blended with the card: ask which role the
                // strongest ink is nearer to.
                const QColor other = accent ? palette.secondaryText() : palette.accent();
                // The ink is compared with both candidate roles, because a blended stroke may
                // match neither exactly. The wrong role being nearer means the symbol was painted
                // in the wrong colour.
                const QColor ink = inkOf(image, visual, palette.card());
                QVERIFY2(distance(ink, expected) < distance(ink, other), qPrintable(describe(ink)));
            }
            // Card fill inside, hairline at the edge's middle.
            QVERIFY(near(image.pixelColor(chip.width() / 2, 2), palette.card()));
            QVERIFY2(near(image.pixelColor(chip.width() / 2, 0), palette.hairline(), 10),
                     qPrintable(describe(image.pixelColor(chip.width() / 2, 0))));
        }
    }

    // A 12-megapixel photo is decoded straight at the chip's size: it still
    // decodes when the full picture would be over the decoder's limit.
    void photosAreDecodedAtChipSize()
    {
        QImage photo(4032, 3024, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        // Red covers the upper 1512 of 3024 rows and blue the rest, so the thumbnail shows whether
        // the whole height was used. The temporary painter ends with this statement, before the
        // image is saved.
        QPainter(&photo).fillRect(0, 0, 4032, 1512, Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "JPEG", 90));
        // The limit holds for the whole process, so it is put back right after decoding, before a
        // failing check could leave the slot.
        const int limit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1); // megabytes; the whole photo needs 48
        const QImage thumbnail = ChipThumbnails::decode(jpeg, 44);
        QImageReader::setAllocationLimit(limit);
        // A 4:3 photo must come out as a full square of the requested side.
        QCOMPARE(thumbnail.size(), QSize(44, 44));
        // Rows 4 and 40 lie well away from the colour boundary at row 22, and the tolerance of 24
        // allows for JPEG loss.
        QVERIFY(near(thumbnail.pixelColor(22, 4), Qt::red, 24));
        QVERIFY(near(thumbnail.pixelColor(22, 40), Qt::blue, 24));
        QVERIFY(ChipThumbnails::decode("not a picture", 44).isNull());
    }

    void chipSizes()
    {
        // 6 + 22 + 6 + title + 6 + 16 + 6; a long title stops at 180 and is
        // shortened in the middle, keeping its extension.
        AttachmentChip shortChip(CaptureAttachment::upload("a.txt", "x"), GlancePalette{}, {});
        // Measured with the font at run time, so the expected width is not tied to one fixed
        // number.
        const int shortTitle = QFontMetrics(glanceSansFont(12)).horizontalAdvance("a.txt");
        QCOMPARE(shortChip.sizeHint().width(), 62 + shortTitle);

        const QString name = QString(60, u'w') + QStringLiteral(".quarterly-report.pdf");
        AttachmentChip longChip(CaptureAttachment::upload(name, "x"), GlancePalette{}, {});
        // 242 is the fixed 62 plus the longest title of 180. A shortened title rarely fills 180
        // exactly, so the next check accepts up to 12 less.
        QVERIFY(longChip.sizeHint().width() <= 242);
        QVERIFY(longChip.sizeHint().width() >= 242 - 12);
        // The ellipsis character; together with the checks on the start and the ending it shows
        // that the middle was cut.
        QVERIFY(longChip.shownTitle().contains(QChar(0x2026)));
        QVERIFY(longChip.shownTitle().endsWith(QStringLiteral(".pdf")));
        QVERIFY(longChip.shownTitle().startsWith(u'w'));
        longChip.resize(longChip.sizeHint());
        keep(render(longChip), QStringLiteral("chip-long-title"));
    }

    void chipRemove()
    {
        int removed = 0;
        AttachmentChip chip(CaptureAttachment::upload("a.txt", "x"), GlancePalette{}, [&] { ++removed; });
        chip.resize(chip.sizeHint());
        chip.show();
        // The whole 16 by 16 frame is the hit area: its corner too.
        const QRect button = chip.removeButton()->geometry();
        QCOMPARE(button.size(), QSize(16, 16));
        // QRect::right() is the last column inside the rectangle, one less than left plus width,
        // hence the extra 1 beside the margin of 6.
        QCOMPARE(button.right(), chip.width() - 6 - 1);
        QTest::mouseClick(chip.removeButton(), Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(removed, 1);
    }

    void waveformBars_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("barWidth");
        // Zero levels are treated as one, which avoids dividing by zero and gives the full width.
        QTest::newRow("no levels count as one") << qreal(100) << 0 << qreal(100);
        // With gaps of 3, as in the next case, 39 of them need 117, more than the 100 available,
        // so the lower bound of 2 applies.
        QTest::newRow("100 wide, 40 levels: minimum") << qreal(100) << 40 << qreal(2);
        // 40 bars of 4 and 39 gaps of 3 make 160 + 117 = 277.
        QTest::newRow("card: 40 in 277") << qreal(277) << 40 << qreal(4);
        QTest::newRow("one level") << qreal(50) << 1 << qreal(50);
    }
    void waveformBars()
    {
        QFETCH(qreal, width);
        QFETCH(int, count);
        QFETCH(qreal, barWidth);
        QCOMPARE(Waveform::barWidth(width, count), barWidth);
    }

    void waveformLevels()
    {
        // Silence still gets a bar of 3, so the waveform does not vanish; half level gives 24 *
        // 0.5 = 12.
        QCOMPARE(Waveform::barHeight(24, 0), qreal(3));
        QCOMPARE(Waveform::barHeight(24, 1), qreal(24));
        QCOMPARE(Waveform::barHeight(24, 0.5f), qreal(12));
        // An undefined level must end at the minimum height and not pass NaN on into the geometry.
        QCOMPARE(Waveform::barHeight(24, std::numeric_limits<float>::quiet_NaN()), qreal(3));
        QVERIFY(!Waveform::isAboveThreshold(0.02f));
        // The threshold itself does not count as above; nextafter gives the smallest float that
        // does.
        QVERIFY(Waveform::isAboveThreshold(std::nextafter(0.02f, 1.0f)));
        QVERIFY(Waveform::barFrames({}, QSizeF(100, 24)).isEmpty());
    }

    void waveformPaints()
    {
        // Silent bars are 3-point stubs in the base colour, full ones fill
        // the 24-point height in the bar colour.
        const GlancePalette palette{GlanceTheme::light};
        Waveform waveform;
        waveform.resize(277, 24);
        QList<float> levels(40, 0.0f);
        levels[10] = 1.0f;
        // Exactly on the threshold, so this bar keeps the base colour. Its height of 24 * 0.02 =
        // 0.48 is raised to the minimum of 3.
        levels[20] = 0.02f;
        waveform.setLevels(levels);
        waveform.setColors(palette.accent(), palette.hairline());
        QImage image(waveform.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // DrawChildren without DrawWindowBackground leaves the white fill visible wherever the
        // waveform paints nothing.
        waveform.render(&image, {}, {}, QWidget::DrawChildren);
        keep(image, QStringLiteral("waveform"));
        const auto frames = Waveform::barFrames(levels, QSizeF(waveform.size()));
        const auto centre = [&](int i) { return frames[i].center().toPoint(); };
        QVERIFY(near(image.pixelColor(centre(10)), palette.accent()));
        // Near the top edge: only a bar of full height reaches this row.
        QVERIFY(near(image.pixelColor(centre(10).x(), 1), palette.accent()));
        QVERIFY(near(image.pixelColor(centre(20)), palette.hairline(), 24));
        // In a silent bar's column, row 3 must stay white, since a stub of 3 does not reach it.
        QVERIFY(near(image.pixelColor(centre(0).x(), 3), Qt::white));
        QCOMPARE(frames[0].height(), qreal(3));

        // With no levels, barWidth would still answer 100 as for a single bar, but there are no
        // frames, so nothing may be painted.
        Waveform empty;
        empty.resize(100, 24);
        QImage blank(empty.size(), QImage::Format_ARGB32);
        blank.fill(Qt::white);
        empty.render(&blank, {}, {}, QWidget::DrawChildren);
        for (int x = 0; x < 100; x += 5)
            QVERIFY(near(blank.pixelColor(x, 12), Qt::white));
    }
};

QTEST_MAIN(TestCaptureChips)
#include "tst_capture_chips.moc"
