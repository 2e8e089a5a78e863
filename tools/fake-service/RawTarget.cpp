/*
 * Splits a raw request target into path segments and query items, and decodes each piece only
 * after the split, so an encoded separator stays part of its text. percentDecode is the last step
 * for both.
 */
#include "tools/fake-service/RawTarget.h"

namespace bwfake {

QString percentDecode(const QByteArray& component, bool plusIsSpace)
{
    QByteArray bytes = component;
    // The plus signs go first: after decoding, one sent as %2B would look like one that means a
    // space.
    if (plusIsSpace)
        bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

RawTarget RawTarget::parse(const QByteArray& target)
{
    RawTarget result;
    // A fragment never belongs to a request target; cut it like a client would.
    const qsizetype hash = target.indexOf('#');
    const QByteArray withoutFragment = hash < 0 ? target : target.left(hash);
    const qsizetype question = withoutFragment.indexOf('?');
    result.rawPath = question < 0 ? withoutFragment : withoutFragment.left(question);

    // Empty pieces are dropped, so "/a//b/" gives "a" and "b".
    for (const QByteArray& segment : result.rawPath.split('/')) {
        if (!segment.isEmpty())
            result.segments.append(percentDecode(segment));
    }

    if (question >= 0) {
        for (const QByteArray& item : withoutFragment.mid(question + 1).split('&')) {
            if (item.isEmpty())
                continue;
            // Only the first "=" splits: "a=b=c" is "a" and "b=c".
            const qsizetype equals = item.indexOf('=');
            const QByteArray name = equals < 0 ? item : item.left(equals);
            const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
            result.query.append({percentDecode(name, true), percentDecode(value, true)});
        }
    }
    return result;
}

} // namespace bwfake
