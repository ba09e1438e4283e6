#pragma once
// The ASCII import wizard's form: four pages in a notebook ("Fest oder Getrennt", "Trennzeichen", "Spalten",
// "Datentypen") with the buttons "&Zurück", "&Weiter", "&Fertig" and Cancel, and a progress panel. The
// pages show and change an ImportWizardModel; "&Fertig" creates and fills the result table.
#include <QDialog>
#include <filesystem>
#include <memory>
#include <string>

#include "tablekeeper/ascii_import/model/import_wizard_model.h"
#include "tablekeeper/ascii_import/model/result_table.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableView;

namespace harvelo::tablekeeper::wizard {

class CharacterGridModel;
class CharacterGridView;
class FieldGridModel;
class FilePreviewModel;

// The component's published properties, copied into the form.
struct ImportWizardSettings {
  TImportOptions Options = 0;
  std::string OtherCh;
  std::string TextQualifier = "\"";
  std::string OutputPath;
  std::string OutputName;
  std::string Importpath;
  std::string UsrImpExt;
  bool ResetOnNext = false;
};

class TfrmImportWizard : public QDialog {
  Q_OBJECT
 public:
  // `questions` answers the type and replace questions (message boxes when null).
  TfrmImportWizard(const ImportWizardSettings& settings, QWidget* parent = nullptr, ImportQuestions* questions = nullptr);
  ~TfrmImportWizard() override;

  // Reads the chosen file into the first page and proposes its format.
  void LoadFile(const std::filesystem::path& file, const std::string& applicationTitle);

  ImportWizardModel& model() { return model_; }
  int currentPage() const;
  void showPage(int page);

  void bNextClick();
  void bBackClick();
  void bFinishClick();
  void bCancelClick();
  // A delimiter box, the ignore box or the qualifier choice was clicked.
  void ChangeDelimiterClick(QObject* sender);

 protected:
  bool event(QEvent* event) override;

 private:
  QWidget* buildFormatPage();
  QWidget* buildDelimiterPage();
  QWidget* buildColumnPage();
  QWidget* buildTypePage();
  // The first page's preview and the start line's range follow the records of the file (a line break
  // inside a quoted value keeps its record together).
  void ShowRecords();
  void readDelimiterControls();
  void writeDelimiterControls();
  void BuildDelimitedPreview();
  void BuildCharacterGrid();
  void BuildTypeGrid();
  void typeCellSelected(int column);
  void typeChoiceClicked(const std::string& choice);
  void showProgress(int percent);
  // Runs a command with the hourglass; an error is shown as the application shows errors.
  template <typename Command>
  void guarded(Command&& command);

  ImportWizardSettings settings_;
  ImportWizardModel model_;
  std::unique_ptr<ImportQuestions> ownQuestions_;
  ImportQuestions* questions_;

  QStackedWidget* notebook_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QFrame* progressPanel_ = nullptr;
  QProgressBar* gauge_ = nullptr;

  // Page 0.
  QLabel* proposal_ = nullptr;
  QRadioButton* delimited_ = nullptr;
  QRadioButton* fixed_ = nullptr;
  QSpinBox* startLine_ = nullptr;
  QLabel* previewLabel_ = nullptr;
  QTableView* filePreview_ = nullptr;
  FilePreviewModel* fileModel_ = nullptr;
  // Page 1.
  QCheckBox* tab_ = nullptr;
  QCheckBox* semicolon_ = nullptr;
  QCheckBox* comma_ = nullptr;
  QCheckBox* blank_ = nullptr;
  QCheckBox* other_ = nullptr;
  QLineEdit* otherChar_ = nullptr;
  QCheckBox* ignore_ = nullptr;
  QCheckBox* firstRowNames_ = nullptr;
  QComboBox* qualifier_ = nullptr;
  QTableView* fieldPreview_ = nullptr;
  FieldGridModel* fieldModel_ = nullptr;
  // Page 2.
  CharacterGridView* characterGrid_ = nullptr;
  CharacterGridModel* characterModel_ = nullptr;
  // Page 3.
  QRadioButton* autoType_ = nullptr;
  QRadioButton* numberType_ = nullptr;
  QRadioButton* textType_ = nullptr;
  QRadioButton* skipType_ = nullptr;
  QRadioButton* dateType_ = nullptr;
  QComboBox* dateOrder_ = nullptr;
  QTableView* typeGrid_ = nullptr;
  FieldGridModel* typeModel_ = nullptr;
};

}  // namespace harvelo::tablekeeper::wizard
