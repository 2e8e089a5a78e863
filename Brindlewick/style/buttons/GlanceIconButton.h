#pragma once

#include "Brindlewick/style/buttons/GlanceRingedButton.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <QFont>

// A round button around a symbol (see GlanceIcons): a circle of `diameter`
// px filled with `fill`, or `hoverFill` while hovered and enabled, the
// symbol centred in `foreground`. Opacity: 0.45 when disabled, else 0.75
// while pressed, else 1. Its ring is a circle in the palette's accent.
//
//     auto* settings = new GlanceIconButton(QStringLiteral("gearshape"), 15, 30, Qt::transparent,
//                                           palette.hoverFill(), palette.secondaryText(), palette, this);
//     settings->setSymbolWeight(QFont::Light);
class GlanceIconButton : public GlanceRingedButton {
    Q_OBJECT
public:
    struct Colours {
        QColor fill;
        QColor hoverFill;
        QColor foreground;
    };

    GlanceIconButton(const QString& symbol, int symbolSize, qreal diameter, const QColor& fill, const QColor& hoverFill,
                     const QColor& foreground, const GlancePalette& palette, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setSymbolWeight(QFont::Weight weight);
    void setColours(const Colours& colours);
    void setGlancePalette(const GlancePalette& palette);

    // What the circle is filled with now, and the body's opacity.
    QColor currentFill() const;
    qreal bodyOpacity() const;

    GlanceShape ringShape() const override { return GlanceShape::circle(); }
    QColor ringColor() const override { return m_palette.accent(); }

protected:
    QSizeF controlSize() const override { return QSizeF(m_diameter, m_diameter); }
    void paintControl(QPainter& painter, const QRectF& control) override;

private:
    QString m_symbol;
    int m_symbolSize;
    QFont::Weight m_symbolWeight = QFont::Normal;
    qreal m_diameter;
    Colours m_colours;
    GlancePalette m_palette;
};
