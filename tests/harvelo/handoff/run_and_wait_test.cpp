#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>

#include "common/files/unique_fd.h"
#include "handoff_test_programs.h"
#include "harvelo/handoff/run_and_wait.h"
#include "process_table.h"
#include "temp_dir.h"

using namespace harvelo::handoff;
using namespace std::chrono_literals;
using handoff_test::writeScript;
using harvelo::test::processRunning;

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds threadCpuTime() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(ts.tv_sec) +
                                                               std::chrono::nanoseconds(ts.tv_nsec));
}

class RunAndWaitTest : public ::testing::Test {
 protected:
  std::filesystem::path script(const std::string& name, const std::string& body) {
    const auto path = dir_ / "program folder" / name;
    writeScript(path, body);
    return path;
  }
  void TearDown() override { handoff_test::killLeftRunning(leftRunning_); }

  harvelo::test::TempDir dir_;
  BlockingProcessWaiter blocking_;
  pid_t leftRunning_ = -1;
};

TEST_F(RunAndWaitTest, ArgumentsArriveUnchangedWhateverTheyHold) {
  const auto program = dir_ / "folder with blanks" / "record me";
  handoff_test::writeArgvRecorder(program);
  const std::vector<std::string> arguments = {"/jobs/my job file.ini", "", "two  blanks", "quote\" and 'single'",
                                              "$HOME;rm -rf x|`id`", "*"};
  const auto result = RunAndWait({program, arguments}, 0, false, true, blocking_);
  EXPECT_EQ(result.outcome, RunOutcome::Exited);
  std::vector<std::string> expected = {program.string()};
  for (const auto& a : arguments) expected.push_back("[" + a + "]");
  EXPECT_EQ(handoff_test::recordedArgv(program), expected);
}

TEST_F(RunAndWaitTest, ReturnsTheExitCode) {
  const struct {
    const char* body;
    std::uint32_t code;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"kill -TERM $$", 128 + 15}};
  for (const auto& c : cases) {
    const auto result = RunAndWait({script("exit", c.body), {}}, 0, false, true, blocking_);
    EXPECT_EQ(result.outcome, RunOutcome::Exited) << c.body;
    EXPECT_EQ(result.code, c.code) << c.body;
  }
}

TEST_F(RunAndWaitTest, StartFailuresGiveTheErrorNumber) {
  const auto missing = RunAndWait({dir_ / "no such program", {}}, 0, false, true, blocking_);
  EXPECT_EQ(missing.outcome, RunOutcome::StartFailed);
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.code, static_cast<std::uint32_t>(ENOENT));

  const auto notExecutable = dir_ / "plain file";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  const auto denied = RunAndWait({notExecutable, {}}, 0, false, true, blocking_);
  EXPECT_EQ(denied.outcome, RunOutcome::StartFailed);
  EXPECT_EQ(denied.code, static_cast<std::uint32_t>(EACCES));
}

TEST_F(RunAndWaitTest, TimeLimitWithKillTerminatesTheProgram) {
  const auto start = Clock::now();
  const auto result = RunAndWaitFor({script("sleeper", "exec sleep 30"), {}}, 200ms, true, blocking_);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(result.outcome, RunOutcome::Terminated);
  EXPECT_EQ(result.code, 2u);
  EXPECT_GE(elapsed, 200ms);
  EXPECT_LT(elapsed, 5s);
  EXPECT_FALSE(processRunning(result.pid));
}

TEST(TimeLimitTest, MoreThanTheTimeoutInWholeSecondsMustHaveElapsed) {
  EXPECT_EQ(TimeLimitOf(0), 0ms);  // no limit
  EXPECT_EQ(TimeLimitOf(5), 6s);
  EXPECT_EQ(TimeLimitOf(65535), 65536s);
}

TEST_F(RunAndWaitTest, TimeLimitWithoutKillLeavesTheProgramRunning) {
  const auto result = RunAndWaitFor({script("sleeper", "exec sleep 30"), {}}, 200ms, false, blocking_);
  leftRunning_ = result.pid;
  EXPECT_EQ(result.outcome, RunOutcome::TimedOut);
  EXPECT_EQ(result.code, 1u);
  EXPECT_TRUE(processRunning(result.pid));
}

TEST_F(RunAndWaitTest, WaitingBlocksInsteadOfSpinning) {
  const auto cpuBefore = threadCpuTime();
  const auto start = Clock::now();
  const auto result = RunAndWait({script("short", "sleep 0.4"), {}}, 0, false, true, blocking_);
  EXPECT_EQ(result.outcome, RunOutcome::Exited);
  EXPECT_GE(Clock::now() - start, 400ms);
  EXPECT_LT(threadCpuTime() - cpuBefore, 100ms);
}

TEST_F(RunAndWaitTest, PumpingWaiterServesTheWindowAndSeesTheEndAtOnce) {
  int pumps = 0;
  PumpingProcessWaiter waiter([&pumps] { return ++pumps, false; }, 50ms);
  const auto start = Clock::now();
  const auto result = RunAndWait({script("short", "sleep 0.3"), {}}, 0, false, true, waiter);
  EXPECT_EQ(result.outcome, RunOutcome::Exited);
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_GE(pumps, 3);   // served about every 50 ms ...
  EXPECT_LE(pumps, 30);  // ... and not in a busy loop
}

TEST_F(RunAndWaitTest, QuitRequestLeavesTheProgramRunning) {
  PumpingProcessWaiter waiter([] { return true; });
  const auto result = RunAndWait({script("sleeper", "exec sleep 30"), {}}, 0, false, true, waiter);
  leftRunning_ = result.pid;
  EXPECT_EQ(result.outcome, RunOutcome::QuitRequested);
  EXPECT_TRUE(result.started());
  EXPECT_TRUE(processRunning(result.pid));
}

TEST_F(RunAndWaitTest, ProgramGetsNoDescriptorsOfTheCaller) {
  harvelo::UniqueFd inherited(::open("/dev/null", O_RDONLY));  // deliberately without O_CLOEXEC
  ASSERT_TRUE(inherited.valid());
  const auto listing = dir_ / "fds.txt";
  const auto result = RunAndWait(
      {script("fds", "ls /proc/$$/fd > \"$1\""), {listing.string()}}, 0, false, true, blocking_);
  EXPECT_EQ(result.code, 0u);
  std::vector<std::string> fds;
  std::ifstream in(listing);
  for (std::string fd; in >> fd;) fds.push_back(fd);
  EXPECT_FALSE(fds.empty());
  EXPECT_EQ(std::count(fds.begin(), fds.end(), std::to_string(inherited.get())), 0);
}

}  // namespace
