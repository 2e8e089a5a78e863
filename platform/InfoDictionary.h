#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// The deliverable's information dictionary: key/value settings fixed at build
// time. Tests may replace the table for the process.
class InfoDictionary {
public:
    // The table in force (the built-in one unless a test replaced it).
    static QVariantMap main();
    static QVariant value(const QString& key);

    static void setMainForTesting(const QVariantMap& values);
    static void resetForTesting();

    // The values CMake compiled in.
    static QVariantMap builtIn();
    // The HTTPS origin at which the service serves its web app.
    static QString builtInWebAppOrigin();
};

} // namespace platform
