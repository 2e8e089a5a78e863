/*
 * Gathers all bytes first and reads them as UTF-8 once at the end, because one character may span
 * several escapes: "%C3%A9" is a single letter.
 */
#include "Brindlewick/shell/signin/PercentDecoding.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<QString> percentDecoded(QStringView encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != u'%')
            continue;
        bytes += encoded.sliced(runStart, i - runStart).toUtf8();
        // Both digits must exist: in "%4" the size is 2 and i + 2 reaches it.
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        // Skips the two digits; the loop's own step then moves past the last one.
        i += 2;
        runStart = i + 1;
    }
    bytes += encoded.sliced(runStart).toUtf8();
    // Stateless makes a sequence cut short at the end an error, instead of holding it for more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}
