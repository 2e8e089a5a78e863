#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QLabel;

// What the About panel says, read from the information dictionary.
struct AboutContent {
    QString applicationName;
    // The short version ("CFBundleShortVersionString" when it is text, else
    // the fallback) and the build number ("CFBundleVersion", or empty).
    QString applicationVersion;
    QString version;
    QString tagline;
    // The maker's web site, shown as its domain name; empty when the build
    // names no usable domain.
    QString siteText;
    QUrl siteURL;
    QString legalNotice;

    static AboutContent fromInfo(const QVariantMap& info, const QString& fallbackVersion);
};

// The application's About panel: name, version, tagline, a link to the
// maker's web site and the legal notice. One panel, shown again when asked
// for again.
class AboutPanel : public QDialog {
    Q_OBJECT
public:
    explicit AboutPanel(const AboutContent& content, QWidget* parent = nullptr);

    // The line that shows the version, e.g. "Version 1.4.0 (212)".
    QString versionLine() const;
    QString siteLinkHTML() const;

private:
    QLabel* m_version;
    QLabel* m_site;
};
