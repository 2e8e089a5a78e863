/*
 * Turns the keys of a JSON reply into field names and looks them up in a record's name list. A
 * plain ASCII key is converted byte by byte in convertAscii, while one with escapes or non-ASCII
 * characters goes through convertFromSnakeCase as a QString. Both paths must keep the same rule,
 * or a key could match a different field depending on how it is spelled. Either way the lookup
 * ends in an exact comparison, and on -1 decodeRecord skips the member.
 */
#include "Brindlewick/service/api/BWSnakeCase.h"

#include "Brindlewick/store/BWJsonDocument.h"

#include <string>

namespace BWAPI {

QString convertFromSnakeCase(QStringView key)
{
    const qsizetype size = key.size();
    qsizetype first = 0;
    while (first < size && key[first] == u'_')
        ++first;
    // A key that is empty or all underscores has no word to convert. Returning here also
    // guarantees that the backward scan below meets a character that stops it.
    if (first == size)
        return key.toString();
    qsizetype last = size - 1;
    while (key[last] == u'_')
        --last;
    const QStringView middle = key.sliced(first, last - first + 1);
    if (!middle.contains(u'_'))
        return key.toString();

    QString converted = key.first(first).toString();
    bool firstWord = true;
    for (const QStringView word : middle.tokenize(u'_', Qt::SkipEmptyParts)) {
        if (firstWord) {
            converted += word.toString().toLower();
            firstWord = false;
            continue;
        }
        // A character outside the basic plane takes two code units; splitting the pair would leave
        // two halves that have no upper case.
        const qsizetype initial = (word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate()) ? 2 : 1;
        converted += word.first(initial).toString().toUpper();
        converted += word.sliced(initial).toString().toLower();
    }
    converted += key.sliced(last + 1);
    return converted;
}

namespace Decoding {

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

int findName(std::string_view converted, const std::string_view* names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (names[i] == converted)
            return i;
    }
    return -1;
}

// The same conversion as convertFromSnakeCase, for an ASCII key that has
// underscores between other characters; out must hold key.size() bytes.
std::size_t convertAscii(std::string_view key, std::size_t first, std::size_t last, char* out)
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < first; ++i)
        out[length++] = '_';
    bool firstWord = true;
    bool wordStart = true;
    for (std::size_t i = first; i <= last; ++i) {
        const char c = key[i];
        if (c == '_') {
            // Only the underscore that ends a word counts, so a run acts as one: in "due__date"
            // the second underscore changes nothing and the next 'd' becomes 'D'.
            if (!wordStart)
                firstWord = false;
            wordStart = true;
            continue;
        }
        out[length++] = (wordStart && !firstWord) ? asciiUpper(c) : asciiLower(c);
        wordStart = false;
    }
    for (std::size_t i = last + 1; i < key.size(); ++i)
        out[length++] = '_';
    return length;
}

} // namespace

int matchFieldName(const BWJson::Value& key, const std::string_view* names, int count)
{
    if (key.hasEscapes() || key.hasNonAscii()) {
        // Rare: Unicode case mapping, so that such a key follows the same rule.
        const QString converted = convertFromSnakeCase(key.toString());
        for (int i = 0; i < count; ++i) {
            if (QLatin1StringView(names[i].data(), qsizetype(names[i].size())) == converted)
                return i;
        }
        return -1;
    }

    const std::string_view raw = key.rawString();
    const std::size_t first = raw.find_first_not_of('_');
    if (first == std::string_view::npos)
        return findName(raw, names, count);
    const std::size_t last = raw.find_last_not_of('_');
    if (raw.substr(first, last - first + 1).find('_') == std::string_view::npos)
        return findName(raw, names, count); // used unchanged

    // The conversion writes at most one byte for each byte read ("_due_date", 9 bytes, gives
    // "_dueDate", 8), so a buffer of the key's size is enough.
    char buffer[64];
    if (raw.size() <= sizeof buffer)
        return findName(std::string_view(buffer, convertAscii(raw, first, last, buffer)), names, count);
    std::string longKey(raw.size(), '\0');
    longKey.resize(convertAscii(raw, first, last, longKey.data()));
    return findName(longKey, names, count);
}

} // namespace Decoding
} // namespace BWAPI
