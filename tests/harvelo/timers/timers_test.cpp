// The timers that turn a started program into an interactive, unattended or scheduled one, driven on a
// simulated clock: the schedule check every 55 s against the job's start time, the one-second opening and
// what follows it, and the end of the program after a failed opening or an unattended run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harvelo/engine/job.h"
#include "harvelo/opening/opening.h"
#include "harvelo/engine/schedule_clock.h"
#include "simulated_timers.h"
#include "temp_dir.h"

namespace harvelo::engine {
namespace {

using test::At;
using test::SimulatedTimers;

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kDay = 24 * 60 * kMinute;

// "day HH:MM:SS" of a simulated time.
std::string TimeText(std::int64_t ms) {
  const std::int64_t seconds = ms / 1000;
  char text[48];
  std::snprintf(text, sizeof text, "%lld %02lld:%02lld:%02lld", static_cast<long long>(seconds / 86400),
                static_cast<long long>(seconds / 3600 % 24), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  return text;
}

// How the opening, the run and the import of a test job behave.
struct Behaviour {
  bool usable = true;          // Start is enabled after the opening
  std::string openingMessage;  // reported by an opening that leaves Start disabled
  bool openingThrows = false;
  std::int64_t runMs = 20000;  // simulated time a run takes (it processes messages every second)
  bool runThrows = false;
  bool runHasRecordErrors = false;
  bool withImport = true;                 // an import phase exists
  std::function<void(Job&)> realOpening;  // the program's own opening in place of the recorded one
};

// A job started in a folder of its own on a simulated clock, with phases that record when they ran. The
// run ends like the real one: the exit status of unattended and scheduled runs, and the end of the program
// after an unattended run.
class TimedJob {
 public:
  TimedJob(const std::string& jobText, std::vector<std::string> parameters, std::int64_t startMs,
           Behaviour behaviour = {})
      : ui_(startMs), behaviour_(std::move(behaviour)) {
    const std::filesystem::path jobFile = dir_ / "job.ini";
    std::ofstream(jobFile) << jobText;
    job_ = std::make_unique<Job>(ui_, Phases());
    job_->SetClock(ui_.Clock());
    ui_.Attach(*job_);
    StartupContext context;
    context.programPath = dir_ / "harvelo";
    context.parameters.push_back("/INI:" + jobFile.string());
    for (std::string& parameter : parameters) context.parameters.push_back(std::move(parameter));
    context.errorStream = &errors_;
    context.machineRegistryFolder = dir_ / "registry";
    job_->FormCreate(context);
    if (job_->EndRequested()) throw std::runtime_error("job did not start: " + job_->EndReason());
  }

  Job& job() { return *job_; }
  SimulatedTimers& ui() { return ui_; }
  Behaviour& behaviour() { return behaviour_; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  std::string errors() const { return errors_.str(); }
  bool MemoHas(const std::string& text) const {
    for (const std::string& line : ui_.memo) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> openings, runs, imports;  // simulated times of each phase's start

 private:
  JobPhases Phases() {
    JobPhases phases;
    phases.opening = [this](Job& job) {
      openings.push_back(TimeText(ui_.Now()));
      if (behaviour_.realOpening) return behaviour_.realOpening(job);
      if (behaviour_.openingThrows) throw std::runtime_error("connection to server lost");
      if (!behaviour_.openingMessage.empty()) job.ShowOrLog(behaviour_.openingMessage);
      job.Ui().SetEnabled(Control::BitBtn2, behaviour_.usable);
    };
    phases.run = [this](Job& job) {
      runs.push_back(TimeText(ui_.Now()));
      ui_.Work(behaviour_.runMs);
      if (behaviour_.runThrows) throw std::runtime_error("append failed");
      if (job.FAutoRun || job.FAutomode) {
        job.SetExitStatus(behaviour_.runHasRecordErrors ? ExitStatus::RunErrors : ExitStatus::Success);
      }
      if (job.FAutoRun) job.Ui().CloseMainForm();
    };
    if (behaviour_.withImport) {
      phases.import = [this](Job& job) {
        imports.push_back(TimeText(ui_.Now()));
        ui_.Work(2000);
        if (job.FAutoRun || job.FAutomode) job.BitBtn2Click();
      };
    }
    return phases;
  }

  test::TempDir dir_;
  SimulatedTimers ui_;
  Behaviour behaviour_;
  std::ostringstream errors_;
  std::unique_ptr<Job> job_;
};

// A behaviour with one or more settings changed: With([](Behaviour& b) { b.runMs = 5000; }).
template <typename Change>
Behaviour With(Change change) {
  Behaviour behaviour;
  change(behaviour);
  return behaviour;
}

const std::string kScheduled = "[Defaults]\nAuto=10:30\n";

// --- Scheduled runs -------------------------------------------------------------------------------------

// Started at 10:29:06.5: the checks fall on 10:30:02 and 10:30:57, both in the start minute.
TEST(ScheduledRun, TwoChecksInTheStartMinuteStartOnce) {
  TimedJob timed(kScheduled, {}, At("10:29:06") + 500, With([](Behaviour& b) { b.runMs = 5000; }));
  timed.ui().RunFor(5 * kMinute);
  std::vector<std::string> checks;
  for (std::int64_t at : timed.ui().FiredAt(Timer::Timer2)) checks.push_back(TimeText(at));
  ASSERT_GE(checks.size(), 3u);
  EXPECT_EQ(checks[0], "0 10:30:02");
  EXPECT_EQ(checks[1], "0 10:30:57");
  EXPECT_EQ(timed.openings, std::vector<std::string>{"0 10:30:03"});
  EXPECT_EQ(timed.runs, std::vector<std::string>{"0 10:30:03"});
  EXPECT_FALSE(timed.ui().Active(Timer::Timer1));
  EXPECT_TRUE(timed.ui().Active(Timer::Timer2));  // it keeps checking for the next day
  EXPECT_EQ(timed.ui().closeRequests, 0);
}

// Every day at the start time, with the start time read from the job file at each check.
TEST(ScheduledRun, RunsEveryDayAndFollowsAnEditedStartTime) {
  TimedJob timed(kScheduled, {}, At("09:00:00"));
  EXPECT_TRUE(timed.job().FAutomode);
  timed.ui().RunFor(kDay);
  timed.ui().RunFor(kDay);
  std::ofstream(timed.folder() / "job.ini") << "[Defaults]\nAuto=07:05\n";
  timed.ui().RunFor(kDay);
  ASSERT_EQ(timed.openings.size(), 3u);
  EXPECT_EQ(timed.openings[0].substr(0, 7), "0 10:30");
  EXPECT_EQ(timed.openings[1].substr(0, 7), "1 10:30");
  EXPECT_EQ(timed.openings[2].substr(0, 7), "3 07:05");
  EXPECT_EQ(timed.runs.size(), 3u);
}

// A run started by hand is still going on when the start time comes: that day's start is skipped, and the
// next day's start happens.
TEST(ScheduledRun, NoStartWhileARunIsInProgress) {
  TimedJob timed(kScheduled, {}, At("10:00:00"), With([](Behaviour& b) { b.runMs = 3 * kMinute; }));
  timed.ui().RunFor(At("10:29:00") - timed.ui().Now());
  timed.job().BitBtn2Click();  // the person's run, 10:29 to 10:32, processing messages as it works
  EXPECT_FALSE(timed.job().Busy());
  int checksInStartMinute = 0;
  for (std::int64_t at : timed.ui().FiredAt(Timer::Timer2)) {
    if (TimeText(at).substr(0, 7) == "0 10:30") ++checksInStartMinute;
  }
  EXPECT_GE(checksInStartMinute, 1);  // the checks came, inside the run
  timed.ui().RunFor(At("23:00:00") - timed.ui().Now());
  EXPECT_TRUE(timed.openings.empty());
  EXPECT_EQ(timed.runs.size(), 1u);

  timed.ui().RunFor(kDay);
  EXPECT_EQ(timed.openings.size(), 1u);
  EXPECT_EQ(timed.openings[0].substr(0, 7), "1 10:30");
}

// The start was decided (Timer1 runs its second) when a person starts a run: the opening must not close
// what that run works on.
TEST(ScheduledRun, PendingStartDuringARunByHandIsSkipped) {
  TimedJob timed(kScheduled, {}, At("10:28:10"), With([](Behaviour& b) { b.runMs = 30000; }));
  timed.ui().RunFor(At("10:30:01") - timed.ui().Now());
  ASSERT_TRUE(timed.ui().Active(Timer::Timer1));  // checked at 10:30:00.5, opening due at 10:30:01.5
  timed.job().BitBtn2Click();
  EXPECT_TRUE(timed.openings.empty());
  EXPECT_EQ(timed.runs.size(), 1u);
  EXPECT_FALSE(timed.ui().Active(Timer::Timer1));
  EXPECT_TRUE(timed.MemoHas("Start skipped: an opening, import or run is still in progress"));
  EXPECT_EQ(timed.ui().closeRequests, 0);
}

// A run that breaks off with an error clears the run state: the next day starts again.
TEST(ScheduledRun, RunThatBreaksOffDoesNotBlockTheNextDay) {
  TimedJob timed(kScheduled, {}, At("10:00:00"), With([](Behaviour& b) { b.runThrows = true; }));
  timed.ui().RunFor(kMinute * 40);
  ASSERT_EQ(timed.runs.size(), 1u);
  EXPECT_FALSE(timed.job().Busy());
  EXPECT_TRUE(timed.MemoHas("append failed"));
  EXPECT_EQ(timed.job().GetExitStatus(), ExitStatus::RunErrors);
  EXPECT_EQ(timed.ui().closeRequests, 0);  // a scheduled program keeps waiting

  timed.behaviour().runThrows = false;
  timed.ui().RunFor(kDay);
  EXPECT_EQ(timed.runs.size(), 2u);
  EXPECT_EQ(timed.job().GetExitStatus(), ExitStatus::Success);
}

// --- Unattended runs ------------------------------------------------------------------------------------

TEST(UnattendedRun, OpensRunsOnceAndEndsWithTheRunsStatus) {
  struct Case {
    const char* name;
    std::string jobText;
    bool recordErrors;
    ExitStatus status;
    bool imports;
  };
  const Case cases[] = {
      {"clean run; the start time is ignored", kScheduled, false, ExitStatus::Success, false},
      {"record errors", "", true, ExitStatus::RunErrors, false},
      {"CSV import starts the run", "[CSV]\naktiv=1\n", false, ExitStatus::Success, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimedJob timed(c.jobText, {"/AUTO"}, At("10:30:00"),
                   With([&](Behaviour& b) { b.runHasRecordErrors = c.recordErrors; }));
    EXPECT_FALSE(timed.job().FAutomode);
    timed.ui().RunFor(kMinute);
    EXPECT_EQ(timed.openings, std::vector<std::string>{"0 10:30:01"});
    EXPECT_EQ(timed.runs.size(), 1u);
    EXPECT_EQ(timed.imports.size(), c.imports ? 1u : 0u);
    EXPECT_TRUE(timed.ui().FiredAt(Timer::Timer2).empty());
    EXPECT_EQ(timed.ui().closeRequests, 1);
    EXPECT_EQ(timed.job().GetExitStatus(), c.status);
  }
}

// An unattended program ends whatever happens after the opening.
TEST(UnattendedRun, EndsWhenTheRunBreaksOffOrCannotStart) {
  TimedJob broken("", {"/AUTO"}, At("10:30:00"), With([](Behaviour& b) { b.runThrows = true; }));
  broken.ui().RunFor(kMinute);
  EXPECT_EQ(broken.ui().closeRequests, 1);
  EXPECT_EQ(broken.job().GetExitStatus(), ExitStatus::RunErrors);
  EXPECT_TRUE(broken.MemoHas("append failed"));
  EXPECT_TRUE(broken.ui().IsEnabled(Control::Beenden1));  // closing without the close question

  TimedJob noImport("[CSV]\naktiv=1\n", {"/AUTO"}, At("10:30:00"), With([](Behaviour& b) { b.withImport = false; }));
  noImport.ui().RunFor(kMinute);
  EXPECT_EQ(noImport.ui().closeRequests, 1);
  EXPECT_EQ(noImport.job().GetExitStatus(), ExitStatus::CouldNotStart);
  EXPECT_TRUE(noImport.runs.empty());
}

// --- Failed opening -------------------------------------------------------------------------------------

// In every mode a failed opening ends the program with status 2; interactively its message was shown,
// otherwise it was logged.
TEST(FailedOpening, EndsTheProgramInEveryMode) {
  struct Case {
    const char* name;
    std::string jobText;
    std::vector<std::string> parameters;
    bool throws;
    bool shown;
  };
  const Case cases[] = {
      {"interactive", "", {}, false, true},
      {"unattended", "", {"/AUTO"}, false, false},
      {"scheduled, at the start time", kScheduled, {}, false, false},
      {"scheduled, the opening breaks off", kScheduled, {}, true, false},
      {"unattended, the opening breaks off", "", {"/AUTO"}, true, false},
  };
  const std::string message = "Can not open destination phone";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimedJob timed(c.jobText, c.parameters, At("10:29:30"), With([&](Behaviour& b) {
                     b.usable = false;
                     b.openingMessage = message;
                     b.openingThrows = c.throws;
                   }));
    timed.ui().RunFor(2 * kMinute);
    EXPECT_EQ(timed.openings.size(), 1u);
    EXPECT_TRUE(timed.runs.empty());
    EXPECT_EQ(timed.ui().closeRequests, 1);
    EXPECT_EQ(timed.job().GetExitStatus(), ExitStatus::CouldNotStart);
    EXPECT_TRUE(timed.job().EndRequested());
    const std::string reported = c.throws ? "connection to server lost" : message;
    // An opening that broke off has only its error to tell; the messages of an opening that failed have
    // been shown, or (nobody watching) written to standard error, one by one.
    EXPECT_EQ(timed.job().EndReason(), "Source or destination could not be opened" +
                                           (c.throws ? ": " + reported : std::string()));
    if (c.shown) {
      EXPECT_EQ(timed.ui().messages, std::vector<std::string>{message});
    } else {
      EXPECT_TRUE(timed.ui().messages.empty());
      EXPECT_TRUE(timed.MemoHas(reported));
    }
    if (c.parameters.empty() == false) {
      EXPECT_NE(timed.errors().find(c.throws ? "harvelo: Source or destination could not be opened: " + reported
                                             : "harvelo: " + reported + "\nharvelo: Source or destination could not "
                                                                         "be opened\n"),
                std::string::npos)
          << timed.errors();
    }
    EXPECT_FALSE(timed.job().Busy());
  }
}

// The program's own opening, interactive, with a destination server that refuses connections: the
// person sees why, then the program ends.
TEST(FailedOpening, UnreachableDestinationInteractively) {
  int port = 0;
  {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
    close(fd);  // nothing listens there any more
  }
  const std::string jobText =
      "[Defaults]\nDESTINATION_postgres=1\nDESTINATION_postgres_host=127.0.0.1\n"
      "DESTINATION_postgres_port=" +
      std::to_string(port) + "\n[Ziel]\nDataBaseName=phones\nTableName=phone\nIndexName=id\n";
  TimedJob timed(jobText, {}, At("10:00:00"),
                 With([](Behaviour& b) { b.realOpening = opening::OpeningPhase(opening::SourceOpeners{}); }));
  timed.ui().RunFor(5000);
  ASSERT_EQ(timed.openings.size(), 1u);
  EXPECT_TRUE(timed.runs.empty());
  bool destinationReported = false;
  for (const std::string& message : timed.ui().messages) {
    if (message.find("Can not open destination phone") != std::string::npos) destinationReported = true;
  }
  EXPECT_TRUE(destinationReported) << ::testing::PrintToString(timed.ui().messages);
  EXPECT_EQ(timed.ui().closeRequests, 1);
  EXPECT_EQ(timed.job().GetExitStatus(), ExitStatus::CouldNotStart);
}

// --- The clock ------------------------------------------------------------------------------------------

// The start time is written "HH:MM" with 24 hours; the clock gives that form whatever the locale's time
// format is.
TEST(ScheduleClock, ReadsTwentyFourHourTimeWithLeadingZeros) {
  const char* savedTz = std::getenv("TZ");
  const std::string saved = savedTz ? savedTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t day = 1797206400;  // 2026-12-14 00:00 UTC
  const std::pair<std::time_t, ClockReading> cases[] = {
      {day + 9 * 3600 + 5 * 60 + 59, {"09:05", "2026-12-14"}},
      {day + 23 * 3600 + 59 * 60, {"23:59", "2026-12-14"}},
      {day + 24 * 3600, {"00:00", "2026-12-15"}},
      {day + 14 * 3600 + 30 * 60, {"14:30", "2026-12-14"}},
  };
  for (const auto& [when, expected] : cases) {
    const ClockReading reading = ReadingAt(when);
    EXPECT_EQ(reading.timeHhMm, expected.timeHhMm);
    EXPECT_EQ(reading.date, expected.date);
  }
  if (savedTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace harvelo::engine
