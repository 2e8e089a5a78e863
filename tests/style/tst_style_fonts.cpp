/*
 * Asserts which family, weight and pixel size Qt really draws with for the sans, mono and serif
 * font helpers, first with the bundled faces registered and then without them. The faces live in
 * Qt's application-wide font database, so the tests share that state: initTestCase loads them, and
 * the fallback test takes them out and puts them back before the next test runs. The last two
 * tests leave fonts aside and sample pixels of rendered symbol pixmaps to check tint and stroke
 * weight.
 */
#include "Brindlewick/style/fonts/BrandFonts.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// "Family/weight/pixel size" of what Qt draws with.
QString drawn(const QFont& font)
{
    // QFontInfo describes the font Qt matched, while QFont repeats what was asked for. A light
    // request that lands on the regular face therefore reads 400 here, not 300.
    const QFontInfo info(font);
    return QStringLiteral("%1/%2/%3").arg(info.family()).arg(info.weight()).arg(info.pixelSize());
}

} // namespace

// The bundled faces as Qt resolves them, the fallbacks when they are gone,
// and the bundled symbols.
class TestStyleFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs this before the data functions, so the QFont values built in the table
        // below already find the faces.
        QVERIFY(Typefaces::registerBundled());
        QVERIFY(Typefaces::registerBundled()); // a second call adds nothing
    }

    void eachBundledFileCarriesTheFamilyItIsMappedTo()
    {
        for (const Typefaces::Face& face : Typefaces::all()) {
            // Loading the file again under an id of its own shows which families this one file
            // provides, apart from what registerBundled() did.
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral(":/brindlewick/fonts/%1.ttf").arg(face.postScriptName));
            // addApplicationFont() returns -1 on failure, and 0 is a valid id.
            QVERIFY2(id >= 0, qPrintable(face.postScriptName));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // Removed before the next check, because a failing QVERIFY2 returns at once and would
            // leave the extra copy loaded.
            QFontDatabase::removeApplicationFont(id);
            QVERIFY2(families.contains(face.family), qPrintable(face.postScriptName + families.join(u',')));
        }
        QVERIFY(QFile::exists(QStringLiteral(":/brindlewick/fonts/OFL-Geist.txt")));
        QVERIFY(QFile::exists(QStringLiteral(":/brindlewick/fonts/OFL-GeistMono.txt")));
        QVERIFY(QFile::exists(QStringLiteral(":/brindlewick/fonts/OFL-Newsreader.txt")));
    }

    void registeredFacesAreTheOnesAskedFor_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mono 10") << glanceMonoFont(10) << "Geist Mono/400/10";
        QTest::newRow("sans 13 regular") << glanceSansFont(13) << "Geist/400/13";
        // A light request, 300, is expected to be drawn with the regular 400.
        QTest::newRow("sans 13 light") << glanceSansFont(13, QFont::Light) << "Geist/400/13";
        QTest::newRow("sans 13 medium") << glanceSansFont(13, QFont::Medium) << "Geist/500/13";
        QTest::newRow("sans 13 semibold") << glanceSansFont(13, QFont::DemiBold) << "Geist/600/13";
        // Heavier requests stop at semibold, so both 700 and 900 come out as 600.
        QTest::newRow("sans 13 bold") << glanceSansFont(13, QFont::Bold) << "Geist/600/13";
        QTest::newRow("sans 13 black") << glanceSansFont(13, QFont::Black) << "Geist/600/13";
        QTest::newRow("serif 17") << glanceSerifFont(17) << "Newsreader/500/17";
        QTest::newRow("brand serif 28") << brandSerifFont(28) << "Newsreader/500/28";
        // The expected 15 px holds at a font DPI of 96, where 11.25 pt times 96 / 72 is 15.
        QTest::newRow("brand sans 15 medium") << brandSansFont(15, QFont::Medium) << "Geist/500/15";
        // brandSansFont() gives regular for semibold, where glanceSansFont() gives 600.
        QTest::newRow("brand sans 15 semibold") << brandSansFont(15, QFont::DemiBold) << "Geist/400/15";
    }
    void registeredFacesAreTheOnesAskedFor()
    {
        QFETCH(QFont, font);
        QFETCH(QString, expected);
        QCOMPARE(drawn(font), expected);
    }

    void glanceSizesAreFixedPixelsAndBrandSizesFollowTheFontDpi()
    {
        // The glance fonts are pixel-sized; the brand fonts are point-sized so
        // that the desktop's text scaling (its font DPI) enlarges them.
        QCOMPARE(glanceSansFont(13).pixelSize(), 13);
        // Qt reports -1 as the pixel size of a font whose size was set in points; 15 becomes 15 *
        // 72 / 96 = 11.25 points.
        QCOMPARE(brandSansFont(15).pixelSize(), -1);
        QCOMPARE(brandSansFont(15).pointSizeF(), 11.25);
    }

    void fallbacksWhenTheFacesAreAbsent()
    {
        Typefaces::unregisterBundled();
        // The guard also runs after the QSKIP or a failed check, since both return from the
        // function; without it the later tests would start with the faces missing.
        const auto restore = qScopeGuard([] { QVERIFY(Typefaces::registerBundled()); });
        // A system-wide copy would still answer to the name, and the fallback could not be
        // observed.
        if (QFontInfo(QFont(QStringLiteral("Geist"))).family() == QStringLiteral("Geist"))
            QSKIP("Geist is installed on this machine");

        for (const Typefaces::Face& face : Typefaces::all())
            QVERIFY2(!Typefaces::font(face.postScriptName, 13), qPrintable(face.postScriptName));

        // The expected families are resolved at run time because they differ between machines, and
        // a generic name such as "serif" stands for some real family.
        const QString system = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
        const QString serif = QFontInfo(QFont(QStringLiteral("serif"))).family();
        // The system family is expected at the full 700; the stop at 600 applies to the bundled
        // faces.
        QCOMPARE(drawn(glanceSansFont(13, QFont::Bold)), system + QStringLiteral("/700/13"));
        // A system family may lack a light face, so the drawn weight is left out here and the
        // requested weight is read from the QFont instead.
        QCOMPARE(drawn(glanceSansFont(13, QFont::Light)).section(u'/', 0, 0), system);
        QCOMPARE(QFont(glanceSansFont(13, QFont::Light)).weight(), QFont::Light);
        QCOMPARE(drawn(glanceMonoFont(10)), fixed + QStringLiteral("/400/10"));
        QVERIFY(QFontInfo(glanceMonoFont(10)).fixedPitch());
        QCOMPARE(drawn(glanceSerifFont(17)).section(u'/', 0, 0), serif);
        QCOMPARE(glanceSerifFont(17).weight(), QFont::Medium);
        QCOMPARE(glanceSerifFont(17).pixelSize(), 17);
        // Semibold is not medium: the regular system font, not a bold one.
        QCOMPARE(brandSansFont(15, QFont::DemiBold).weight(), QFont::Normal);
        QCOMPARE(QFontInfo(brandSansFont(15, QFont::DemiBold)).family(), system);
        QCOMPARE(brandSansFont(15, QFont::Medium).weight(), QFont::Medium);
        QCOMPARE(QFontInfo(brandSerifFont(28)).family(), serif);
    }

    void everySymbolIsBundledAndTakesItsTint()
    {
        for (const QString& symbol : GlanceIcons::symbols())
            QVERIFY2(GlanceIcons::exists(symbol), qPrintable(symbol));
        QVERIFY(QFile::exists(QStringLiteral(":/brindlewick/icons/LICENSE-lucide.txt")));

        // An opaque tint passes through premultiplied storage unchanged, so pixels can be compared
        // with it exactly.
        const QColor tint(0xC2, 0x18, 0x5B);
        const QImage stop = GlanceIcons::pixmap(QStringLiteral("stop.fill"), 24, tint).toImage();
        // Filled: the middle of the square carries the tint.
        QCOMPARE(stop.pixelColor(12, 12), tint);
        const QImage plus = GlanceIcons::pixmap(QStringLiteral("plus"), 24, tint).toImage();
        // The strokes of the plus cross at the centre, while pixel (2, 2) near the corner lies
        // outside both and must stay fully transparent.
        QCOMPARE(plus.pixelColor(12, 12), tint);
        QCOMPARE(plus.pixelColor(2, 2).alpha(), 0);
        // An unknown symbol draws nothing.
        const QImage none = GlanceIcons::pixmap(QStringLiteral("no.such.symbol"), 24, tint).toImage();
        QCOMPARE(none.pixelColor(12, 12).alpha(), 0);
    }

    // A symbol drawn in one tint and weight, then in others, then in the
    // first again, is each time what it is alone: a drawing kept from an
    // earlier paint never lends its tint or its stroke to another.
    void aSymbolKeepsEachTintAndWeight()
    {
        const QColor red(0xC2, 0x18, 0x5B);
        const QColor blue(0x1E, 0x5B, 0xC2);
        const QImage redPlus = GlanceIcons::pixmap(QStringLiteral("plus"), 24, red).toImage();
        const QImage bluePlus = GlanceIcons::pixmap(QStringLiteral("plus"), 24, blue).toImage();
        const QImage boldPlus = GlanceIcons::pixmap(QStringLiteral("plus"), 24, red, 1, QFont::Bold).toImage();
        QCOMPARE(redPlus.pixelColor(12, 12), red);
        QCOMPARE(bluePlus.pixelColor(12, 12), blue);
        QCOMPARE(boldPlus.pixelColor(12, 12), red);
        // The heavier stroke covers more of the grid.
        const auto covered = [](const QImage& image) {
            int pixels = 0;
            // The threshold of 128 leaves out faint antialiased edges, so the count follows the
            // stroke's width.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    pixels += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
            return pixels;
        };
        QVERIFY(covered(boldPlus) > covered(redPlus));
        // The whole image is compared with the first red one, after a blue and a bold drawing have
        // come in between.
        QCOMPARE(GlanceIcons::pixmap(QStringLiteral("plus"), 24, red).toImage(), redPlus);
    }
};

// QTEST_MAIN creates the application object before the tests run; the font database and QPixmap
// need it.
QTEST_MAIN(TestStyleFonts)
#include "tst_style_fonts.moc"
