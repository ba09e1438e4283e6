// HarveloConfig: the job editor. Opens, creates, checks and saves the job files of the synchronisation
// program, one at a time. Where its window cannot be seen (no display) it ends at once with exit status 2 and
// says why on standard error.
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
  if (const auto reason = harvelo::widgets::WhyNoWindowCanBeShown(argc, argv)) {
    std::cerr << "HarveloConfig: a display is needed to show the job editor's window, but " << *reason << '\n';
    return 2;
  }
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
