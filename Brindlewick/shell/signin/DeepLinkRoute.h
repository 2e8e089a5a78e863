#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a brindlewick: link asks for. Links are read from their raw text, not
// through QUrl, which lower-cases and IDNA-normalises the first segment and
// tolerates spaces that the grammar forbids.
struct DeepLinkRoute {
    enum class Kind {
        Main, // show the main window, at `path` when given
        Capture, // show the quick-capture panel, in `mode` when given
        AuthCallback, // land a sign-in callback at `path`
    };

    Kind kind = Kind::Main;
    // An in-app path: "/", the segments as written, then the query suffix.
    std::optional<QString> path;
    std::optional<QString> mode; // "voice", "note", "link" or "file"
    std::optional<QString> provider; // lower-cased

    friend bool operator==(const DeepLinkRoute&, const DeepLinkRoute&) = default;

    // The raw pieces of a link; none when the text is not
    // scheme ":" ["//" authority] path ["?" query] ["#" fragment] or holds a
    // space, control or format character.
    struct Components {
        QString scheme;
        QString host;
        QString path;
        std::optional<QString> query;
        std::optional<QString> fragment;
    };
    static std::optional<Components> components(const QString& link);

    // The link's segments as written (still percent-encoded), "." and ".."
    // dropped; none when a segment decodes to white space, a control or
    // format character (U+200B, U+202E …), "/" or a backslash, or does not
    // decode at all.
    static std::optional<QStringList> segments(const Components& parts);

    // "?query" then "#fragment", each only when not empty.
    static QString querySuffix(const Components& parts);

    // True when the link's query holds an item of that name, whatever its value.
    static bool hasQueryItem(const Components& parts, const QString& name);

    static std::optional<DeepLinkRoute> parse(const QString& link);

    // The first segment lower-cased, or "(root)": the one part of a link that
    // is safe to log.
    static QString logLabel(const QString& link);
};
