#include "Brindlewick/shell/web/WebDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
std::shared_ptr<WebDialogs>& slot()
{
    static std::shared_ptr<WebDialogs> dialogs = std::make_shared<QtWebDialogs>();
    return dialogs;
}
} // namespace

WebDialogs& WebDialogs::current()
{
    return *slot();
}

void WebDialogs::setCurrent(std::shared_ptr<WebDialogs> dialogs)
{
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

void QtWebDialogs::alert(QWidget* parent, const QString& message)
{
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    // The page's text, never markup or links of its making.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtWebDialogs::confirm(QWidget* parent, const QString& message)
{
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    QPushButton* ok = box.addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
    box.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok;
}
