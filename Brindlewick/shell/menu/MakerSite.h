#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

// The maker's addresses, built from the domain of its web site (a build
// setting in the information dictionary). An address that does not form a
// valid URL is left empty, so the item that would open it does nothing.
struct MakerSite {
    static inline const QString name = QStringLiteral("Brindlewick");
    static constexpr int copyrightYear = 2026;

    QString domain;
    QUrl webSite; // https://<domain>/
    QUrl help; // https://<domain>/help
    QUrl feedback; // mailto:support@<domain>
    QUrl privacy; // https://<domain>/privacy

    static MakerSite fromInfo(const QVariantMap& info);
};
