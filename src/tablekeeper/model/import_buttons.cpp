// The main window's two import buttons: "ASCII-Import" and "dBase-Import". The imports themselves are the
// wizard and the import form, which the window passes in.
#include <algorithm>

#include "platform/tables/table_error.h"
#include "tablekeeper/model/main_frame_model.h"

namespace harvelo::tablekeeper {

const char* const texts::kImportReminder =
    "Gehen Sie bitte sehr sorgfältig mit den Datenbanken um und legen\rSie vor den Aktionen unbedingt "
    "Sicherungskopien der Dateien an.\rDie Verarbeitung großer Dateien kann kann mehrere Minuten dauern!\rBitte "
    "haben Sie Geduld und brechen Sie keine Vorgänge ab!";
const char* const texts::kAsciiImportHint =
    "Anschließend mit dBase-Import die neue Datei in die gewünschte Datei Ihrer\rAnwendung importieren. "
    "Notieren Sie hierfür die Spaltentitel (Field x )\rund den Spaltenzweck (z.B. Name). Zum Schluß mit "
    "dBase-Import die\rVerknüpfung herstellen.";

void MainFrameModel::Button1Click(const std::function<bool(const std::filesystem::path&)>& runWizard) {
  if (!ui_.ConfirmInformation(texts::kImportReminder)) return;
  SaveFileRequest request;
  request.title = "Bitte Ziel-Dateiname eingeben (dBase)";
  request.filter = "dBase-Files|*.dbf";
  request.defaultExtension = "dbf";
  request.fileName = "*.dbf";
  request.folder = folder_;
  auto target = ui_.AskSaveFile(request);
  if (!target) return;
  // The open table is closed before the wizard runs, so that the wizard may replace it.
  const std::optional<TablePlace> place = LeaveTable();
  // How to go on, once there is a new table to go on with.
  if (runWizard(*target)) {
    ui_.ShowInformation(texts::kAsciiImportHint);
  } else if (place) {
    ReturnTo(*place);
    return;
  }
  // The new table is listed in its folder and shown as if chosen in the file list.
  if (target->parent_path() != folder_) ListBox1Change(target->parent_path());
  RereadFiles();
  tableName_ = *target;
  try {
    OpenTableGuarded();
  } catch (const tables::TableError&) {
    // A wizard that was cancelled created no table: the window stays without one.
  }
  const std::string name = target->filename().string();
  const bool listed = std::find(files_.begin(), files_.end(), name) != files_.end();
  selectedFile_ = table_ && listed ? name : std::string();
  fileNameInfo_ = table_ ? name : texts::kFileMask;
  caption_ = tableName_.string();
  Changed();
}

void MainFrameModel::ImportbtnClick(const std::function<void()>& showForm) {
  if (!ui_.ConfirmInformation(texts::kImportReminder)) return;
  // The import may write into the open table: it is closed while the form is shown.
  const std::optional<TablePlace> place = LeaveTable();
  Changed();
  showForm();
  if (place) ReturnTo(*place);
}

}  // namespace harvelo::tablekeeper
