/*
 * Builds palettes for standard widgets and puts one on the running application. install() chooses
 * between light(), taken from Fusion's standard palette, and dark(), built here colour by colour;
 * fromGlance() only returns a palette, for the caller to set where it wants it. Nothing records
 * the choice: isInstalledDark() works it out from the palette in force.
 */
#include "Brindlewick/style/theme/ApplicationPalette.h"

#include "Brindlewick/style/palette/GlancePalette.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace ApplicationPalette {

namespace {

constexpr auto fusion = "Fusion";

QStyle* fusionStyle()
{
    // Created on first use and kept for the whole process. It serves only as a source of the
    // standard palette; install() has the application make its own instance, because QApplication
    // takes ownership of the style it is given.
    static QStyle* const style = QStyleFactory::create(QString::fromLatin1(fusion));
    return style;
}

} // namespace

QPalette light()
{
    return fusionStyle()->standardPalette();
}

QPalette dark()
{
    // Fusion's own dark scheme, as Qt builds it for desktops that ask for dark.
    const QColor window(0x32, 0x32, 0x32);
    const QColor base(0x24, 0x24, 0x24);
    const QColor text(0xf0, 0xf0, 0xf0);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor highlight(0x2a, 0x82, 0xda);

    // This constructor derives a full set of roles from one colour, so a role not set below still
    // has a value that suits the window.
    QPalette palette(window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    // The bevel shades keep their order around the button's grey of 50: Light 75, Midlight 62, Mid
    // 33, Dark 25.
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(150));
    palette.setColor(QPalette::Dark, window.darker(200));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Link, highlight.lighter(130));
    palette.setColor(QPalette::LinkVisited, highlight.lighter(110));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes all the groups, so the Disabled overrides must follow the
    // general colours or they would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    // A disabled field takes the window's colour and so no longer stands out as a place to type.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, disabledText);
    return palette;
}

QPalette fromGlance(const GlancePalette& glance)
{
    // Light, dark and the bevels Fusion draws come from the button and
    // window colours; the roles below are the glance's own.
    QPalette palette(glance.card(), glance.background());
    const QColor text = glance.primaryText();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Base, glance.hoverFill());
    palette.setColor(QPalette::AlternateBase, glance.card());
    palette.setColor(QPalette::ToolTipBase, glance.card());
    palette.setColor(QPalette::Mid, glance.hairline());
    palette.setColor(QPalette::PlaceholderText, glance.secondaryText());
    palette.setColor(QPalette::Highlight, glance.accent());
    // Accent is the selection fill, so its text must be the colour meant for marks on accent:
    // white in light, near black in the dark looks.
    palette.setColor(QPalette::HighlightedText, glance.onAccent());
    palette.setColor(QPalette::Link, glance.accent());
    palette.setColor(QPalette::LinkVisited, glance.accent());
    // Comes after the loop that sets the same roles for all groups, which would otherwise undo it.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, glance.outlineStroke());
    return palette;
}

void install(bool isDark)
{
    if (!QGuiApplication::instance())
        return;
    // Style and widget palette belong to QApplication; a process with a plain QGuiApplication has
    // no widgets and gets the palette alone.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Setting a style makes Qt polish every widget again, so it is skipped when Fusion is
        // already in use. Case is ignored because Qt may report the name in lower case.
        if (QApplication::style()->name().compare(QLatin1String(fusion), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QString::fromLatin1(fusion));
        QApplication::setPalette(isDark ? dark() : light());
    } else {
        QGuiApplication::setPalette(isDark ? dark() : light());
    }
}

bool isInstalledDark()
{
    if (!QGuiApplication::instance())
        return false;
    // Splits at the middle of the 0 to 255 range: the window grey of dark(), 0x32, has lightness
    // 50 and counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace ApplicationPalette
