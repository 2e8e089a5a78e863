#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace platform {

// The keys of the information dictionary.
namespace InfoKey {
inline const QString shortVersion = QStringLiteral("CFBundleShortVersionString");
inline const QString keychainAccessGroup = QStringLiteral("BWKeychainAccessGroup");
inline const QString appGroupID = QStringLiteral("BWAppGroupID");
inline const QString updateFeedURL = QStringLiteral("SUFeedURL");
inline const QString updatePublicKey = QStringLiteral("SUPublicEDKey");
inline const QString bundleVersion = QStringLiteral("CFBundleVersion");
inline const QString makerDomain = QStringLiteral("BWMakerDomain");
} // namespace InfoKey

// The deliverable's information dictionary: key/value settings fixed at build
// time. Tests may replace the table for the process.
class InfoDictionary {
public:
    // The table in force (the built-in one unless a test replaced it).
    static QVariantMap main();
    static QVariant value(const QString& key);
    // The value of `key` when it is text (empty text included), else nothing.
    static std::optional<QString> string(const QString& key);

    static void setMainForTesting(const QVariantMap& values);
    static void resetForTesting();

    // The values CMake compiled in.
    static QVariantMap builtIn();
    // The HTTPS origin at which the service serves its web app.
    static QString builtInWebAppOrigin();
};

} // namespace platform
