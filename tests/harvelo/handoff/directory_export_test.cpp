#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "common/ini/ini_file.h"
#include "handoff_test_programs.h"
#include "harvelo/handoff/directory_export.h"
#include "temp_dir.h"

using namespace harvelo::handoff;

namespace {

struct Line {
  std::string text, category;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Line& l) { return os << "(" << l.category << ") " << l.text; }

class DirectoryExportTest : public ::testing::Test {
 protected:
  DirectoryExportTest() : programFolder_(dir_ / "Harvelo program folder"), jobFile_(dir_ / "my jobs" / "job file.ini") {
    std::filesystem::create_directories(programFolder_);
    std::filesystem::create_directories(jobFile_.parent_path());
  }
  DirectoryExportEnd run(bool aktiv, ProcessWaiter& waiter) {
    std::ofstream(jobFile_, std::ios::binary) << "[LDS]\r\naktiv=" << (aktiv ? 1 : 0) << "\r\n";
    harvelo::IniFile ini(jobFile_);
    return StartDirectoryExport({ini, programFolder_, jobFile_.string(),
                                 [this](const std::string& t, const std::string& c) { log_.push_back({t, c}); },
                                 [this](const std::string& t) { panel_.push_back(t); }, waiter});
  }
  std::filesystem::path program() const { return programFolder_ / "HarveloLDS"; }
  std::string commandLine() const { return "\"" + program().string() + "\" \"" + jobFile_.string() + "\""; }

  harvelo::test::TempDir dir_;
  std::filesystem::path programFolder_;
  std::filesystem::path jobFile_;
  std::vector<Line> log_;
  std::vector<std::string> panel_;
  BlockingProcessWaiter blocking_;
};

TEST_F(DirectoryExportTest, OffDoesNothing) {
  handoff_test::writeArgvRecorder(program());
  EXPECT_EQ(run(false, blocking_), DirectoryExportEnd::NotAsked);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(panel_.empty());
  EXPECT_TRUE(handoff_test::recordedArgv(program()).empty());
}

TEST_F(DirectoryExportTest, StartsTheProgramWithTheJobFileAsItsOnlyArgument) {
  for (int exitCode : {0, 1, 3, 259 % 256}) {
    SCOPED_TRACE(exitCode);
    log_.clear();
    panel_.clear();
    handoff_test::writeArgvRecorder(program(), exitCode);
    EXPECT_EQ(run(true, blocking_), DirectoryExportEnd::Finished);
    EXPECT_EQ(handoff_test::recordedArgv(program()),
              (std::vector<std::string>{program().string(), "[" + jobFile_.string() + "]"}));
    EXPECT_EQ(log_, (std::vector<Line>{{"Will synch LDS now...", "inf"},
                                       {"executing " + commandLine(), "inf"},
                                       {"ready - success executing " + program().string(), "inf"}}));
    EXPECT_EQ(panel_, (std::vector<std::string>{"Executing LDS Synch", "LDS Synch Ready"}));
  }
}

TEST_F(DirectoryExportTest, MissingProgramGivesTheErrorLine) {
  EXPECT_EQ(run(true, blocking_), DirectoryExportEnd::Finished);
  EXPECT_EQ(log_, (std::vector<Line>{{"Will synch LDS now...", "inf"},
                                     {"executing " + commandLine(), "inf"},
                                     {"ready - error while executing " + program().string(), "inf"}}));
  EXPECT_EQ(panel_, (std::vector<std::string>{"Executing LDS Synch", "LDS Synch Ready"}));
}

TEST_F(DirectoryExportTest, QuitWhileWaitingEndsWithoutReadyLine) {
  handoff_test::writeScript(program(), "sleep 0.2\nprintf done > \"$(dirname \"$0\")/finished\"");
  PumpingProcessWaiter quitting([] { return true; });
  EXPECT_EQ(run(true, quitting), DirectoryExportEnd::QuitRequested);
  EXPECT_EQ(log_, (std::vector<Line>{{"Will synch LDS now...", "inf"}, {"executing " + commandLine(), "inf"}}));
  EXPECT_EQ(panel_, std::vector<std::string>{"Executing LDS Synch"});
  // the export runs on by itself and finishes its work
  for (int i = 0; i < 300 && !std::filesystem::exists(programFolder_ / "finished"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(programFolder_ / "finished"));
}

}  // namespace
