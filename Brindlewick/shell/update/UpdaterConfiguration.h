#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// Whether this build checks for updates, read once from the information
// dictionary: both the update signing key and the update feed URL must be
// text that is not blank once white space and line breaks are trimmed from
// both ends. The key is examined first; when it fails, the feed URL is not
// looked at. Nothing when updating is not set up.
struct UpdaterConfiguration {
    QString feedURL;
    QString publicKey;

    static std::optional<UpdaterConfiguration> fromInfo(const QVariantMap& info);
};
