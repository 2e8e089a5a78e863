/*
 * Resolves the widgets' colours and typefaces. registerFonts loads font files into the
 * process-wide Qt font database, and font later asks that same database for a family, so
 * registration has to come first for fonts the system doesn't have. Until then font still returns
 * a usable font, built on the system's default family.
 */
#include "BrindlewickWidgets/WidgetPalette.h"

#include <QDir>
#include <QFontDatabase>

namespace widgets {

QColor WidgetPalette::color(quint32 light, quint32 dark, bool isDark)
{
    const quint32 value = isDark ? dark : light;
    // Each channel is one byte, scaled to 0–1: 0xC2185B gives red 194/255, green 24/255 and blue
    // 91/255.
    return QColor::fromRgbF(float((value >> 16) & 0xFF) / 255.0f, float((value >> 8) & 0xFF) / 255.0f,
                            float(value & 0xFF) / 255.0f, 1.0f);
}

QStringList WidgetPalette::registerFonts(const QString& folder)
{
    QStringList families;
    const QDir dir(folder);
    // entryList returns bare file names, so each is joined to the folder again before loading.
    const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        // A file Qt can't load gets the id -1 and adds no family.
        if (id >= 0)
            families += QFontDatabase::applicationFontFamilies(id);
    }
    return families;
}

QString WidgetPalette::postScriptName(WidgetFace face)
{
    switch (face) {
    case WidgetFace::geistRegular:
        return QStringLiteral("Geist-Regular");
    case WidgetFace::geistMedium:
        return QStringLiteral("Geist-Medium");
    case WidgetFace::geistSemiBold:
        return QStringLiteral("Geist-SemiBold");
    case WidgetFace::geistMonoRegular:
        return QStringLiteral("GeistMono-Regular");
    case WidgetFace::newsreaderMedium:
        return QStringLiteral("Newsreader-Medium");
    case WidgetFace::newsreaderMediumItalic:
        return QStringLiteral("Newsreader-MediumItalic");
    case WidgetFace::newsreaderItalic:
        return QStringLiteral("Newsreader-Italic");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QFont WidgetPalette::font(WidgetFace face, double pixelSize)
{
    // Qt matches by family, weight and style, not by PostScript name: each
    // face maps to the triple its name table declares.
    struct Match {
        const char* family;
        QFont::Weight weight;
        bool italic;
    };
    // The starting value is the regular face, so geistRegular needs no assignment below.
    Match match{"Geist", QFont::Normal, false};
    switch (face) {
    case WidgetFace::geistRegular:
        break;
    case WidgetFace::geistMedium:
        match = {"Geist", QFont::Medium, false};
        break;
    case WidgetFace::geistSemiBold:
        match = {"Geist", QFont::DemiBold, false};
        break;
    case WidgetFace::geistMonoRegular:
        match = {"Geist Mono", QFont::Normal, false};
        break;
    case WidgetFace::newsreaderMedium:
        match = {"Newsreader", QFont::Medium, false};
        break;
    case WidgetFace::newsreaderMediumItalic:
        match = {"Newsreader", QFont::Medium, true};
        break;
    case WidgetFace::newsreaderItalic:
        match = {"Newsreader", QFont::Normal, true};
        break;
    }
    const QString family = QString::fromLatin1(match.family);
    // Weight and italic are set after this choice, so the fallback family keeps the face's
    // emphasis.
    QFont font = QFontDatabase::hasFamily(family) ? QFont(family)
                                                  : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(match.weight);
    font.setItalic(match.italic);
    // Qt takes whole pixel sizes above zero: 18.5 becomes 19, and 0.3 rounds to 0 and is raised to
    // 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

} // namespace widgets
