#pragma once
// The table tool's main window "Datenbanktools": folder and file lists, the file name box, the index list,
// the command buttons, the record number, the navigator and the grid of the open table. Its state and
// commands live in MainFrameModel; the window shows that state after every event and forwards the events.
#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "tablekeeper/model/main_frame_model.h"
#include "tablekeeper/model/settings.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;

namespace harvelo::tablekeeper::gui {

class DBNavigator;
class TableGridModel;
class TdlgStatus;
class TStructureForm;

class TMainFrm : public QMainWindow {
  Q_OBJECT
 public:
  // `ui`: the questions and messages (null: Qt message boxes and file dialogs of this window).
  TMainFrm(dbase::CallbackRegistry& session, Settings settings, TablekeeperUi* ui = nullptr);
  ~TMainFrm() override;

  // The progress dialog created at program start.
  void SetStatusDialog(TdlgStatus* status);
  // Runs a modal dialog (the goto dialog, the structure view, the about box); QDialog::exec unless
  // replaced (tests answer the dialog there).
  std::function<int(QDialog&)> ExecDialog;
  // The ASCII import and the table import ("ASCII-Import", "dBase-Import"); their buttons stay disabled
  // while no command is set.
  std::function<void()> Button1Click;
  std::function<void()> ImportbtnClick;

  // FormCreate: settings applied, folder shown.
  void FormCreate(const std::filesystem::path& folder);

  MainFrameModel& Model() { return model_; }
  TablekeeperUi& Ui() { return *ui_; }
  // Shows an uncaught error: its message in a plain box, the cursor back to the arrow.
  void HandleAppException(const std::string& message);

  // Widgets by their names on the window.
  QComboBox* DriveComboBox1() const { return drives_; }
  QListWidget* ListBox1() const { return folders_; }
  QListWidget* ListBox2() const { return files_; }
  QLineEdit* FileNameInfo() const { return fileNameInfo_; }
  QComboBox* IndexCombo() const { return indexCombo_; }
  QLabel* Panel1() const { return panel1_; }
  DBNavigator* DBNavigator1() const { return navigator_; }
  QTableView* DBGrid1() const { return grid_; }
  QPushButton* Button(const char* name) const;
  QRadioButton* CSV() const { return csv_; }
  QRadioButton* TXT() const { return txt_; }
  QCheckBox* CheckBox1() const { return checkBox1_; }

  // Events, as the widgets raise them.
  void ListBox1Change(const std::filesystem::path& folder);
  void FileListBoxesChange(const std::string& file);
  void SpeedButton2Click();
  void StrukturbtnClick();
  void ber1Click();
  void Schlieen1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  template <typename Handler>
  void Guarded(Handler&& handler);
  void Sync();
  void SyncGrid();
  // The file list shows the model's files with its chosen file selected (syncing_ set by the caller).
  void SyncFileList();
  // The grid shows the model's rows afresh (a table was opened or closed).
  void ShowGridWindow();
  void SyncNavigator();
  void FillFolders();
  void FillDrives();
  void SetColumnWidths();
  void NavigatorClick(int button);
  QPushButton* AddButton(const char* name, const char* caption, const char* hint);

  dbase::CallbackRegistry& session_;
  Settings settings_;
  std::unique_ptr<TablekeeperUi> ownUi_;
  TablekeeperUi* ui_;
  MainFrameModel model_;
  TdlgStatus* status_ = nullptr;

  QComboBox* drives_ = nullptr;
  QListWidget* folders_ = nullptr;
  QListWidget* files_ = nullptr;
  QLineEdit* fileNameInfo_ = nullptr;
  QComboBox* indexCombo_ = nullptr;
  QLabel* panel1_ = nullptr;
  DBNavigator* navigator_ = nullptr;
  QTableView* grid_ = nullptr;
  TableGridModel* gridModel_ = nullptr;
  std::uint64_t gridGeneration_ = 0;  // the model's GridGeneration() of the rows the grid shows
  QRadioButton* csv_ = nullptr;
  QRadioButton* txt_ = nullptr;
  QCheckBox* checkBox1_ = nullptr;
  std::vector<QPushButton*> buttons_;
  bool syncing_ = false;
  bool errorQueued_ = false;
  QTimer* countTimer_ = nullptr;  // counts the records of the open table while the window waits for input
};

}  // namespace harvelo::tablekeeper::gui
