/*
 * Trims texts and reads plain numbers for the mappings, without state and without regard to the
 * locale.
 */
#include "Brindlewick/service/mapping/BWMappingText.h"

#include <limits>

namespace BWMappingText {

namespace {
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

QString trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    // Stopping at `begin` makes a text of nothing but spaces come out empty.
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString trimWhitespace(const QString& text)
{
    return text.trimmed();
}

std::optional<int> readDecimal(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Testing after each digit keeps `value` far below the limit of qint64 however long the
        // text is. "2147483647" is read, "2147483648" gives nothing.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace BWMappingText
