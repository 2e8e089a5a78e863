#pragma once

#include "Brindlewick/style/buttons/GlancePillButton.h"

// Every pill of the glance (join, prep notes, approve, undo, sign in): one
// shape, one height, and a focus ring in the accent that suits its surface
// (accent on ink for the pills on the meeting card).
GlancePillButton* glancePill(GlancePillButton::Kind kind, const GlancePalette& palette, const QString& title,
                             QWidget* parent = nullptr);

inline constexpr qreal glancePillHeight = 28;
