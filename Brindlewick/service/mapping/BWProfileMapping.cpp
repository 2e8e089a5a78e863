/*
 * Derives a first name from two optional profile names: the candidates are tried in order, and the
 * first usable one supplies its leading word.
 */
#include "Brindlewick/service/mapping/BWProfileMapping.h"

#include "Brindlewick/service/mapping/BWMappingText.h"

#include <algorithm>

std::optional<QString> profileFirstName(const std::optional<QString>& fullName,
                                        const std::optional<QString>& displayName)
{
    for (const std::optional<QString>* candidate : {&fullName, &displayName}) {
        if (!*candidate)
            continue;
        // Trimming before the checks lets a name made only of white space fall through to the next
        // candidate.
        const QString name = BWMappingText::trimWhitespace(**candidate);
        if (name.isEmpty() || name.contains(QLatin1Char('@')))
            continue;
        // Trimmed, so the first word starts at once and is never empty.
        const auto end = std::find_if(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); });
        return name.left(end - name.cbegin());
    }
    return std::nullopt;
}
