#pragma once

#include "Brindlewick/store/BWSession.h"

#include <QString>
#include <QVariant>
#include <optional>

// The web app keeps its sign-in state in local storage under one key, as the
// JSON text of an object whose "session" holds the tokens, "user" the user and
// "updated_at" the time of its last change in milliseconds. These are the
// scripts that read it, write renewed tokens into it and, at document start,
// hand it a session renewed while the page was away.
namespace SessionPageScripts {

// The storage key, as the web app spells it.
inline constexpr char storageKey[] = "bw.auth.state.v1";

// A double-quoted script string literal of any text; two quotes when the text
// cannot be serialised.
QString jsStringLiteral(const QString& text);

// The read script, wrapped for evaluation (see `unwrap`).
QString readScript();
// The write-back script with its three arguments as JSON literals, wrapped.
QString writeBackScript(const QString& access, const std::optional<QString>& refresh,
                        const std::optional<QString>& userId);
// Every script above answers {ok: true, value} or, when it threw, {ok: false}:
// the engine reports no script error of its own. The value, or nothing for a
// failed evaluation.
std::optional<QVariant> unwrap(const QVariant& answer);

// The document-start script that writes `session`'s tokens into a page of
// `origin` holding an older session of the same user; nothing for a session
// that came from the page itself.
std::optional<QString> seedScript(const BWSession& session, const QString& origin);

} // namespace SessionPageScripts

// The web app's session as the read script gives it.
struct WebSession {
    QString access;
    std::optional<QString> refresh;
    std::optional<QString> userId;
    double updatedAt = 0; // milliseconds since 1970; 0 when the page gave none

    bool operator==(const WebSession&) const = default;

    // The session of an "ok" answer; nothing without a well-formed access
    // token, or with a refresh token that is neither empty nor well-formed
    // (BWSession::isWellFormedToken): such a page decides nothing.
    static std::optional<WebSession> parse(const QVariantMap& answer);
};

// What a read answer says: no decision, the page is signed out, or its session.
struct WebSessionReading {
    enum class Kind { undecided, signedOut, signedIn };
    Kind kind = Kind::undecided;
    std::optional<WebSession> session;

    static WebSessionReading interpret(const QVariant& value);
};
