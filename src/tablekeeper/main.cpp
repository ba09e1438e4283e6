// tablekeeper: maintenance of the dBase and Paradox phone-book tables of older installations.
#include <QApplication>
#include <QDir>
#include <cstdlib>

#include "tablekeeper/gui/main_frm.h"
#include "tablekeeper/gui/status_dialog.h"
#include "tablekeeper/table_import/gui/fm_import.h"
#include "tablekeeper/ascii_import/gui/qrs_import_wizard.h"

int main(int argc, char** argv) {
  // Without a display the windows are drawn off screen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName("tablekeeper");
  harvelo::dbase::CallbackRegistry session;
  harvelo::tablekeeper::gui::TMainFrm mainFrm(session, harvelo::tablekeeper::Settings());
  harvelo::tablekeeper::gui::TdlgStatus dlgStatus(session, &mainFrm);
  mainFrm.SetStatusDialog(&dlgStatus);

  // "ASCII-Import": the wizard component with every delimiter option off and the double quote as qualifier.
  harvelo::tablekeeper::wizard::TqrsImportWizard ImpWiz1;
  mainFrm.Button1Click = [&] {
    mainFrm.Model().Button1Click([&](const std::filesystem::path& table) {
      ImpWiz1.OutputName = table.string();
      return ImpWiz1.Execute(&mainFrm);
    });
  };
  // "dBase-Import": the import form, modal, with the progress dialog.
  mainFrm.ImportbtnClick = [&] {
    mainFrm.Model().ImportbtnClick([&] {
      harvelo::tablekeeper::table_import_gui::TfmImport fmImport(&mainFrm);
      fmImport.Progress = session.progress();
      fmImport.ShowProgress = [&](bool visible) { mainFrm.Ui().SetProgressVisible(visible); };
      fmImport.exec();
    });
  };

  mainFrm.FormCreate(QDir::currentPath().toStdString());
  mainFrm.show();
  return QApplication::exec();
}
