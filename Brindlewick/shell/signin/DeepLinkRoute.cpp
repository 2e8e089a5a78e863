/*
 * Turns a link's raw text into a route: what to show and, where it applies, an in-app path, a
 * capture mode or a provider. parse works in stages: components cuts the text at its delimiters,
 * segments checks and filters the pieces, and the first kept segment, lower-cased, picks the
 * route. The query is decoded only to look for an item; paths handed on keep the link's own
 * escapes, so nothing is decoded twice. A failure in either early stage means no route.
 */
#include "Brindlewick/shell/signin/DeepLinkRoute.h"

#include "Brindlewick/shell/signin/OAuthRouting.h"
#include "Brindlewick/shell/signin/PercentDecoding.h"

namespace {

const QString kScheme = QStringLiteral("brindlewick");

// Controls, and the format characters that hide text or turn it around
// (U+200B, U+202E …).
bool isControlOrFormat(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

bool isUnsafeInSegment(QChar c)
{
    return c.isSpace() || isControlOrFormat(c) || c == u'/' || c == u'\\';
}

bool isDotSegment(QStringView piece)
{
    return piece == u"." || piece == u"..";
}

std::optional<QList<OAuthRouting::QueryItem>> queryItems(const DeepLinkRoute::Components& parts)
{
    // No "?" counts as an empty list, while a query that fails to decode gives none.
    if (!parts.query)
        return QList<OAuthRouting::QueryItem>{};
    return OAuthRouting::parseQuery(*parts.query);
}

// The first item named "mode" decides: "?mode=Voice" gives "voice", but "?mode=x&mode=note" gives
// none, as the search stops at the first.
std::optional<QString> captureMode(const DeepLinkRoute::Components& parts)
{
    const auto items = queryItems(parts);
    if (!items)
        return std::nullopt;
    for (const auto& item : *items) {
        if (item.name != QLatin1String("mode"))
            continue;
        const QString mode = item.value.value_or(QString()).toLower();
        for (const char* known : {"voice", "note", "link", "file"}) {
            if (mode == QLatin1String(known))
                return mode;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<DeepLinkRoute::Components> DeepLinkRoute::components(const QString& link)
{
    // This sees the raw text only. An escaped space such as "%20" passes here and is judged in
    // segments, after decoding.
    for (const QChar c : link) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.isSpace() || isControlOrFormat(c))
            return std::nullopt;
    }
    const qsizetype colon = link.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    Components parts;
    parts.scheme = link.first(colon);
    QStringView rest = QStringView(link).sliced(colon + 1);
    // The fragment goes first, so that a "?" behind the "#" stays in it: "a:b#c?d" has the
    // fragment "c?d" and no query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        parts.fragment = rest.sliced(hash + 1).toString();
        rest = rest.first(hash);
    }
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        parts.query = rest.sliced(question + 1).toString();
        rest = rest.first(question);
    }
    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        const qsizetype slash = rest.indexOf(u'/');
        parts.host = (slash < 0 ? rest : rest.first(slash)).toString();
        rest = slash < 0 ? QStringView() : rest.sliced(slash);
    }
    parts.path = rest.toString();
    return parts;
}

std::optional<QStringList> DeepLinkRoute::segments(const Components& parts)
{
    QStringList pieces;
    if (!parts.host.isEmpty())
        pieces.append(parts.host);
    pieces += parts.path.split(u'/', Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString& piece : std::as_const(pieces)) {
        if (isDotSegment(piece))
            continue;
        const auto decoded = percentDecoded(piece);
        if (!decoded)
            return std::nullopt;
        // "%2E%2E" decodes to "..", and is dropped like the plain form.
        if (isDotSegment(*decoded))
            continue;
        // "a%2Fb" would be one segment here but two once decoded, so the whole link is refused,
        // not just the piece.
        if (std::any_of(decoded->begin(), decoded->end(), isUnsafeInSegment))
            return std::nullopt;
        kept.append(piece);
    }
    return kept;
}

QString DeepLinkRoute::querySuffix(const Components& parts)
{
    QString suffix;
    if (parts.query && !parts.query->isEmpty())
        suffix += QLatin1Char('?') + *parts.query;
    if (parts.fragment && !parts.fragment->isEmpty())
        suffix += QLatin1Char('#') + *parts.fragment;
    return suffix;
}

bool DeepLinkRoute::hasQueryItem(const Components& parts, const QString& name)
{
    const auto items = queryItems(parts);
    return items && std::any_of(items->begin(), items->end(), [&](const auto& item) { return item.name == name; });
}

std::optional<DeepLinkRoute> DeepLinkRoute::parse(const QString& link)
{
    const auto parts = components(link);
    if (!parts || parts->scheme.toLower() != kScheme)
        return std::nullopt;
    const auto kept = segments(*parts);
    if (!kept)
        return std::nullopt;
    const QString suffix = querySuffix(*parts);
    const auto main = [](std::optional<QString> path) { return DeepLinkRoute{Kind::Main, std::move(path), {}, {}}; };
    const auto callback = [](QString path, std::optional<QString> provider) {
        return DeepLinkRoute{Kind::AuthCallback, std::move(path), {}, std::move(provider)};
    };

    if (kept->isEmpty())
        return main(suffix.isEmpty() ? std::nullopt : std::optional(QLatin1Char('/') + suffix));

    const QString head = kept->first().toLower();
    const QStringList rest = kept->mid(1);
    // Only the bare word counts: "open/x" falls through to the end and becomes the path "/open/x".
    if ((head == QLatin1String("open") || head == QLatin1String("main")) && rest.isEmpty())
        return main(std::nullopt);
    // An unknown or absent mode still opens the capture panel, just without a mode.
    if (head == QLatin1String("capture"))
        return DeepLinkRoute{Kind::Capture, {}, captureMode(*parts), {}};
    if (head == QLatin1String("nav"))
        return main(QLatin1Char('/') + rest.join(u'/') + suffix);
    if (head == QLatin1String("auth")) {
        if (rest.isEmpty())
            return main(std::nullopt);
        // "auth/callback?code=7" lands on "/?code=7" with no provider; "auth/Slack" lands on
        // "/settings/integrations/slack" with provider "slack".
        if (rest.size() == 1 && rest.first().toLower() == QLatin1String("callback"))
            return callback(QLatin1Char('/') + suffix, std::nullopt);
        const QString provider = rest.first().toLower();
        return callback(QStringLiteral("/settings/integrations/") + provider + suffix, provider);
    }
    // The status item is what marks a callback; the same path without it is an ordinary page of
    // the main window.
    if (head == QLatin1String("settings") && rest.size() >= 2 && rest.first().toLower() == QLatin1String("integrations")
        && hasQueryItem(*parts, QStringLiteral("status")))
        return callback(QLatin1Char('/') + kept->join(u'/') + suffix, rest.at(1).toLower());

    // Only the first segment is lower-cased: "Settings/Profile" becomes "/settings/Profile".
    QStringList path = *kept;
    path.first() = head;
    return main(QLatin1Char('/') + path.join(u'/') + suffix);
}

// A link that components or segments refuses gets the same label as one without segments.
QString DeepLinkRoute::logLabel(const QString& link)
{
    const auto parts = components(link);
    const auto kept = parts ? segments(*parts) : std::nullopt;
    if (!kept || kept->isEmpty())
        return QStringLiteral("(root)");
    return kept->first().toLower();
}
