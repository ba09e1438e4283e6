#pragma once
// The table-to-table import form ("dBase und Paradox Import"): source and destination field lists, the
// buttons that link and unlink their fields, the mapping grid and "&Import".
#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/tables/table.h"
#include "tablekeeper/table_import/model/import_form_model.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace harvelo::tablekeeper::table_import_gui {

// The open dialog of the form: title, filter, preset name.
struct OpenFileRequest {
  std::string title;
  std::string filter;    // "DBase|*.dbf|Paradox|*.db|*.*|*.*"
  std::string fileName;  // "*.dbf"
};

class TfmImport : public QDialog, private ImportFormUi {
  Q_OBJECT
 public:
  explicit TfmImport(QWidget* parent = nullptr);
  ~TfmImport() override;

  // The file dialog (existing files only); a Qt dialog unless replaced (tests).
  std::function<std::optional<std::filesystem::path>(const OpenFileRequest&)> ChooseFile;
  // The progress of the batch move (the engine's progress callback).
  tables::Progress Progress;
  // Shows and hides the progress dialog of the table tool.
  std::function<void(bool)> ShowProgress;
  // Shows a message box; replaced by tests (kind: "error", "information", "warning").
  std::function<void(const std::string& kind, const std::string& text)> ShowMessage;

  ImportFormModel& model() { return model_; }

  void btnGetSourceClick();
  void btnGetDestinationClick();
  void btnAddClick();
  void btnRemoveClick();
  void BitBtn2Click();  // "&gleiche Feldnamen"
  void BitBtn1Click();  // "&Sortieren"
  void ClearBtnClick();
  void ImportBtnClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void SetProgressVisible(bool visible) override;
  void SetBusy(bool busy) override;

  std::optional<std::filesystem::path> askFile(const char* title);
  void sync();
  template <typename Command>
  void guarded(Command&& command);

  ImportFormModel model_;
  QLabel* sourceLabel_ = nullptr;
  QLabel* destinationLabel_ = nullptr;
  QListWidget* lbxSourceFields_ = nullptr;
  QListWidget* lbxDestinationFields_ = nullptr;
  QTableWidget* StringGrid1_ = nullptr;
  QPushButton* ImportBtn_ = nullptr;
  QPushButton* ClearBtn_ = nullptr;
  QPushButton* CloseBtn_ = nullptr;
};

}  // namespace harvelo::tablekeeper::table_import_gui
