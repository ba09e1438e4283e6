// Start-up as a whole: the log it writes, the missing job file, the timers that lead to the opening, closing
// and the error handler.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "job_fixture.h"
#include "harvelo/log/program_log.h"
#include "test_env.h"

namespace harvelo::engine {
namespace {

std::string ReadFixture(const std::string& name) {
  std::ifstream in(test::fixturePath("harvelo/startup/" + name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The masked log with the version text replaced by "<version>".
std::string GoldenForm(const test::StartedJob& started) {
  std::string log = started.maskedLog();
  const std::string version = " Version " + log::GetFileVersionText() + "b ";
  for (std::size_t at = log.find(version); at != std::string::npos; at = log.find(version, at)) {
    log.replace(at, version.size(), " Version <version> ");
  }
  return log;
}

TEST(StartupLog, UnattendedTableJobMatchesGolden) {
  test::StartedJob started(
      "[Defaults]\nDESTINATION_TurboDB=1\n[Quelle]\nTableName=people.dbf\n[Excel]\naktiv=1\n[LDS]\naktiv=1\n",
      test::WithParameters({"/AUTO"}));
  EXPECT_TRUE(started.job().FLogOpen);
  EXPECT_EQ(GoldenForm(started), ReadFixture("unattended_table_job.log"));
}

TEST(StartupLog, TemplateJobWithProblemsMatchesGolden) {
  test::StartedJob started(
      "[Defaults]\nLDAP=1\nDESTINATION_dbase=1\nAuto=23:59\n[WendrixTemplate]\naktiv=1\ntemplate_name=\n");
  EXPECT_EQ(GoldenForm(started), ReadFixture("scheduled_template_job.log"));
  EXPECT_TRUE(started.ui().messages.empty());  // scheduled: every message is logged
}

// With [Defaults] log=0 the file receives the two start lines only; the memo still gets every line.
TEST(StartupLog, LogSwitchedOffKeepsOnlyStartLines) {
  test::StartedJob started("[Defaults]\nlog=0\n");
  EXPECT_EQ(GoldenForm(started), ReadFixture("log_switched_off.log"));
  EXPECT_EQ(started.ui().memo, (std::vector<std::string>{"Database is source", "postgreSQL is destination"}));
}

TEST(StartupLog, OdbcAndDbaseDestinationSummaries) {
  test::StartedJob odbc("[Defaults]\nDESTINATION_SQL=1\nSOURCE_SQL=1\n");
  EXPECT_EQ(odbc.ui().memo, (std::vector<std::string>{"Database is source", "ODBC database is destination"}));
  test::StartedJob dbase("[Defaults]\nDESTINATION_dbase=1\n[CSV]\naktiv=1\n");
  EXPECT_EQ(dbase.ui().memo, (std::vector<std::string>{"Source data is CSV", "dbase is destination"}));
}

// --- Missing job file ---------------------------------------------------------------------------------

const std::string kMissingTail = "does not exist.\rPlease first run HarveloConfig.exe and configure a proper harvelo job";

TEST(MissingJobFile, InteractiveShowsTheMessage) {
  test::StartedJob started("", test::WithoutJobFile({}, true));
  EXPECT_EQ(started.ui().messages, std::vector<std::string>{"Configfile: " + started.jobFile().string() + kMissingTail});
  EXPECT_TRUE(started.job().EndRequested());
  EXPECT_EQ(started.job().GetExitStatus(), ExitStatus::CouldNotStart);
  EXPECT_TRUE(started.errors().empty());
}

TEST(MissingJobFile, UnattendedOrWithoutDisplayWritesErrorStreamAndLog) {
  for (const bool autoRun : {true, false}) {
    // Unattended with a display, or interactive without one.
    test::StartedJob started("", test::WithoutJobFile(autoRun ? std::vector<std::string>{"/AUTO"}
                                                              : std::vector<std::string>{},
                                                      autoRun));
    const std::string message = "Configfile: " + started.jobFile().string() + kMissingTail;
    EXPECT_TRUE(started.ui().messages.empty());
    EXPECT_EQ(started.errors(), "harvelo: Configfile: " + started.jobFile().string() +
                                    "does not exist. - Please first run HarveloConfig.exe and configure a proper "
                                    "harvelo job\n");
    // One line in the log file too: no bare carriage return.
    EXPECT_NE(started.maskedLog().find("<time> (err): Configfile: " + started.jobFile().string() +
                                       "does not exist. - Please first run"),
              std::string::npos)
        << started.maskedLog();
    EXPECT_TRUE(started.job().EndRequested());
  }
}

// Every "err" line of an unattended run, or of a scheduled run without a display, reaches standard error from
// the start-up to the end; a window that someone may watch keeps them in the log.
TEST(ErrorLines, ReachStandardErrorWhenNobodyCanWatchTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
    const char* autoTime;
    bool hasDisplay;
    bool onStandardError;
  };
  const Case cases[] = {
      {"unattended", {"/AUTO"}, "", true, true},
      {"scheduled without a display", {}, "10:30", false, true},
      {"scheduled with a display", {}, "10:30", true, false},
      {"interactive", {}, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StartOptions options = test::WithParameters(c.parameters);
    options.hasDisplay = c.hasDisplay;
    test::StartedJob started(std::string("[Defaults]\nDESTINATION_TurboDB=1\nAuto=") + c.autoTime +
                                 "\n[Quelle]\nTableName=people.dbf\nAnzahl=40\n",
                             options);
    started.job().LogLine("A record could not be changed: disk full", "err");
    started.job().LogLine("Start", "inf");
    // A failure equal to the one before it is a failure of its own.
    started.job().LogRefusedRecord("500", "value too long");
    started.job().LogRefusedRecord("501", "value too long");
    started.job().LogLine("value too long", "err");
    started.job().LogLine("value too long", "err");
    const std::string expected = c.onStandardError
                                     ? "harvelo: [Quelle] Anzahl 40 is outside 0..39; 39 field mappings are used\n"
                                       "harvelo: A record could not be changed: disk full\n"
                                       "harvelo: 500: value too long\n"
                                       "harvelo: 501: value too long\n"
                                       "harvelo: value too long\n"
                                       "harvelo: value too long\n"
                                     : "";
    EXPECT_EQ(started.errors(), expected);
  }
}

// A job file that exists but cannot be read would otherwise run with every setting at its default.
TEST(MissingJobFile, UnreadableJobFileEndsWithItsReason) {
  test::TempDir folder;
  const std::filesystem::path huge = folder / "huge.ini";
  std::ofstream(huge) << "[Defaults]\n";
  std::filesystem::resize_file(huge, 65u * 1024u * 1024u);  // sparse: larger than any job file may be
  test::ScriptedUi ui;
  std::ostringstream errors;
  Job job(ui);
  StartupContext context{folder / "harvelo", {"/AUTO", "/INI:" + huge.string()}, true, &errors, folder / "registry"};
  job.FormCreate(context);
  EXPECT_TRUE(job.EndRequested());
  EXPECT_EQ(job.GetExitStatus(), ExitStatus::CouldNotStart);
  EXPECT_NE(errors.str().find("Configfile: " + huge.string() + " cannot be read: larger than 64 MB"),
            std::string::npos)
      << errors.str();
}

// --- Timers -------------------------------------------------------------------------------------------

TEST(Timers, StartTimerHandsOverByMode) {
  test::StartedJob interactive("");
  EXPECT_TRUE(interactive.ui().timers[Timer::Timer3]);
  interactive.job().Timer3Timer();
  EXPECT_FALSE(interactive.ui().timers[Timer::Timer3]);
  EXPECT_TRUE(interactive.ui().timers[Timer::Timer1]);
  EXPECT_FALSE(interactive.ui().timers[Timer::Timer2]);

  test::StartedJob scheduled("[Defaults]\nAuto=06:30\n");
  scheduled.job().Timer3Timer();
  EXPECT_TRUE(scheduled.ui().timers[Timer::Timer2]);
  EXPECT_FALSE(scheduled.ui().timers[Timer::Timer1]);
}

TEST(Timers, WithoutOpeningTheProgramEndsWithStatus2) {
  test::StartedJob started("", test::WithParameters({"/AUTO"}));
  started.job().Timer1Timer();
  EXPECT_EQ(started.ui().closeRequests, 1);
  EXPECT_EQ(started.job().GetExitStatus(), ExitStatus::CouldNotStart);
  EXPECT_NE(started.errors().find("Opening source and destination is not available"), std::string::npos);
  EXPECT_NE(started.maskedLog().find(
                "<time> (inf): Opening source and destination is not available in this build of harvelo\n"),
            std::string::npos);
}

struct PhaseCalls {
  int opening = 0;
  int run = 0;
  int import = 0;
};

JobPhases CountingPhases(PhaseCalls& calls, bool sourceAndDestinationUsable) {
  JobPhases phases;
  phases.opening = [&calls, sourceAndDestinationUsable](Job& job) {
    ++calls.opening;
    job.Ui().SetEnabled(Control::BitBtn2, sourceAndDestinationUsable);
  };
  phases.run = [&calls](Job&) { ++calls.run; };
  phases.import = [&calls](Job&) { ++calls.import; };
  return phases;
}

TEST(Timers, OpenedUnattendedJobRunsOrImports) {
  PhaseCalls calls;
  test::StartedJob runJob("", test::WithParameters({"/AUTO"}, CountingPhases(calls, true)));
  runJob.job().Timer1Timer();
  EXPECT_EQ(calls.opening, 1);
  EXPECT_EQ(calls.run, 1);
  EXPECT_EQ(calls.import, 0);
  EXPECT_EQ(runJob.ui().closeRequests, 0);

  PhaseCalls importCalls;
  test::StartedJob importJob("[CSV]\naktiv=1\n", test::WithParameters({"/AUTO"}, CountingPhases(importCalls, true)));
  importJob.job().Timer1Timer();
  EXPECT_EQ(importCalls.import, 1);
  EXPECT_EQ(importCalls.run, 0);

  PhaseCalls interactiveCalls;
  test::StartedJob interactive("", test::WithParameters({}, CountingPhases(interactiveCalls, true)));
  interactive.job().Timer1Timer();
  EXPECT_EQ(interactiveCalls.run, 0);  // the person starts the job
  EXPECT_EQ(interactive.ui().closeRequests, 0);
}

TEST(Timers, FailedOpeningClosesInEveryMode) {
  PhaseCalls calls;
  test::StartedJob interactive("", test::WithParameters({}, CountingPhases(calls, false)));
  interactive.job().Timer1Timer();
  EXPECT_EQ(interactive.ui().closeRequests, 1);
  EXPECT_EQ(calls.run, 0);
  EXPECT_EQ(interactive.job().GetExitStatus(), ExitStatus::CouldNotStart);
}

TEST(Timers, ScheduleStartsOncePerStartTimeAndNeverWhileBusy) {
  PhaseCalls calls;
  JobPhases phases = CountingPhases(calls, true);
  bool checkedWhileBusy = false;
  phases.run = [&](Job& job) {
    ++calls.run;
    job.Ui().SetTimerEnabled(Timer::Timer1, false);
    job.Timer2Timer({"06:30", "2026-12-15"});  // the next day's start time during a run
    checkedWhileBusy = true;
  };
  test::StartedJob started("[Defaults]\nAuto=06:30\n", test::WithParameters({}, phases));
  test::ScriptedUi& ui = started.ui();

  started.job().Timer2Timer({"06:29", "2026-12-14"});
  EXPECT_FALSE(ui.timers[Timer::Timer1]);
  started.job().Timer2Timer({"06:30", "2026-12-14"});
  EXPECT_TRUE(ui.timers[Timer::Timer1]);
  ui.timers[Timer::Timer1] = false;
  started.job().Timer2Timer({"06:30", "2026-12-14"});  // the same minute checked again
  EXPECT_FALSE(ui.timers[Timer::Timer1]);

  started.job().Timer1Timer();
  EXPECT_TRUE(checkedWhileBusy);
  EXPECT_EQ(calls.run, 1);
  EXPECT_FALSE(ui.timers[Timer::Timer1]);  // no start inside the run
  started.job().Timer2Timer({"06:30", "2026-12-15"});
  EXPECT_TRUE(ui.timers[Timer::Timer1]);  // the next day starts again
}

// --- Closing and the error handler --------------------------------------------------------------------

TEST(Closing, AsksOnlyWhileARunDisabledClose) {
  test::StartedJob started("");
  EXPECT_TRUE(started.job().FormCloseQuery());
  EXPECT_TRUE(started.ui().questions.empty());

  started.ui().SetEnabled(Control::Beenden1, false);
  started.ui().yesNoAnswers = {false, true};
  EXPECT_FALSE(started.job().FormCloseQuery());
  EXPECT_EQ(started.ui().questions.back(),
            "While processing you should not close Harvelo!\rDo you want to close anyway?");
  EXPECT_EQ(started.job().GetExitStatus(), ExitStatus::Success);
  EXPECT_TRUE(started.job().FormCloseQuery());
  EXPECT_EQ(started.job().GetExitStatus(), ExitStatus::RunErrors);  // a run closed half-way is aborted
}

TEST(Closing, GoodByeLineAndPlacementRule) {
  test::StartedJob interactive("");
  EXPECT_TRUE(interactive.job().FormClose(true));
  EXPECT_FALSE(interactive.job().FormClose(false));
  EXPECT_EQ(interactive.ui().memo.back(), "Harvelo closed - good bye");
  test::StartedJob unattended("", test::WithParameters({"/AUTO"}));
  EXPECT_FALSE(unattended.job().FormClose(true));
  test::StartedJob minimized("", test::WithParameters({"/MIN"}));
  EXPECT_FALSE(minimized.job().FormClose(true));

  // The sources' objects are released first; a failure there does not keep the window open.
  engine::JobPhases phases;
  std::size_t linesAtRelease = 0;
  phases.releaseOnClose = [&linesAtRelease](engine::Job& job) {
    linesAtRelease = dynamic_cast<test::ScriptedUi&>(job.Ui()).memo.size();
    throw std::runtime_error("cannot release");
  };
  test::StartedJob releasing("", test::WithParameters({}, std::move(phases)));
  EXPECT_TRUE(releasing.job().FormClose(true));
  EXPECT_EQ(linesAtRelease + 1, releasing.ui().memo.size());
  EXPECT_EQ(releasing.ui().memo.back(), "Harvelo closed - good bye");
}

TEST(ErrorHandler, LogsEnablesAndResetsCursor) {
  test::StartedJob started("");
  started.ui().SetEnabled(Control::Form, false);
  started.ui().SetBusyCursor(true);
  started.job().AppException("lookup failed: connection lost");
  EXPECT_TRUE(started.ui().IsEnabled(Control::Form));
  EXPECT_FALSE(started.ui().busyCursor);
  EXPECT_TRUE(started.ui().messages.empty());
  EXPECT_NE(started.maskedLog().find("<time> (err): lookup failed: connection lost\n"), std::string::npos);
}

TEST(About, FirstLineNamesVersion) {
  test::StartedJob started("");
  const std::string about = started.job().AboutText();
  EXPECT_EQ(about.substr(0, about.find('\n')),
            "Harvelo " + log::GetFileVersionText() + "b for Vista/7/8/Server2003/Server2008(R2)/Server2012(R2)/Server2019");
}

}  // namespace
}  // namespace harvelo::engine
