#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

// The update feed: one small text file that says which version is the newest
// and where the user can get it. Its first line is the standard base64 of an
// Ed25519 signature; everything after that line's "\n" is the payload, and
// the signature covers exactly those bytes as served:
//
//   <base64 signature>\n
//   {"version": "1.4.0", "url": "https://example.com/download", "notes": "…"}
//
// The payload is a JSON object: "version" (one to four dot-separated decimal
// numbers), "url" (an https address the user's browser opens) and, optionally,
// "notes" (text). Nothing in the payload is read before the signature holds.
struct UpdateRelease {
    QString version;
    QUrl url;
    QString notes;

    bool operator==(const UpdateRelease&) const = default;
};

namespace UpdateFeed {

// Why a feed was refused.
enum class Problem {
    unusableKey, // the configured key is not base64 of a 32-byte Ed25519 key
    badSignature, // no signature line, or a signature the key does not vouch for
    malformed, // signed, but not the payload above
};

// The longest feed that is read; anything longer is refused unread.
inline constexpr qint64 MaximumSize = 64 * 1024;

// Checks the signature of `feed` with `publicKey` (base64 of the raw key),
// then reads the payload.
std::variant<UpdateRelease, Problem> read(const QByteArray& feed, const QString& publicKey);

// The order of two versions: negative, 0 or positive as `a` is older than,
// the same as or newer than `b`; missing trailing numbers count as 0
// ("1.2" == "1.2.0"). Nothing when either is not a version.
std::optional<int> compareVersions(const QString& a, const QString& b);

} // namespace UpdateFeed
