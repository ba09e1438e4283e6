/*
 * Puts the table tool's questions and messages on Qt. Every confirmation and message is one modal
 * QMessageBox titled with the application name, with its line breaks converted. The save question
 * maps Qt's buttons to SaveAnswer, and a save-file request becomes a QFileDialog in save mode.
 * Busy state uses the application's override cursor. Progress shows or hides the status dialog
 * given at construction or later through SetStatusDialog, and does nothing while none is set.
 */
#include "tablekeeper/gui/qt_tablekeeper_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "common/widgets/message_box_title.h"
#include "tablekeeper/gui/status_dialog.h"

namespace harvelo::tablekeeper::gui {

namespace {

// "dBase tables|*.dbf" (pairs of description and masks) as a Qt filter list.
QString qtFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Example: "dBase tables|*.dbf;*.DBF" splits into two parts and gives "dBase tables (*.dbf
  // *.DBF)"; the semicolons become spaces because Qt separates masks by spaces and whole filters
  // by ";;".
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  // An odd last part is a description with no mask and gets "(*)". An empty one, as after a
  // trailing "|", is dropped.
  if (parts.size() % 2 == 1 && !parts.back().isEmpty()) out << parts.back() + " (*)";
  return out.join(";;");
}

int ask(QWidget* parent, QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QApplication::applicationName(), dialogText(text), buttons, parent);
  widgets::KeepTitleWhole(box);
  return box.exec();
}

}  // namespace

// "\r\n" is replaced first so that a CR-LF pair becomes one break, not two; "a\r\nb\rc" becomes
// "a\nb\nc".
QString dialogText(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n").replace('\r', '\n'); }

bool QtTablekeeperUi::ConfirmInformation(const std::string& text) {
  return ask(parent_, QMessageBox::Information, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool QtTablekeeperUi::Confirm(const std::string& text) {
  return ask(parent_, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

SaveAnswer QtTablekeeperUi::AskSaveChanges() {
  switch (ask(parent_, QMessageBox::Question, "Save changes?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return SaveAnswer::Yes;
    case QMessageBox::No: return SaveAnswer::No;
    // Any code other than Yes or No counts as Cancel.
    default: return SaveAnswer::Cancel;
  }
}

void QtTablekeeperUi::ShowMessage(const std::string& text) { ask(parent_, QMessageBox::NoIcon, text, QMessageBox::Ok); }

void QtTablekeeperUi::ShowInformation(const std::string& text) {
  ask(parent_, QMessageBox::Information, text, QMessageBox::Ok);
}

std::optional<std::filesystem::path> QtTablekeeperUi::AskSaveFile(const SaveFileRequest& request) {
  QFileDialog dialog(parent_, QString::fromStdString(request.title), QString::fromStdString(request.folder.string()),
                     qtFilter(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
  // When overwritePrompt is false, the dialog accepts an existing file without asking.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  // A cancelled dialog or an empty selection gives nullopt; otherwise the first selected file is
  // returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void QtTablekeeperUi::SetBusy(bool busy) {
  // Override cursors stack in Qt: each SetBusy(true) pushes one and each SetBusy(false) pops one.
  // The check makes an unmatched false do nothing.
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else if (QApplication::overrideCursor())
    QApplication::restoreOverrideCursor();
}

void QtTablekeeperUi::SetProgressVisible(bool visible) {
  if (!status_) return;
  status_->setVisible(visible);
  if (visible) {
    status_->raise();
    // Handling pending events lets the dialog paint before the caller's long operation blocks the
    // event loop.
    QApplication::processEvents();
  }
}

}  // namespace harvelo::tablekeeper::gui
