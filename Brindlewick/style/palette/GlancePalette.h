#pragma once

#include "Brindlewick/style/palette/GlanceTheme.h"

#include <QColor>

// The colour roles of the native views (capture panel, glance) for one look.
// A view keeps a palette (or the theme and builds one) and asks it for each
// colour by role while it paints; nothing is cached, so a palette is cheap
// to copy and always answers for its own theme.
//
//     const GlancePalette palette{m_theme};
//     painter.fillRect(rect(), palette.background());
//     painter.setPen(palette.secondaryText());
struct GlancePalette {
    GlanceTheme theme = GlanceTheme::light;

    // The colour of the value that belongs to the palette's theme; the
    // values are 0xRRGGBB for light, dark, charcoal and night.
    QColor pick(quint32 light, quint32 dark, quint32 charcoal, quint32 night) const;

    // Roles that follow the look (see the class comment of each use).
    QColor background() const; // capture view and glance background
    QColor card() const; // raised surfaces: cards, attachment chips
    QColor hoverFill() const; // under the pointer; text fields; a send button that cannot send
    QColor hairline() const; // hairlines, card and chip borders, progress tracks
    QColor primaryText() const; // primary text
    QColor secondaryText() const; // secondary text, icons, hints
    QColor outlineStroke() const; // border of outline pills and empty check circles
    QColor accent() const; // accent marks and focus rings
    QColor primaryFill() const; // fill of primary pills and send buttons
    QColor onPrimaryFill() const; // text and icons on primaryFill

    // Roles with a rule of their own. "Ink" is the dark surface of the
    // glance's meeting card: nearly black in the light look, the card colour
    // in the dark looks. Ask for the ink roles on ink, the plain roles elsewhere.
    QColor danger() const; // error text
    QColor onAccent() const; // marks drawn on an accent fill
    QColor ink() const; // the ink surface
    QColor onInk() const; // primary text on ink
    QColor onInkSecondary() const; // secondary text on ink
    QColor accentOnInk() const; // accent on ink, fill of accent-on-ink pills
    QColor hairlineOnInk() const; // hairlines and outline-pill borders on ink (translucent)

    bool operator==(const GlancePalette&) const = default;
};
