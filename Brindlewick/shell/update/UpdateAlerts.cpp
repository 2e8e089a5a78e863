/*
 * Builds the message boxes that report on an update check. Each starts in plainAlert, which fixes
 * icon, title and plain text, and then gets its own buttons or icon where needed. The boxes are
 * returned unshown and owned by the caller.
 */
#include "Brindlewick/shell/update/UpdateAlerts.h"

#include "platform/InfoDictionary.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace UpdateAlerts {

namespace {

// Gives these free functions a translation context of their own, which a QObject class would
// otherwise supply.
QString tr(const char* text)
{
    return QCoreApplication::translate("UpdateAlerts", text);
}

std::unique_ptr<QMessageBox> plainAlert(const QString& text, const QString& informative)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(tr("Brindlewick"));
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setInformativeText(informative);
    // The informative text may carry a feed's notes: never markup.
    for (QLabel* label : box->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

QString makerDomain()
{
    // A missing entry becomes an empty string.
    return platform::InfoDictionary::string(platform::InfoKey::makerDomain).value_or(QString()).trimmed();
}

std::unique_ptr<QMessageBox> notConfigured()
{
    auto box = plainAlert(tr("Updates aren't set up for this build."),
                          tr("Download the latest version from ") + makerDomain() + QLatin1Char('.'));
    box->setStandardButtons(QMessageBox::NoButton);
    box->addButton(tr("OK"), QMessageBox::AcceptRole);
    return box;
}

std::unique_ptr<QMessageBox> forResult(const UpdateCheckResult& result, const QString& runningVersion)
{
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::newerVersion: {
        // A newerVersion result must carry a release; it is read here without a test.
        const UpdateRelease release = *result.release;
        QString informative = tr("You have version %1.").arg(runningVersion);
        if (!release.notes.isEmpty())
            informative += QLatin1String("\n\n") + release.notes;
        auto box = plainAlert(tr("Brindlewick %1 is available.").arg(release.version), informative);
        QPushButton* open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(tr("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        // The click comes after this function has returned, so the lambda holds its own copy of
        // the address.
        const QUrl url = release.url;
        QObject::connect(open, &QPushButton::clicked, open, [url] { QDesktopServices::openUrl(url); });
        return box;
    }
    case UpdateCheckResult::Outcome::upToDate:
        // No button is added, so Qt supplies its default OK when the box is shown.
        return plainAlert(tr("Brindlewick is up to date."),
                          tr("Version %1 is the newest version available.").arg(runningVersion));
    // Leaves the switch for the failure alert below, which also serves an outcome outside the
    // enum.
    case UpdateCheckResult::Outcome::failed:
        break;
    }
    auto box = plainAlert(tr("Brindlewick couldn't check for updates."), tr("Try again later."));
    // Replaces the information icon set by plainAlert.
    box->setIcon(QMessageBox::Warning);
    return box;
}

} // namespace UpdateAlerts
