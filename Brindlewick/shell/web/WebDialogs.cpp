/*
 * Shows file choosers, alerts and questions as Qt dialogs, through one replaceable object held for
 * the whole process. Each call blocks in its dialog's own event loop until the user has answered.
 * A message box is built in a fixed order: text, buttons, then the guard, which can only hold back
 * buttons already added.
 */
#include "Brindlewick/shell/web/WebDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {
// Returned by reference, so that the setter replaces the stored pointer itself.
std::shared_ptr<WebDialogs>& slot()
{
    static std::shared_ptr<WebDialogs> dialogs = std::make_shared<QtWebDialogs>();
    return dialogs;
}

// The page's text, never markup or links of its making; under a line that
// names the site when another site than the web app asks.
void prepare(QMessageBox& box, const QString& message, const WebDialogs::Asker& asker)
{
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    if (asker.site.isEmpty()) {
        box.setText(message);
        return;
    }
    box.setWindowTitle(asker.site);
    box.setText(QObject::tr("%1 says:").arg(asker.site) + QLatin1String("\n\n") + message);
}

// A guarded box's buttons take nothing until the moment has passed.
void guard(QMessageBox& box, const WebDialogs::Asker& asker)
{
    if (!asker.guarded)
        return;
    const QList<QAbstractButton*> buttons = box.buttons();
    for (QAbstractButton* button : buttons)
        button->setEnabled(false);
    // The box is the timer's context: if it is destroyed before the time is up, the callback never
    // runs and the button pointers are not touched.
    QTimer::singleShot(WebDialogs::GuardMilliseconds, &box, [buttons] {
        for (QAbstractButton* button : buttons)
            button->setEnabled(true);
    });
}
} // namespace

WebDialogs& WebDialogs::current()
{
    return *slot();
}

void WebDialogs::setCurrent(std::shared_ptr<WebDialogs> dialogs)
{
    // Null brings Qt's dialogs back, so the slot always has something to dereference. A reference
    // taken from current() earlier stays valid only while someone else shares the old object.
    slot() = dialogs ? std::move(dialogs) : std::make_shared<QtWebDialogs>();
}

QStringList QtWebDialogs::chooseFiles(QWidget* parent, FileMode mode)
{
    QFileDialog dialog(parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    switch (mode) {
    case FileMode::OpenOne:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileMode::OpenMany:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileMode::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        break;
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void QtWebDialogs::alert(QWidget* parent, const QString& message, const Asker& asker)
{
    QMessageBox box(parent);
    prepare(box, message, asker);
    QPushButton* ok = box.addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    guard(box, asker);
    box.exec();
}

bool QtWebDialogs::confirm(QWidget* parent, const QString& message, const Asker& asker)
{
    QMessageBox box(parent);
    prepare(box, message, asker);
    QPushButton* ok = box.addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(asker.guarded ? cancel : ok);
    box.setEscapeButton(cancel);
    guard(box, asker);
    box.exec();
    // Escape or closing the box counts as Cancel, its escape button.
    return box.clickedButton() == ok;
}
