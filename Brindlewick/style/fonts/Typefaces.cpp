/*
 * Registers the bundled font files with Qt and answers requests for a face by name. The table in
 * all() drives both: registration derives resource paths from its names, and font() turns a name
 * into family, weight and style, then checks what Qt would really draw. Requests made before
 * registerBundled() or after unregisterBundled() yield nothing unless the system itself has the
 * face installed.
 */
#include "Brindlewick/style/fonts/Typefaces.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace Typefaces {

namespace {

// The ids Qt handed out, kept for removal; an empty list also means that nothing is registered.
QList<int>& registeredIds()
{
    static QList<int> ids;
    return ids;
}

QString resourcePath(const Face& face)
{
    return QStringLiteral(":/brindlewick/fonts/%1.ttf").arg(face.postScriptName);
}

QFont request(const Face& face, int pixelSize)
{
    QFont font(face.family);
    font.setWeight(face.weight);
    font.setStyle(face.style);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

const QList<Face>& all()
{
    static const QList<Face> faces{
        {QStringLiteral("Geist-Regular"), QStringLiteral("Geist"), QFont::Normal, QFont::StyleNormal},
        {QStringLiteral("Geist-Medium"), QStringLiteral("Geist"), QFont::Medium, QFont::StyleNormal},
        {QStringLiteral("Geist-SemiBold"), QStringLiteral("Geist"), QFont::DemiBold, QFont::StyleNormal},
        {QStringLiteral("GeistMono-Regular"), QStringLiteral("Geist Mono"), QFont::Normal, QFont::StyleNormal},
        {QStringLiteral("Newsreader-Medium"), QStringLiteral("Newsreader"), QFont::Medium, QFont::StyleNormal},
    };
    return faces;
}

std::optional<Face> byPostScriptName(const QString& postScriptName)
{
    for (const Face& face : all()) {
        if (face.postScriptName == postScriptName)
            return face;
    }
    return std::nullopt;
}

bool registerBundled()
{
    QList<int>& ids = registeredIds();
    // After a partial load, say four of five, later calls return false without trying again; if
    // none loaded, the list is still empty and the next call retries.
    if (!ids.isEmpty())
        return ids.size() == all().size();
    for (const Face& face : all()) {
        const int id = QFontDatabase::addApplicationFont(resourcePath(face));
        if (id >= 0)
            ids.append(id);
    }
    return ids.size() == all().size();
}

void unregisterBundled()
{
    for (const int id : std::as_const(registeredIds()))
        QFontDatabase::removeApplicationFont(id);
    // Emptied so that registerBundled() can load the faces anew.
    registeredIds().clear();
}

bool drawsWith(const QFont& font, const Face& face)
{
    // QFont holds what was asked for, QFontInfo what Qt matched, so a silent substitution shows up
    // here as a different family, weight or style.
    const QFontInfo info(font);
    return info.family() == face.family && info.weight() == face.weight && info.style() == face.style;
}

std::optional<QFont> font(const QString& postScriptName, int pixelSize)
{
    const std::optional<Face> face = byPostScriptName(postScriptName);
    // Qt's font matching needs a running QGuiApplication, so without one the answer is nothing.
    if (!face || !QGuiApplication::instance())
        return std::nullopt;
    QFont font = request(*face, pixelSize);
    if (!drawsWith(font, *face))
        return std::nullopt;
    return font;
}

} // namespace Typefaces
