#pragma once
// The ASCII import wizard component: its published properties, and Execute, which asks for the text file,
// runs the wizard form modally and reports whether the result table was created and filled.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tablekeeper/ascii_import/gui/frm_import_wizard.h"

namespace harvelo::tablekeeper::wizard {

// The file dialog of the wizard's first step.
struct ImportFileRequest {
  std::string title;             // "Bitte Import-Quell-Datei auswählen"
  std::string filter;            // "Text Files|*.txt|...", with "|User Type|*.<ext>" for UsrImpExt
  std::string defaultExtension;  // "txt"
  std::filesystem::path folder;  // Importpath
};

// The published properties (Options, OtherCh, TextQualifier, OutputPath, OutputName, Importpath, UsrImpExt,
// ResetOnNext) are those of ImportWizardSettings; Execute copies them into the form.
class TqrsImportWizard : public ImportWizardSettings {
 public:
  // The file dialog (existing files only); a Qt file dialog unless replaced (tests).
  std::function<std::optional<std::filesystem::path>(const ImportFileRequest&)> ChooseFile;
  // Called with the form before it is shown (tests drive it from here).
  std::function<void(TfrmImportWizard&)> OnFormCreated;
  // The questions of the form (message boxes when null).
  ImportQuestions* Questions = nullptr;

  // True only when the wizard ended with the table created and filled.
  bool Execute(QWidget* parent);

  ImportFileRequest fileRequest() const;
};

}  // namespace harvelo::tablekeeper::wizard
