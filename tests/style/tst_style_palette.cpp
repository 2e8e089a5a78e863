/*
 * Pins the colours of the glance palette in its four looks, the brand colours and the two-look
 * brand palette to literal values. Colours are turned into text by digest() before comparison, so
 * a failure shows readable hex codes. The role table stores a pointer to each palette accessor
 * next to its expected values, and the test calls that pointer on a palette of each theme in turn.
 * Parsing of theme names, equality of palettes and the identity of shared colour objects are
 * checked separately.
 */
#include "Brindlewick/style/palette/BrandColor.h"
#include "Brindlewick/style/palette/BrandPalette.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <QTest>

Q_DECLARE_METATYPE(GlanceTheme)
Q_DECLARE_METATYPE(std::optional<GlanceTheme>)

namespace {

// "#RRGGBB", or "#RRGGBB@0.45" for a translucent colour.
QString digest(const QColor& colour)
{
    QString text = colour.name(QColor::HexRgb).toUpper();
    if (colour.alpha() != 255)
        text += QStringLiteral("@%1").arg(colour.alphaF(), 0, 'f', 2);
    return text;
}

using Role = QColor (GlancePalette::*)() const;

} // namespace

// Test data columns hold their values through Qt's metatype system, which must know this pointer
// type. The macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Role)

