/*
 * Compares what the buttons and the eyebrow report about themselves (fill, text colour, opacity,
 * ring, size) with fixed values, and then samples the pixels they paint. A test builds a Surface
 * in a palette colour, adds its widgets, lays them out with adjustSize or show, applies a state or
 * real input, and renders the whole surface into one image. Sample points are given in the
 * button's own coordinates and pixelOf maps them into that image. Expected colours are blended
 * over the surface colour, because a dimmed or translucent button lets it show through.
 */
#include "StyleRendering.h"

#include "Brindlewick/style/buttons/GlanceEyebrow.h"
#include "Brindlewick/style/buttons/GlanceIconButton.h"
#include "Brindlewick/style/buttons/GlancePillButton.h"
#include "Brindlewick/style/buttons/GlanceRingButton.h"
#include "Brindlewick/style/buttons/GlanceTextButton.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/fonts/Typefaces.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace StyleRendering;

// QTest keeps column values by metatype, so both types must be declared before addColumn and
// QFETCH name them.
Q_DECLARE_METATYPE(GlancePillButton::Kind)
Q_DECLARE_METATYPE(GlanceTheme)

namespace {

// These are bits of a mask, so they combine with | or, since none overlap, with +: pressed + hover
// is 3 and disabled + hover is 5. rest has no bit of its own and must be tested with ==, never
// with &.
enum State { rest = 0, hover = 1, pressed = 2, disabled = 4 };

// Names the state for test rows and PNG files. The order is fixed here whatever way the mask was
// put together: 3 gives "pressed-hover" and 5 gives "disabled-hover".
QString stateName(int state)
{
    if (state == rest)
        return QStringLiteral("rest");
    QStringList parts;
    if (state & disabled)
        parts << QStringLiteral("disabled");
    if (state & pressed)
        parts << QStringLiteral("pressed");
    if (state & hover)
        parts << QStringLiteral("hover");
    return parts.join(u'-');
}

// The switch has no default, so a compiler can warn when a new kind is left without a name. The
// empty string after it serves only values that match no enumerator.
QString kindName(GlancePillButton::Kind kind)
{
    switch (kind) {
    case GlancePillButton::Kind::primary:
        return QStringLiteral("primary");
    case GlancePillButton::Kind::accentOnInk:
        return QStringLiteral("accentOnInk");
    case GlancePillButton::Kind::outlineOnInk:
        return QStringLiteral("outlineOnInk");
    case GlancePillButton::Kind::outline:
        return QStringLiteral("outline");
    }
    return {};
}

// Applies a State mask to a newly made button. Hover comes from an enter event sent straight to
// the button, so no real pointer is needed; the other two bits go through setters. Disabling comes
// last, so that the enter event and setDown still meet an enabled button. A mask without the hover
// bit sends no leave event, so this can't take an earlier hover away.
void putInState(GlanceRingedButton& button, int state)
{
    if (state & hover) {
        const QPointF inside = button.controlRect().center();
        QEnterEvent enter(inside, button.mapToGlobal(inside), button.mapToGlobal(inside));
        QCoreApplication::sendEvent(&button, &enter);
    }
    button.setDown(state & pressed);
    button.setEnabled(!(state & disabled));
}

// A plain surface in one colour that holds the buttons under test, as the
// capture view or the ink card would.
class Surface : public QWidget {
public:
    // The colour is kept in the palette alone: the background is filled from it and colour() reads
    // the same entry back, so the value used in the blends can't drift from what is painted.
    explicit Surface(const QColor& colour)
    {
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
        setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(8);
    }
    QColor colour() const { return palette().color(QPalette::Window); }
    template <typename Button>
    Button* add(Button* button)
    {
        // The layout makes the surface the button's parent, which then deletes it. The returned
        // pointer is valid as long as the surface is.
        layout()->addWidget(button);
        return button;
    }
};

// Chooses the ground a kind is tested on. A wrong answer would put the button on another colour
// than the one its look is meant for.
bool onInk(GlancePillButton::Kind kind)
{
    return kind == GlancePillButton::Kind::accentOnInk || kind == GlancePillButton::Kind::outlineOnInk;
}

// The pixel colour at a point of the button, in the surface's image.
QColor pixelOf(const QImage& image, const QWidget& button, QPointF local)
{
    // The image must show the button's whole window at pixel ratio 1, as render delivers it, or
    // the mapped point would miss. toPoint rounds to the nearest pixel, so a centre at 14.5
    // samples column 15.
    const QPoint at = button.mapTo(button.window(), local.toPoint());
    return image.pixelColor(at);
}

} // namespace

