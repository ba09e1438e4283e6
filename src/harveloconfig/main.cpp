// HarveloConfig: the job editor. Opens, creates, checks and saves the job files of the synchronisation
// program, one at a time.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "common/widgets/display_platform.h"
#include "harveloconfig/form/editor_form.h"
#include "harveloconfig/form/picker_hooks.h"
#include "harveloconfig/form/picker_window.h"

namespace {

std::filesystem::path ProgramFolder(const char* argv0) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) path = std::filesystem::absolute(argv0, error);
  return path.parent_path();
}

}  // namespace

int main(int argc, char* argv[]) {
  harvelo::widgets::UseOffscreenPlatformWithoutDisplay();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("HarveloConfig"));
  try {
    harvelo::editor::form::TForm1 form(harvelo::editor::EditorSettings(), ProgramFolder(argv[0]));
    harvelo::editor::form::PickerConnections connections = harvelo::editor::form::ConnectionsFromEnvironment(form);
    harvelo::editor::form::MessageBoxPickerDialogs pickerDialogs;
    form.Editor().SetPickers(harvelo::editor::form::MakePickerHooks(form, connections, pickerDialogs));
    form.FormCreate();
    form.show();
    return QApplication::exec();
  } catch (const std::exception& e) {  // for example no home folder for the settings
    std::cerr << "HarveloConfig: " << e.what() << '\n';
    QMessageBox::critical(nullptr, QStringLiteral("HarveloConfig"), QString::fromStdString(e.what()));
    return 1;
  }
}
