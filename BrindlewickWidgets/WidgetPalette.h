#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

namespace widgets {

// The faces the widget views ask for, by their PostScript names.
enum class WidgetFace {
    geistRegular, // "Geist-Regular"
    geistMedium, // "Geist-Medium"
    geistSemiBold, // "Geist-SemiBold"
    geistMonoRegular, // "GeistMono-Regular"
    newsreaderMedium, // "Newsreader-Medium"
    newsreaderMediumItalic, // "Newsreader-MediumItalic"
    newsreaderItalic, // "Newsreader-Italic"
};

// The widgets' colours for one appearance, their paddings and typefaces.
class WidgetPalette {
public:
    explicit WidgetPalette(bool isDark)
        : m_isDark(isDark)
    {
    }
    bool isDark() const { return m_isDark; }
    bool operator==(const WidgetPalette&) const = default;

    // The opaque sRGB colour of `dark` or `light` (0xRRGGBB).
    static QColor color(quint32 light, quint32 dark, bool isDark);

    QColor primaryText() const { return color(0x15171C, 0xF3EEE5, m_isDark); }
    QColor secondaryText() const { return color(0x5E5A52, 0xA8A296, m_isDark); }
    QColor tertiaryText() const { return color(0x6F6A60, 0x8F897E, m_isDark); }
    QColor accent() const { return color(0xC2185B, 0xF06A95, m_isDark); }
    QColor hairline() const { return color(0xE2DBCC, 0x2A2E36, m_isDark); }
    QColor outlineStroke() const { return color(0x857E71, 0x6A6E78, m_isDark); }
    QColor chipFill() const { return color(0xECE6D9, 0x23272F, m_isDark); }
    QColor background() const { return color(0xFBF9F4, 0x1B1E24, m_isDark); }
    QColor onPrimaryFill() const { return color(0xF5F1E8, 0x15171C, m_isDark); }
    QColor inkBackground() const { return color(0x15171C, 0x2A2E36, m_isDark); }
    QColor inkRaised() const { return color(0x2A2E36, 0x1B1E24, m_isDark); }

    static constexpr double smallPadding = 15.0;
    static constexpr double largePadding = 18.5;

    // Registers every "*.ttf" at the top level of `folder` for this process,
    // in name order; a file that fails is skipped. Returns the families added.
    static QStringList registerFonts(const QString& folder);

    // `face` at `pixelSize` logical pixels. When the face is not registered
    // the font resolves to the system's default family at the same size.
    static QFont font(WidgetFace face, double pixelSize);
    static QString postScriptName(WidgetFace face);

private:
    bool m_isDark;
};

} // namespace widgets