// Every colour role of the four looks, the brand colours and the brand palette.
class TestStylePalette : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void glanceThemesParseExactly()
    {
        QCOMPARE(glanceThemeFromRawValue(QStringLiteral("charcoal")), std::optional(GlanceTheme::charcoal));
        // A name that is no theme gives an empty optional, not a default theme.
        QCOMPARE(glanceThemeFromRawValue(QStringLiteral("system")), std::optional<GlanceTheme>());
        // Matching is case-sensitive.
        QCOMPARE(glanceThemeFromRawValue(QStringLiteral("Dark")), std::optional<GlanceTheme>());
        // Each theme must survive the trip to its raw name and back.
        for (const GlanceTheme theme : allGlanceThemes)
            QCOMPARE(glanceThemeFromRawValue(glanceThemeRawValue(theme)), std::optional(theme));
        QVERIFY(!glanceThemeUsesDarkAppearance(GlanceTheme::light));
        QVERIFY(glanceThemeUsesDarkAppearance(GlanceTheme::night));
    }

    void everyRoleOfEveryLook_data()
    {
        QTest::addColumn<Role>("role");
        QTest::addColumn<QStringList>("expected"); // light, dark, charcoal, night
        // The QStringList parameter gives the braced lists below a type to convert to; streaming
        // one straight into newRow() would not compile. The streamed types must also match the two
        // columns.
        const auto row = [](const char* name, Role role, QStringList values) { QTest::newRow(name) << role << values; };
        row("background", &GlancePalette::background, {"#F5F1E8", "#121418", "#161513", "#0A0F1E"});
        row("card", &GlancePalette::card, {"#FBF9F4", "#1B1E24", "#1E1C1A", "#0F1629"});
        row("hoverFill", &GlancePalette::hoverFill, {"#ECE6D9", "#23272F", "#272420", "#171F36"});
        row("hairline", &GlancePalette::hairline, {"#E2DBCC", "#2A2E36", "#2C2926", "#1A2338"});
        row("primaryText", &GlancePalette::primaryText, {"#15171C", "#F3EEE5", "#CFC9BF", "#B9BFCA"});
        row("secondaryText", &GlancePalette::secondaryText, {"#5E5A52", "#B8B3AA", "#9B968C", "#8B93A2"});
        row("outlineStroke", &GlancePalette::outlineStroke, {"#857E71", "#6A6E78", "#6B665E", "#4A5470"});
        // Charcoal shares the accent of dark, while night has its own.
        row("accent", &GlancePalette::accent, {"#C2185B", "#F06A95", "#F06A95", "#C97040"});
        row("primaryFill", &GlancePalette::primaryFill, {"#15171C", "#F3EEE5", "#22355D", "#202D4C"});
        row("onPrimaryFill", &GlancePalette::onPrimaryFill, {"#F5F1E8", "#15171C", "#F3EEE5", "#E3E6EC"});
        row("danger", &GlancePalette::danger, {"#B42318", "#F28B82", "#F28B82", "#F28B82"});
        row("onAccent", &GlancePalette::onAccent, {"#FFFFFF", "#15171C", "#15171C", "#15171C"});
        // In light, ink is the primary text colour; in the other three looks it equals the card
        // colour.
        row("ink", &GlancePalette::ink, {"#15171C", "#1B1E24", "#1E1C1A", "#0F1629"});
        // The counterpart of ink: the background colour in light, the primary text colour
        // elsewhere.
        row("onInk", &GlancePalette::onInk, {"#F5F1E8", "#F3EEE5", "#CFC9BF", "#B9BFCA"});
        row("onInkSecondary", &GlancePalette::onInkSecondary, {"#B8B3AA", "#B8B3AA", "#9B968C", "#8B93A2"});
        row("accentOnInk", &GlancePalette::accentOnInk, {"#F06A95", "#F06A95", "#F06A95", "#C97040"});
        // The three darker looks use their onInkSecondary colour at 0.45, and light uses white at
        // 0.28.
        row("hairlineOnInk", &GlancePalette::hairlineOnInk,
            {"#FFFFFF@0.28", "#B8B3AA@0.45", "#9B968C@0.45", "#8B93A2@0.45"});
    }
    void everyRoleOfEveryLook()
    {
        QFETCH(Role, role);
        QFETCH(QStringList, expected);
        QStringList actual;
        // The results are collected in the order of allGlanceThemes, which has to agree with the
        // column order of the table: light, dark, charcoal, night.
        for (const GlanceTheme theme : allGlanceThemes)
            actual.append(digest((GlancePalette{theme}.*role)()));
        QCOMPARE(actual, expected);
    }

    void palettesCompareByTheme()
    {
        QCOMPARE(GlancePalette{GlanceTheme::night}, GlancePalette{GlanceTheme::night});
        QCOMPARE_NE(GlancePalette{GlanceTheme::night}, GlancePalette{GlanceTheme::dark});
        // pick() takes one 0xRRGGBB value per theme in that same order, so charcoal gets the
        // third.
        QCOMPARE(digest(GlancePalette{GlanceTheme::charcoal}.pick(1, 2, 0xABCDEF, 4)), QStringLiteral("#ABCDEF"));
    }

    void brandColours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ink") << BrandColor::ink() << "#15171C";
        QTest::newRow("paper") << BrandColor::paper() << "#F5F1E8";
        QTest::newRow("accent") << BrandColor::accent() << "#C2185B";
        QTest::newRow("accentOnDark") << BrandColor::accentOnDark() << "#F06A95";
        QTest::newRow("secondaryInk") << BrandColor::secondaryInk() << "#5E5A52";
        QTest::newRow("inkOnDark") << BrandColor::inkOnDark() << "#F3EEE5";
        QTest::newRow("secondaryInkOnDark") << BrandColor::secondaryInkOnDark() << "#B8B3AA";
        QTest::newRow("danger") << BrandColor::danger() << "#B42318";
        QTest::newRow("dangerOnDark") << BrandColor::dangerOnDark() << "#F28B82";
        QTest::newRow("lightBackground") << BrandColor::lightBackground() << "#F5F1E8";
        QTest::newRow("darkBackground") << BrandColor::darkBackground() << "#121418";
        QTest::newRow("charcoalBackground") << BrandColor::charcoalBackground() << "#161513";
        QTest::newRow("nightBackground") << BrandColor::nightBackground() << "#0A0F1E";
    }
    void brandColours()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, expected);
        QCOMPARE(digest(colour), expected);
        // The hex text would be the same for a colour stored as HSV, yet QColor's equality also
        // compares the spec, so such a colour would differ from its RGB twin.
        QCOMPARE(colour.spec(), QColor::Rgb);
    }

    void lightBackgroundIsThePaperObject()
    {
        // Addresses are compared because equal values would not show that both names return a
        // reference to one object.
        QCOMPARE(&BrandColor::lightBackground(), &BrandColor::paper());
        // Two calls must give the same object, not a fresh colour each time.
        QCOMPARE(&BrandColor::ink(), &BrandColor::ink());
    }

    void brandPaletteOfBothLooks()
    {
        const BrandPalette light{false};
        const BrandPalette dark{true};
        // The light look takes the brand's ink, secondaryInk and accent, with paper as the colour
        // on ink.
        QCOMPARE(QStringList({digest(light.ink()), digest(light.secondaryInk()), digest(light.accent()),
                              digest(light.onInk())}),
                 QStringList({"#15171C", "#5E5A52", "#C2185B", "#F5F1E8"}));
        // The dark look takes the OnDark variants, and the plain ink becomes the colour on top of
        // the now light ink.
        QCOMPARE(
            QStringList({digest(dark.ink()), digest(dark.secondaryInk()), digest(dark.accent()), digest(dark.onInk())}),
            QStringList({"#F3EEE5", "#B8B3AA", "#F06A95", "#15171C"}));
        // Two palettes built separately from the same flag are equal.
        QCOMPARE(BrandPalette{true}, dark);
        QCOMPARE_NE(light, dark);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output is included after it.
QTEST_MAIN(TestStylePalette)
#include "tst_style_palette.moc"
