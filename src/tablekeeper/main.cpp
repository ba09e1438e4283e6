// tablekeeper: maintenance of the dBase and Paradox phone-book tables of older installations. The window is
// the whole program: where it cannot be seen (no display) it ends at once with exit status 2 and says why on
// standard error.
#include <QApplication>
#include <QDir>
#include <iostream>

#include "common/widgets/display_platform.h"

#include "tablekeeper/gui/main_frm.h"
#include "tablekeeper/gui/status_dialog.h"
#include "tablekeeper/table_import/gui/fm_import.h"
#include "tablekeeper/ascii_import/gui/qrs_import_wizard.h"

int main(int argc, char** argv) {
  if (const auto reason = harvelo::widgets::WhyNoWindowCanBeShown(argc, argv)) {
    std::cerr << "tablekeeper: a display is needed to show the table tool's window, but " << *reason << '\n';
    return 2;
  }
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
