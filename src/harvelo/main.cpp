// harvelo: runs one synchronisation job from a job file, in its window, unattended (/AUTO) or at a daily
// start time. Exit status: 0 without errors, 1 with record errors or aborted, 2 when it could not start or
// open.
#include <QApplication>
#include <QByteArray>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/widgets/display_platform.h"
#include "harvelo/import/import_phase.h"
#include "harvelo/notes_loop/notes_record_loop.h"
#include "harvelo/run/job_run.h"
#include "harvelo/sources/ldap/ldap_source.h"
#include "harvelo/gui/main_form.h"
#include "harvelo/opening/opening.h"
#include "harvelo/opening/reload.h"
#include "harvelo/sources/groupwise/groupwise_source.h"
#include "harvelo/sources/outlook/outlook_source.h"
#include "harvelo/sources/tobit/tobit_source.h"
#include "harvelo/gui/wheel_to_arrow_filter.h"

namespace {

std::filesystem::path ProgramPath(const char* argv0) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) path = std::filesystem::absolute(argv0, error);
  return path;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool hasDisplay = harvelo::widgets::UseOffscreenPlatformWithoutDisplay();
  try {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Harvelo"));
    harvelo::gui::WheelToArrowFilter wheelFilter;
    app.installEventFilter(&wheelFilter);

    harvelo::engine::StartupContext context;
    context.programPath = ProgramPath(argv[0]);
    for (int i = 1; i < argc; ++i) context.parameters.emplace_back(argv[i]);
    context.hasDisplay = hasDisplay;
    context.errorStream = &std::cerr;

    harvelo::engine::JobPhases phases;
    harvelo::opening::SourceOpeners openers;
    harvelo::run::RunHooks runHooks = harvelo::run::DefaultRunHooks();
    harvelo::notesloop::AddNotesRunHooks(runHooks);
    harvelo::ldapsource::AddLdapSource(phases, openers, runHooks);
    openers.initOutlook = &harvelo::sources::InitOutlook;
    openers.initTobit = &harvelo::sources::InitTobit;
    openers.initGroupwise = &harvelo::sources::InitGroupwise;
    runHooks.syncOutlook = &harvelo::sources::SyncOutlook;
    runHooks.syncTobit = &harvelo::sources::SyncTobit;
    runHooks.syncGroupwise = &harvelo::sources::SyncGroupwise;
    phases.opening = harvelo::opening::OpeningPhase(openers);
    phases.reload = harvelo::opening::ReloadPhase(openers);
    phases.openTable2 = &harvelo::opening::OpenTable2;
    phases.run = [hooks = std::move(runHooks)](harvelo::engine::Job& job) {
      harvelo::run::BitBtn2Click(job, hooks);
    };
    phases.import = harvelo::import::ImportPhase();
    phases.releaseOnClose = &harvelo::sources::ReleaseOutlook;

    harvelo::gui::TForm1 form(std::move(phases),
                              hasDisplay ? harvelo::gui::DialogMode::Interactive
                                         : harvelo::gui::DialogMode::Headless,
                              &std::cerr);
    form.FormCreate(context);
    if (form.Job().EndRequested()) return static_cast<int>(form.Job().GetExitStatus());
    form.FormShow();
    app.exec();
    return static_cast<int>(form.Job().GetExitStatus());
  } catch (const std::exception& e) {
    std::cerr << "harvelo: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "harvelo: unknown error\n";
  }
  return static_cast<int>(harvelo::engine::ExitStatus::CouldNotStart);
}
