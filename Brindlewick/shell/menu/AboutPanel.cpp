/*
 * Builds the About panel in two steps: fromInfo() reads the information dictionary into plain
 * content, and the constructor lays that content out as a column of labels. Missing entries are
 * settled in the first step, so the second only has to ask whether the build number is empty and
 * whether the site URL is valid.
 */
#include "Brindlewick/shell/menu/AboutPanel.h"

#include "Brindlewick/shell/menu/MakerSite.h"
#include "platform/InfoDictionary.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString textEntry(const QVariantMap& info, const QString& key)
{
    // Only real text counts: a build number stored as the integer 212 gives an empty string, and
    // the version line then leaves out its brackets.
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

AboutContent AboutContent::fromInfo(const QVariantMap& info, const QString& fallbackVersion)
{
    AboutContent content;
    content.applicationName = QStringLiteral("Brindlewick");
    // The fallback is for an entry that is missing or not text; an empty text is kept as it is.
    const QVariant shortVersion = info.value(platform::InfoKey::shortVersion);
    content.applicationVersion = shortVersion.typeId() == QMetaType::QString ? shortVersion.toString()
                                                                             : fallbackVersion;
    content.version = textEntry(info, platform::InfoKey::bundleVersion);
    content.tagline = AboutPanel::tr("Your day, captured and in order.");
    const MakerSite site = MakerSite::fromInfo(info);
    // Text and URL are set together or not at all, so the panel can go by the URL alone.
    if (site.webSite.isValid()) {
        content.siteText = site.domain;
        content.siteURL = site.webSite;
    }
    content.legalNotice =
        AboutPanel::tr("© %1 %2. All rights reserved.").arg(MakerSite::copyrightYear).arg(MakerSite::name);
    return content;
}

AboutPanel::AboutPanel(const AboutContent& content, QWidget* parent)
    : QDialog(parent)
    , m_version(new QLabel(this))
    , m_site(new QLabel(this))
{
    setWindowTitle(tr("About %1").arg(content.applicationName));
    setWindowIcon(QApplication::windowIcon());

    auto* name = new QLabel(content.applicationName, this);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    name->setFont(nameFont);
    name->setTextFormat(Qt::PlainText);

    m_version->setTextFormat(Qt::PlainText);
    // Both values go into one arg() call, which fills the places in a single pass; a "%1" inside
    // the version would not be replaced again.
    m_version->setText(content.version.isEmpty()
                           ? tr("Version %1").arg(content.applicationVersion)
                           : tr("Version %1 (%2)").arg(content.applicationVersion, content.version));

    auto* tagline = new QLabel(content.tagline, this);
    tagline->setTextFormat(Qt::PlainText);

    // Rich text only for the link, built from escaped parts.
    m_site->setTextFormat(Qt::RichText);
    // The link opens in the system's browser, and the interaction flags let it be reached by mouse
    // and keyboard.
    m_site->setOpenExternalLinks(true);
    m_site->setTextInteractionFlags(Qt::TextBrowserInteraction);
    if (content.siteURL.isValid()) {
        m_site->setText(
            QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(content.siteURL.toString(QUrl::FullyEncoded).toHtmlEscaped(), content.siteText.toHtmlEscaped()));
    }
    // A hidden label takes no room in the layout, so a build without a site leaves no gap.
    m_site->setVisible(content.siteURL.isValid());

    auto* notice = new QLabel(content.legalNotice, this);
    notice->setTextFormat(Qt::PlainText);
    QFont small = notice->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    notice->setFont(small);
    tagline->setFont(small);
    m_site->setFont(small);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(6);
    // The order of this list is the order from top to bottom.
    for (QLabel* label : {name, m_version, tagline, m_site, notice}) {
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    // Ties the dialog to its size hint: it fits the labels and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString AboutPanel::versionLine() const
{
    return m_version->text();
}

QString AboutPanel::siteLinkHTML() const
{
    return m_site->text();
}
