/*
 * Turns a service text into one trimmed line of bounded length. Each step of cleanText works on
 * the result of the one before, and the order matters: decoding "&nbsp;" first ends a link there
 * instead of letting it swallow the next word, and collapsing white space after the links are gone
 * closes the gaps they leave. Length is measured last, in graphemes.
 */
#include "Brindlewick/service/mapping/BWCleanText.h"

#include "Brindlewick/service/mapping/BWMappingText.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// "&amp;" goes last, so that a doubly escaped "&amp;lt;" is decoded once,
// to "&lt;", as it was meant to be shown.
const QList<QPair<QString, QString>>& htmlEntityTable()
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("&nbsp;"), QStringLiteral(" ")}, {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&#39;"), QStringLiteral("'")},  {QStringLiteral("&apos;"), QStringLiteral("'")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},   {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&amp;"), QStringLiteral("&")},
    };
    return table;
}

const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral("https?://\\S+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& whiteSpaceRun()
{
    // The Unicode option makes the pattern match spaces beyond ASCII too, such as U+00A0.
    // cleanText relies on this when it looks for word ends by comparing with a plain space.
    static const QRegularExpression pattern(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Positions (in UTF-16 units) where the user-perceived characters of the
// text begin, followed by the text's length.
QList<qsizetype> characterBoundaries(const QString& text)
{
    // Character i runs from entry i to entry i + 1, so the list is one longer than the number of
    // characters. An empty text gives just 0, that is, no characters.
    QList<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        boundaries.append(finder.position());
    if (boundaries.last() != text.size())
        boundaries.append(text.size());
    return boundaries;
}

} // namespace

QString cleanText(const std::optional<QString>& text, int limit)
{
    if (!text || text->isEmpty())
        return QString();

    QString cleaned = *text;
    for (const auto& [entity, replacement] : htmlEntityTable())
        cleaned.replace(entity, replacement);
    cleaned.remove(linkPattern());
    cleaned.replace(whiteSpaceRun(), QStringLiteral(" "));
    cleaned = BWMappingText::trimSpacesAndTabs(cleaned);

    const QList<qsizetype> boundaries = characterBoundaries(cleaned);
    const qsizetype characters = boundaries.size() - 1;
    if (limit < 0)
        limit = 0;
    if (characters <= limit)
        return cleaned;

    const auto character = [&](qsizetype index) {
        return QStringView(cleaned).mid(boundaries[index], boundaries[index + 1] - boundaries[index]);
    };
    const QStringView space(u" ");

    qsizetype cut = limit;
    // There is a character at `limit`, since the text is longer than that. When it is a space, the
    // cut already falls at the end of a word.
    if (character(limit) != space) {
        for (qsizetype index = limit - 1; index >= 0; --index) {
            if (character(index) == space) {
                // With limit 12, "Review the budget" has its last space at 10, beyond 6, and gives
                // "Review the…". With limit 10, "Hi everybody now" has it at 2, so the word is
                // cut: "Hi everybo…".
                if (index > limit / 2)
                    cut = index;
                break;
            }
        }
    }
    // The ellipsis is added on top, so a cut text can be limit + 1 characters long.
    return BWMappingText::trimSpacesAndTabs(QStringView(cleaned).left(boundaries[cut])) + QChar(0x2026);
}
