/*
 * Reads the two settings the updater needs from the information dictionary and yields a
 * configuration only when both hold text.
 */
#include "Brindlewick/shell/update/UpdaterConfiguration.h"

#include "platform/InfoDictionary.h"

namespace {

std::optional<QString> nonBlankText(const QVariantMap& info, const QString& key)
{
    const QVariant value = info.value(key);
    // A missing key gives an invalid QVariant, so it fails here together with numbers and other
    // types, which are not converted to text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<UpdaterConfiguration> UpdaterConfiguration::fromInfo(const QVariantMap& info)
{
    const std::optional<QString> key = nonBlankText(info, platform::InfoKey::updatePublicKey);
    if (!key)
        return std::nullopt;
    const std::optional<QString> feed = nonBlankText(info, platform::InfoKey::updateFeedURL);
    if (!feed)
        return std::nullopt;
    return UpdaterConfiguration{*feed, *key};
}
