/*
 * Asks for one existing text file, through the replaceable ChooseFile hook or a Qt file dialog,
 * loads it into a modal wizard form and reports whether the form was accepted. The form is built
 * before the file is chosen, so a cancelled choice returns false without showing it.
 */
#include "tablekeeper/ascii_import/gui/qrs_import_wizard.h"

#include <QApplication>
#include <QFileDialog>

namespace harvelo::tablekeeper::wizard {

namespace {

// "Text Files|*.txt|..." as a Qt filter list.
QString qtFilter(const std::string& filter) {
  // Pairs of label and pattern become "label (pattern)" joined by ";;": "Text Files|*.txt|All
  // Files|*.*" gives "Text Files (*.txt);;All Files (*.*)"; an unpaired last part is dropped.
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + parts[i + 1] + ")";
  return out.join(";;");
}

std::optional<std::filesystem::path> qtChooseFile(QWidget* parent, const ImportFileRequest& request) {
  QFileDialog dialog(parent, QString::fromStdString(request.title), QString::fromStdString(request.folder.string()),
                     qtFilter(request.filter));
  dialog.setObjectName("ImportFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  // Cancelling, or accepting with nothing selected, yields no path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace

ImportFileRequest TqrsImportWizard::fileRequest() const {
  ImportFileRequest request;
  request.title = "Bitte Import-Quell-Datei auswählen";
  request.filter = "Text Files|*.txt|CSV Files|*.csv|TSV files|*.tsv|All Files|*.*";
  // With UsrImpExt "dat" the filter ends in "|User Type|*.dat".
  if (!UsrImpExt.empty()) request.filter += "|User Type|*." + UsrImpExt;
  request.defaultExtension = "txt";
  request.folder = Importpath;
  return request;
}

bool TqrsImportWizard::Execute(QWidget* parent) {
  TfrmImportWizard form(*this, parent, Questions);
  auto file = ChooseFile ? ChooseFile(fileRequest()) : qtChooseFile(parent, fileRequest());
  if (!file) return false;
  form.LoadFile(*file, QApplication::applicationName().toStdString());
  // The hook runs after the file is loaded and before exec, so it sees the filled first page.
  if (OnFormCreated) OnFormCreated(form);
  return form.exec() == QDialog::Accepted;
}

}  // namespace harvelo::tablekeeper::wizard
