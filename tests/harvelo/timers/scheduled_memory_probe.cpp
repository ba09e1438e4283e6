// A scheduled harvelo driven through many daily starts in a few seconds: the main window on the offscreen
// platform, the program's own opening and run, a dBase source and a TurboDB destination made here, and a
// clock that moves on by one day per start. Prints the resident memory after run 20 and after the last run
// (scheduled_memory_test.sh compares them).
//
//   harvelo_scheduled_memory_probe [runs] [records]
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "db/dataset/dataset.h"
#include "harvelo/import/import_phase.h"
#include "harvelo/run/job_run.h"
#include "harvelo/gui/main_form.h"
#include "harvelo/opening/opening.h"
#include "harvelo/opening/reload.h"
#include "run_fixture.h"
#include "temp_dir.h"

namespace {

using harvelo::engine::Timer;

// VmRSS of this process in kB (0 when it cannot be read).
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

harvelo::engine::JobPhases ProgramPhases() {
  harvelo::engine::JobPhases phases;
  const harvelo::opening::SourceOpeners openers;
  phases.opening = harvelo::opening::OpeningPhase(openers);
  phases.reload = harvelo::opening::ReloadPhase(openers);
  phases.run = [hooks = harvelo::run::DefaultRunHooks()](harvelo::engine::Job& job) {
    harvelo::run::BitBtn2Click(job, hooks);
  };
  phases.import = harvelo::import::ImportPhase();
  return phases;
}

// "2027-MM-DD"-like date text for day `day` (only its difference from the previous day matters).
std::string DayText(int day) { return "day-" + std::to_string(day); }

int Fail(const std::string& reason) {
  std::cerr << "harvelo_scheduled_memory_probe: " << reason << '\n';
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  const int records = argc > 2 ? std::atoi(argv[2]) : 100;
  if (runs < 20 || records < 1) return Fail("runs must be at least 20 and records at least 1");
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
  try {
    harvelo::test::TempDir dir;
    setenv("HARVELO_REGISTRY_MACHINE_DIR", (dir / "machine-registry").c_str(), 1);
    setenv("HARVELO_REGISTRY_USER_DIR", (dir / "user-registry").c_str(), 1);
    std::filesystem::create_directory(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    harvelo::test::Rows rows;
    for (int i = 0; i < records; ++i) {
      const std::string n = std::to_string(i);
      rows.push_back({"K" + n, "Name " + n, "First " + n, "030 " + n, "0170 " + n});
    }
    harvelo::test::WriteDbaseSource(dir.path(), rows);
    harvelo::test::CreateTurboDestination(dir.path());
    std::ofstream(dir / "job.ini") << harvelo::test::JobText(
        {{"Defaults.Auto", "06:30"}, {"Defaults.Loesche_nicht_vorhandene", "1"}, {"Defaults.log", "1"}});

    QApplication app(argc, argv);
    harvelo::gui::TForm1 form(ProgramPhases(), harvelo::gui::DialogMode::Headless, &std::cerr);
    harvelo::engine::StartupContext context;
    context.programPath = dir / "harvelo";
    context.parameters = {"/INI:" + (dir / "job.ini").string()};
    context.hasDisplay = false;
    context.errorStream = &std::cerr;
    context.machineRegistryFolder = dir / "machine-registry";
    form.FormCreate(context);
    harvelo::engine::Job& job = form.Job();
    if (job.EndRequested()) return Fail("start-up ended the program: " + job.EndReason());
    if (!job.FAutomode) return Fail("the job is not scheduled");

    int day = 0;
    job.SetClock([&day] { return harvelo::engine::ClockReading{"06:30", DayText(day)}; });
    job.Timer3Timer();
    if (!form.IsTimerActive(Timer::Timer2)) return Fail("the schedule check was not started");

    long after20 = 0;
    for (day = 1; day <= runs; ++day) {
      job.Timer2Timer();
      if (!form.IsTimerActive(Timer::Timer1)) return Fail("no start on day " + std::to_string(day));
      job.Timer1Timer();
      QCoreApplication::processEvents();
      if (job.EndRequested()) return Fail("run " + std::to_string(day) + " ended the program: " + job.EndReason());
      if (job.FProcessedCount + job.FErrorCount != records && day > 1) {
        return Fail("run " + std::to_string(day) + " processed " + std::to_string(job.FProcessedCount) + " of " +
                    std::to_string(records) + " records");
      }
      if (job.Data.Table1 && job.Data.Table1->isOpen()) return Fail("the source stayed open after a run");
      if (day == 20 || day % 100 == 0 || day == runs) {
        const long resident = ResidentKb();
        if (day == 20) after20 = resident;
        std::cout << "rss_after_run_" << day << "_kb=" << resident << std::endl;
      }
    }
    std::cout << "runs=" << runs << " records=" << records << " growth_after_run_20_kb=" << ResidentKb() - after20
              << '\n';
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
