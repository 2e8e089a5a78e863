#include "Brindlewick/shell/menu/MakerSite.h"

#include "platform/InfoDictionary.h"

namespace {

QUrl strictURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

} // namespace

MakerSite MakerSite::fromInfo(const QVariantMap& info)
{
    MakerSite site;
    const QVariant domain = info.value(platform::InfoKey::makerDomain);
    if (domain.typeId() == QMetaType::QString)
        site.domain = domain.toString().trimmed();
    // A domain is one host name: nothing that could add a path, a user or a
    // port to the addresses built from it.
    const QUrl probe = strictURL(QStringLiteral("https://") + site.domain + QLatin1Char('/'));
    if (site.domain.isEmpty() || !probe.isValid() || probe.host() != site.domain.toLower() || probe.path() != "/")
        return site;
    site.webSite = probe;
    site.help = strictURL(QStringLiteral("https://%1/help").arg(site.domain));
    site.feedback = strictURL(QStringLiteral("mailto:support@%1").arg(site.domain));
    site.privacy = strictURL(QStringLiteral("https://%1/privacy").arg(site.domain));
    return site;
}