// The four button styles and the eyebrow, rendered offscreen with the bundled
// faces, with the pixels the styles fix sampled.
class TestStyleButtons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When this fails QTest runs none of the test functions, which is wanted here: text widths and
    // glyph pixels measured with a substitute font would mean nothing.
    void initTestCase() { QVERIFY(Typefaces::registerBundled()); }

    // Makes 31 rows: four kinds in seven states for the light look, and three more that pin
    // colours in other looks. Colours are written as #AARRGGBB, the form that describe returns.
    void pillStates_data()
    {
        QTest::addColumn<GlancePillButton::Kind>("kind");
        QTest::addColumn<GlanceTheme>("theme");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("opacity");
        using K = GlancePillButton::Kind;
        // qPrintable points into temporary strings. They live until the end of this statement, and
        // addRow has formatted the name by then.
        const auto row = [](K kind, GlanceTheme theme, int state, const char* fill, const char* text, qreal opacity) {
            QTest::addRow("%s %s %s", qPrintable(kindName(kind)), qPrintable(glanceThemeRawValue(theme)),
                          qPrintable(stateName(state)))
                << kind << theme << state << QString::fromLatin1(fill) << QString::fromLatin1(text) << opacity;
        };
        // Every kind in every state, in the light look.
        for (const int state : {int(rest), int(hover), int(pressed), pressed | hover, int(disabled), disabled | hover,
                                disabled | pressed}) {
            // Hover is taken from the mask even for a disabled pill, so state 5 expects the hover
            // fill together with the disabled opacity.
            const bool hovering = state & hover;
            // The order of the tests sets the precedence: disabled beats pressed, and pressed
            // beats hover. State 3 (pressed and hover) therefore expects 0.8 and state 5 expects
            // 0.45; the factors are not multiplied.
            const qreal opacity = (state & disabled) ? 0.45 : (state & pressed) ? 0.8 : hovering ? 0.92 : 1;
            // The two filled kinds keep their fill under the pointer and show hover by opacity
            // alone. The outline kinds go from fully transparent to a hover fill; #14FFFFFF is
            // white at alpha 20 of 255, about 8 percent.
            row(K::primary, GlanceTheme::light, state, "#FF15171C", "#FFF5F1E8", opacity);
            row(K::accentOnInk, GlanceTheme::light, state, "#FFF06A95", "#FF15171C", opacity);
            row(K::outlineOnInk, GlanceTheme::light, state, hovering ? "#14FFFFFF" : "#00000000", "#FFF5F1E8", opacity);
            row(K::outline, GlanceTheme::light, state, hovering ? "#FFECE6D9" : "#00000000", "#FF15171C", opacity);
        }
        // The on-ink text stays brand ink in every look, night included.
        row(K::accentOnInk, GlanceTheme::night, rest, "#FFC97040", "#FF15171C", 1);
        row(K::primary, GlanceTheme::charcoal, hover, "#FF22355D", "#FFF3EEE5", 0.92);
        row(K::outline, GlanceTheme::dark, hover, "#FF23272F", "#FFF3EEE5", 0.92);
    }
    void pillStates()
    {
        QFETCH(GlancePillButton::Kind, kind);
        QFETCH(GlanceTheme, theme);
        QFETCH(int, state);
        QFETCH(QString, fill);
        QFETCH(QString, text);
        QFETCH(qreal, opacity);
        const GlancePalette palette{theme};
        Surface surface(onInk(kind) ? palette.ink() : palette.background());
        auto* pill = surface.add(new GlancePillButton(kind, palette, QStringLiteral("Join call"), &surface));
        surface.adjustSize();
        // Comes after adjustSize, so the enter event is aimed at the centre of the control in its
        // final geometry.
        putInState(*pill, state);

        QCOMPARE(pill->isHovering(), bool(state & hover));
        QCOMPARE(describe(pill->fillColor()), fill);
        QCOMPARE(describe(pill->textColor()), text);
        QCOMPARE(pill->bodyOpacity(), opacity);
        // The widget is taller than the 28 px capsule by one margin above and one below. The focus
        // ring is painted there, outside controlRect, and so takes no extra room when it appears.
        QCOMPARE(pill->height(), 28 + 2 * GlanceRingedButton::ringMargin);

        const QImage image = render(surface);
        // Saved ahead of the pixel checks, because a failing check leaves the function at once and
        // the picture of the failing state would be missing.
        keep(image, QStringLiteral("pill-%1-%2-%3").arg(kindName(kind), glanceThemeRawValue(theme), stateName(state)));
        // Inside the capsule, clear of its border and of the title.
        const QRectF control = pill->controlRect();
        // The fill's own alpha counts as well as the opacity: a hovered outlineOnInk has 20/255
        // times 0.92, about 0.07 of white over ink. A transparent fill leaves just the surface
        // colour.
        const QColor expected = over(surface.colour(), pill->fillColor(), opacity);
        // The round end has a radius of 14, half the height. This point lies 6 px across and 9 px
        // up from the arc's centre, about 10.8 px away, so it is well inside the curve.
        const QColor seen = pixelOf(image, *pill, QPointF(control.left() + 8, control.top() + 5));
        QVERIFY2(near(seen, expected), qPrintable(describe(seen) + QStringLiteral(" != ") + describe(expected)));
        // The title is drawn in the text colour: some glyph pixel carries it fully.
        if (opacity == 1) {
            // Looked for at full opacity only, since a dimmed title is blended with what lies
            // behind it. One matching pixel is enough; the wide tolerance of 24 allows for
            // antialiased strokes that don't quite reach the full colour.
            bool found = false;
            const QRect title = pill->controlRect().adjusted(14, 4, -14, -4).toRect();
            for (int y = title.top(); y <= title.bottom() && !found; ++y)
                for (int x = title.left(); x <= title.right() && !found; ++x)
                    found = near(pixelOf(image, *pill, QPointF(x, y)), pill->textColor(), 24);
            QVERIFY(found);
        }
    }

    // Takes three neighbouring rows at the top edge: the first row of the control must be stroke,
    // and the rows below and above it background. The row inside shows the background because an
    // outline pill at rest has a transparent fill.
    void outlineBorderIsOnePixelInsideTheEdge()
    {
        const GlancePalette palette{GlanceTheme::light};
        Surface surface(palette.background());
        auto* pill = surface.add(
            new GlancePillButton(GlancePillButton::Kind::outline, palette, QStringLiteral("Later"), &surface));
        surface.adjustSize();
        const QImage image = render(surface);
        const QRectF control = pill->controlRect();
        // At the middle of the width the edge is straight, so the samples are free of the
        // antialiasing found on the round ends.
        const qreal x = control.center().x();
        QVERIFY(near(pixelOf(image, *pill, QPointF(x, control.top())), palette.outlineStroke()));
        QVERIFY(near(pixelOf(image, *pill, QPointF(x, control.top() + 1)), palette.background()));
        QVERIFY(near(pixelOf(image, *pill, QPointF(x, control.top() - 1)), palette.background()));
    }

    // The ring colour follows the ground: the two kinds for ink share one colour and the other two
    // share another.
    void focusRingOnlyForKeyboardFocus_data()
    {
        QTest::addColumn<GlancePillButton::Kind>("kind");
        QTest::addColumn<QString>("ring");
        QTest::newRow("primary") << GlancePillButton::Kind::primary << "#FFC2185B";
        QTest::newRow("outline") << GlancePillButton::Kind::outline << "#FFC2185B";
        QTest::newRow("accentOnInk") << GlancePillButton::Kind::accentOnInk << "#FFF06A95";
        QTest::newRow("outlineOnInk") << GlancePillButton::Kind::outlineOnInk << "#FFF06A95";
    }
    void focusRingOnlyForKeyboardFocus()
    {
        QFETCH(GlancePillButton::Kind, kind);
        QFETCH(QString, ring);
        const GlancePalette palette{GlanceTheme::light};
        Surface surface(onInk(kind) ? palette.ink() : palette.background());
        // Created before the pill, so it precedes it in the default tab order and one Tab leads
        // from here to the pill. It also gives focus somewhere to go when the pill has to lose it.
        auto* before = surface.add(new QPushButton(QStringLiteral("before"), &surface));
        auto* pill = surface.add(new GlancePillButton(kind, palette, QStringLiteral("Open"), &surface));
        surface.show();
        // Widgets take keyboard focus only in an active window, so the focus checks below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&surface));
        QCOMPARE(describe(pill->ringColor()), ring);

        // Samples along the top, bottom and right edges, used by index below. For a QRectF,
        // bottom() and right() lie just past the body: a control with top 10 and height 28 covers
        // rows 10 to 37, and bottom() is 38. So bottom() matches top() - 1 in the gap, and
        // bottom() + 1 matches top() - 2 in the ring.
        const auto bandPixels = [&](const QImage& image) {
            const QRectF control = pill->controlRect();
            const qreal x = control.center().x();
            return QList<QColor>{pixelOf(image, *pill, QPointF(x, control.top() - 3)),
                                 pixelOf(image, *pill, QPointF(x, control.top() - 2)),
                                 pixelOf(image, *pill, QPointF(x, control.top() - 1)),
                                 pixelOf(image, *pill, QPointF(x, control.bottom())),
                                 pixelOf(image, *pill, QPointF(control.right(), control.center().y())),
                                 pixelOf(image, *pill, QPointF(x, control.bottom() + 1)),
                                 pixelOf(image, *pill, QPointF(control.right() + 2, control.center().y()))};
        };

        // A click gives focus but no ring.
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->controlRect().center().toPoint());
        // Focus is checked first, since a missing ring proves nothing about a pill that never got
        // focus.
        QVERIFY(pill->hasFocus());
        QVERIFY(!pill->showsFocusRing());
        const QImage clicked = render(surface);
        keep(clicked, QStringLiteral("pill-%1-light-clicked").arg(kindName(kind)));
        // These points lie outside the capsule, so a hover fill left by the mouse click doesn't
        // disturb them.
        for (const QColor& pixel : bandPixels(clicked))
            QVERIFY(near(pixel, surface.colour()));

        // Tab onto it: a 2 px ring, 1 to 3 px outside the capsule.
        before->setFocus(Qt::MouseFocusReason);
        // A real key press makes the focus arrive with the Tab reason. Calling setFocus on the
        // pill with the mouse reason would not exercise the keyboard case.
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(pill->hasFocus());
        QVERIFY(pill->showsFocusRing());
        const QImage focused = render(surface);
        keep(focused, QStringLiteral("pill-%1-light-focus").arg(kindName(kind)));
        const QList<QColor> band = bandPixels(focused);
        // Counting outward from the edge, top() - 1 covers the pixel from 0 to 1, top() - 2 from 1
        // to 2 and top() - 3 from 2 to 3. The first two entries are thus the ring's outer and
        // inner row, and the third is the gap.
        QVERIFY2(near(band[0], pill->ringColor()), qPrintable(describe(band[0])));
        QVERIFY2(near(band[1], pill->ringColor()), qPrintable(describe(band[1])));
        QVERIFY2(near(band[2], surface.colour()), qPrintable(describe(band[2])));
        QVERIFY2(near(band[3], surface.colour()), qPrintable(describe(band[3])));
        // On the capsule's round end the antialiased arc grazes the pixel next to the edge.
        QVERIFY2(near(band[4], surface.colour(), 16), qPrintable(describe(band[4])));
        QVERIFY2(near(band[5], pill->ringColor()), qPrintable(describe(band[5])));
        QVERIFY2(near(band[6], pill->ringColor(), 16), qPrintable(describe(band[6])));

        // Leaving by click takes the ring away; the ring never takes the click.
        QTest::mouseClick(before, Qt::LeftButton);
        QVERIFY(!pill->showsFocusRing());
        // Made only now, so the earlier click isn't counted. The click at x = 1 hits the widget
        // but in the margin kept for the ring, and must leave the count at 0; the one at the
        // centre raises it to 1.
        QSignalSpy clicks(pill, &QAbstractButton::clicked);
        QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(1, pill->height() / 2));
        QCOMPARE(clicks.size(), 0);
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->controlRect().center().toPoint());
        QCOMPARE(clicks.size(), 1);
    }

    // Hover alone leaves the opacity at 1 here, unlike the pill's 0.92, and shows only as an
    // underline. Pressing keeps the underline and dims to 0.7; disabling removes it even under the
    // pointer.
    void textButtonUnderlinesOnlyWhenEnabledAndHovered_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("rest") << int(rest) << false << 1.0;
        QTest::newRow("hover") << int(hover) << true << 1.0;
        QTest::newRow("pressed hover") << pressed + hover << true << 0.7;
        QTest::newRow("disabled hover") << disabled + hover << false << 0.45;
        QTest::newRow("disabled pressed") << disabled + pressed << false << 0.45;
    }
    // Renders two equal buttons side by side and hovers only the first. Whatever differs between
    // their pixels must then come from hover, so the underline can be detected without knowing
    // where it is drawn.
    void textButtonUnderlinesOnlyWhenEnabledAndHovered()
    {
        QFETCH(int, state);
        QFETCH(bool, underline);
        QFETCH(qreal, opacity);
        const GlancePalette palette{GlanceTheme::light};
        Surface surface(palette.background());
        auto* button = surface.add(new GlanceTextButton(QStringLiteral("Open inbox"), palette.accent(), palette,
                                                        glanceSansFont(12, QFont::Medium), &surface));
        auto* reference = surface.add(new GlanceTextButton(QStringLiteral("Open inbox"), palette.accent(), palette,
                                                           glanceSansFont(12, QFont::Medium), &surface));
        surface.adjustSize();
        putInState(*button, state);
        // Copied from the button instead of from the mask, and only after putInState, so that both
        // are dimmed alike even if disabling has changed the down flag.
        reference->setEnabled(button->isEnabled());
        reference->setDown(button->isDown());
        QCOMPARE(button->showsUnderline(), underline);
        QCOMPARE(button->bodyOpacity(), opacity);
        QCOMPARE(button->ringShape(), GlanceShape::roundedRect(6));
        // Padding 6 and 4 around the title.
        QCOMPARE(button->controlRect().height(), std::ceil(QFontMetricsF(button->font()).height()) + 8);

        const QImage image = render(surface);
        keep(image, QStringLiteral("text-light-%1").arg(stateName(state)));
        // The hovered button differs from its twin at rest only by the underline.
        int differing = 0;
        // The same local point is read from both buttons in one image. The comparison is exact,
        // with no tolerance, which relies on the twins sharing title, font and colour.
        const QRect area = button->rect();
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                differing += pixelOf(image, *button, QPointF(x, y)) != pixelOf(image, *reference, QPointF(x, y));
        QCOMPARE(differing > 0, underline);
    }

    // A disabled icon button drops its hover fill, whereas the pill keeps it. Hover by itself
    // doesn't change the opacity.
    void iconButtonStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("hoverFill");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("rest") << int(rest) << false << 1.0;
        QTest::newRow("hover") << int(hover) << true << 1.0;
        QTest::newRow("pressed") << int(pressed) << false << 0.75;
        QTest::newRow("pressed hover") << pressed + hover << true << 0.75;
        QTest::newRow("disabled hover") << disabled + hover << false << 0.45;
    }
    // The circle has a radius of 15. The fill is sampled 11 px below the centre, inside the circle
    // but clear of the symbol, which is looked for within 6 px. The corner sample is 14 px from
    // the centre both ways, about 19.8 px off, and so must show the surface.
    void iconButtonStates()
    {
        QFETCH(int, state);
        QFETCH(bool, hoverFill);
        QFETCH(qreal, opacity);
        const GlancePalette palette{GlanceTheme::light};
        Surface surface(palette.background());
        auto* button =
            surface.add(new GlanceIconButton(QStringLiteral("mic"), 13, 30, palette.primaryFill(), palette.hoverFill(),
                                             palette.onPrimaryFill(), palette, &surface));
        surface.adjustSize();
        putInState(*button, state);
        QCOMPARE(button->currentFill(), hoverFill ? palette.hoverFill() : palette.primaryFill());
        QCOMPARE(button->bodyOpacity(), opacity);
        QCOMPARE(button->controlRect().size(), QSizeF(30, 30));

        const QImage image = render(surface);
        keep(image, QStringLiteral("icon-light-%1").arg(stateName(state)));
        const QRectF control = button->controlRect();
        const QColor seen = pixelOf(image, *button, control.center() + QPointF(0, 11));
        QVERIFY2(near(seen, over(surface.colour(), button->currentFill(), opacity)), qPrintable(describe(seen)));
        // The symbol sits in the middle in the foreground colour (at rest).
        if (state == rest) {
            // Scans 13 by 13 points and stops at the first match, so the test doesn't depend on
            // the symbol's exact shape. The tolerance covers antialiased edges.
            bool found = false;
            for (int dx = -6; dx <= 6 && !found; ++dx)
                for (int dy = -6; dy <= 6 && !found; ++dy)
                    found =
                        near(pixelOf(image, *button, control.center() + QPointF(dx, dy)), palette.onPrimaryFill(), 16);
            QVERIFY(found);
        }
        // The corner of the widget is outside the circle.
        QVERIFY(near(pixelOf(image, *button, control.topLeft() + QPointF(1, 1)), surface.colour()));
    }

    // Focus has to arrive by Tab in an active window, as in the pill test, for the ring to show.
    // The button is transparent at rest, so the accent colour found above the circle can't come
    // from its fill.
    void iconButtonRingIsACircle()
    {
        const GlancePalette palette{GlanceTheme::dark};
        Surface surface(palette.background());
        auto* before = surface.add(new QPushButton(QStringLiteral("before"), &surface));
        auto* button =
            surface.add(new GlanceIconButton(QStringLiteral("gearshape"), 15, 30, Qt::transparent, palette.hoverFill(),
                                             palette.secondaryText(), palette, &surface));
        button->setSymbolWeight(QFont::Light);
        surface.show();
        QVERIFY(QTest::qWaitForWindowActive(&surface));
        before->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(button->showsFocusRing());
        const QImage image = render(surface);
        keep(image, QStringLiteral("icon-dark-focus"));
        const QRectF control = button->controlRect();
        // 2 px outside the circle on its top, and nothing in the widget's corner.
        QVERIFY(near(pixelOf(image, *button, QPointF(control.center().x(), control.top() - 2)), palette.accent()));
        QVERIFY(near(pixelOf(image, *button, QPointF(1, 1)), surface.colour()));
    }

    // Disabling leaves this button at full opacity, while the other button types here drop to
    // 0.45.
    void ringButtonOnlyDimsWhilePressed_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("rest") << int(rest) << 1.0;
        QTest::newRow("hover") << int(hover) << 1.0;
        QTest::newRow("pressed") << int(pressed) << 0.75;
        QTest::newRow("disabled") << int(disabled) << 1.0;
        QTest::newRow("disabled hover") << disabled + hover << 1.0;
    }
    void ringButtonOnlyDimsWhilePressed()
    {
        QFETCH(int, state);
        QFETCH(qreal, opacity);
        const GlancePalette palette{GlanceTheme::light};
        Surface surface(palette.background());
        auto* button = surface.add(new GlanceRingButton(GlanceShape::circle(), palette, QSizeF(18, 18), &surface));
        // The palette is captured by value, so the stored painter doesn't depend on a local
        // variable. The inset of 1 px leaves room for the pen: in an 18 px control the ellipse is
        // 16 px wide and reaches 17.5 px with half the 1.5 px stroke on either side.
        button->setLabelPainter([palette](QPainter& painter, const QRectF& control) {
            painter.setPen(QPen(palette.outlineStroke(), 1.5));
            painter.setBrush(palette.accent());
            painter.drawEllipse(control.adjusted(1, 1, -1, -1));
        });
        surface.adjustSize();
        putInState(*button, state);
        QCOMPARE(button->bodyOpacity(), opacity);
        const QImage image = render(surface);
        keep(image, QStringLiteral("ring-light-%1").arg(stateName(state)));
        // The centre is far from the stroke, so only the accent brush, blended at the body
        // opacity, is seen there.
        const QColor seen = pixelOf(image, *button, button->controlRect().center());
        QVERIFY2(near(seen, over(surface.colour(), palette.accent(), opacity)), qPrintable(describe(seen)));
    }

    // A size of 10 must give a letter spacing of 1.0. Absolute spacing is in pixels; with the
    // percentage type the same number would mean something else.
    void eyebrowTracksATenthOfItsSize()
    {
        const GlancePalette palette{GlanceTheme::night};
        Surface surface(palette.background());
        auto* eyebrow = surface.add(
            new GlanceEyebrow(QStringLiteral("AGENT \u00B7 WAITING FOR YOU"), palette.secondaryText(), 10, &surface));
        surface.adjustSize();
        QCOMPARE(eyebrow->font().letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(eyebrow->font().letterSpacing(), 1.0);
        // QFontInfo names the font actually in use, so a silent fallback is caught. The font's own
        // family() would only repeat what was asked for.
        QCOMPARE(QFontInfo(eyebrow->font()).family(), QStringLiteral("Geist Mono"));
        QCOMPARE(eyebrow->text(), QStringLiteral("AGENT \u00B7 WAITING FOR YOU")); // case as given
        // Tracking widens the caption by one pixel per letter.
        const QFont untracked = glanceMonoFont(10);
        // Measured without tracking, then one pixel is added for each of the 23 characters, spaces
        // and the dot included. The last one counts too, as Qt adds the spacing after each
        // character.
        const qreal plain = QFontMetricsF(untracked).horizontalAdvance(eyebrow->text());
        QCOMPARE(eyebrow->sizeHint().width(), int(std::ceil(plain + eyebrow->text().size())));
        keep(render(surface), QStringLiteral("eyebrow-night"));
    }
};

// The tests build widgets and move focus, so they need the QApplication that this macro creates; a
// guiless main would not do.
QTEST_MAIN(TestStyleButtons)
#include "tst_style_buttons.moc"
