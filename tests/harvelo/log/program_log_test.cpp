#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/ini/ini_file.h"
#include "harvelo/log/program_log.h"
#include "log_test_support.h"
#include "temp_dir.h"

namespace harvelo::log {
namespace {

using test::fileText;
using test::localTime;

// A program folder with a job file, a log started at a fixed time, and the memo and dialogs collected.
class ProgramLogTest : public ::testing::Test {
 protected:
  ProgramLogTest() : job_(dir_ / "job.ini") {
    setLogSwitch("1");
    log_.setMemoSink([this](const std::string& line) { memo_.push_back(line); });
  }

  void setLogSwitch(const std::string& value) {
    std::ofstream(dir_ / "job.ini", std::ios::trunc) << "[Defaults]\nlog=" << value << "\n";
  }
  std::filesystem::path logFile() const { return dir_ / "log" / "14122026-harvelo.log"; }

  harvelo::test::TempDir dir_;
  IniFile job_;
  Clock::time_point now_ = localTime(2026, 12, 14, 9, 5, 7);
  ProgramLog log_{&job_, test::kGerman, [this] { return now_; }};
  std::vector<std::string> memo_;
};

TEST_F(ProgramLogTest, StartLinesThenOneLinePerMessageInEveryCategory) {
  ASSERT_TRUE(log_.start(dir_.path(), "harvelo"));
  EXPECT_EQ(log_.filePath(), logFile());
  log_.writeStartLines("1.0.0.0b", false);
  for (const auto category : {kInf, kErr, kCon, kDom, kExt}) log_.LogLine("message " + std::string(category), category);
  now_ += std::chrono::milliseconds(400);
  log_.LogLine("same second", kInf);

  EXPECT_EQ(fileText(logFile()),
            "**********************startup************************\n"
            "14.12.2026 09:05:07 harvelo Version 1.0.0.0b started\n"
            "14.12.2026 09:05:07 (inf): message inf\n"
            "14.12.2026 09:05:07 (err): message err\n"
            "14.12.2026 09:05:07 (con): message con\n"
            "14.12.2026 09:05:07 (dom): message dom\n"
            "14.12.2026 09:05:07 (ext): message ext\n"
            "14.12.2026 09:05:07 (inf): same second\n");
  EXPECT_EQ(memo_, (std::vector<std::string>{"message inf", "message err", "message con", "message dom",
                                             "message ext", "same second"}));
}

TEST_F(ProgramLogTest, LogSwitchIsReadAtEveryLine) {
  ASSERT_TRUE(log_.start(dir_.path(), "harvelo"));
  setLogSwitch("0");
  log_.writeStartLines("1.0.0.0b", true);
  log_.LogLine("off", kInf);
  setLogSwitch("yes");  // not numeric: the default (on) applies
  log_.LogLine("on again", kInf);
  setLogSwitch("0x0");
  log_.LogLine("off again", kErr);

  EXPECT_EQ(fileText(logFile()),
            "**********************startup************************\n"
            "14.12.2026 09:05:07 harvelo Version 1.0.0.0b started with /auto\n"
            "14.12.2026 09:05:07 (inf): on again\n");
  EXPECT_EQ(memo_, (std::vector<std::string>{"off", "on again", "off again"}));
}

TEST_F(ProgramLogTest, WrittenLinesSurviveACrash) {
  std::cout.flush();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ProgramLog crashing(&job_, test::kGerman, [this] { return now_; });
    crashing.start(dir_.path(), "harvelo");
    crashing.LogLine("before the crash", kInf);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(fileText(logFile()), "14.12.2026 09:05:07 (inf): before the crash\n");

  // Still open in this process: the line is in the file before the log is closed.
  ASSERT_TRUE(log_.start(dir_.path(), "harvelo"));
  log_.LogLine("while open", kInf);
  EXPECT_EQ(fileText(logFile()), "14.12.2026 09:05:07 (inf): before the crash\n"
                                 "14.12.2026 09:05:07 (inf): while open\n");
}

TEST_F(ProgramLogTest, SecondStartOnTheSameDayAppends) {
  ASSERT_TRUE(log_.start(dir_.path(), "harvelo"));
  log_.writeStartLines("1b", false);
  log_.LogLine("first run", kInf);
  ProgramLog second(&job_, test::kGerman, [this] { return now_ + std::chrono::hours(2); });
  ASSERT_TRUE(second.start(dir_.path(), "harvelo"));
  second.writeStartLines("1b", false);
  EXPECT_EQ(fileText(logFile()),
            "**********************startup************************\n"
            "14.12.2026 09:05:07 harvelo Version 1b started\n"
            "14.12.2026 09:05:07 (inf): first run\n"
            "**********************startup************************\n"
            "14.12.2026 11:05:07 harvelo Version 1b started\n");
}

TEST_F(ProgramLogTest, MissingLogFolderMeansMemoOnly) {
  std::vector<std::string> reports;
  log_.setFileFailureReport([&reports](const std::string& reason) { reports.push_back(reason); });
  std::ofstream(dir_ / "blocked") << "a file where the program folder should be";
  EXPECT_FALSE(log_.start(dir_ / "blocked", "harvelo"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("The log file cannot be written: ", 0), 0u) << reports[0];
  EXPECT_NE(reports[0].find((dir_ / "blocked").string()), std::string::npos) << reports[0];
  EXPECT_FALSE(log_.isOpen());
  log_.writeStartLines("1b", false);
  log_.LogLine("still shown", kInf);
  ASSERT_EQ(memo_.size(), 2u);
  EXPECT_NE(memo_[0].find("log"), std::string::npos) << memo_[0];
  EXPECT_EQ(memo_[1], "still shown");
}

TEST_F(ProgramLogTest, WriteFailureGoesToTheMemoAndTheCallerGoesOn) {
  std::filesystem::create_directory(dir_ / "log");
  std::filesystem::create_symlink("/dev/full", logFile());
  std::vector<std::string> reports;
  log_.setFileFailureReport([&reports](const std::string& reason) { reports.push_back(reason); });
  ASSERT_TRUE(log_.start(dir_.path(), "harvelo"));
  log_.LogLine("disk full", kErr);
  log_.LogLine("still full", kErr);
  EXPECT_EQ(reports.size(), 1u);  // once, not at every line
  ASSERT_EQ(memo_.size(), 6u);
  EXPECT_EQ(memo_[0], "disk full");
  EXPECT_EQ(memo_[1], "Error in hlog");
  EXPECT_NE(memo_[2].find("space"), std::string::npos) << memo_[2];
}

TEST_F(ProgramLogTest, ShowOrLogShowsOnlyWhenSomebodyWatches) {
  std::vector<std::string> shown;
  bool scheduled = false;
  log_.setMessageBox([&](const std::string& message) { shown.push_back(message); });
  log_.setMessagesLogged([&] { return scheduled; });
  ASSERT_TRUE(log_.start(dir_.path(), "harvelo"));

  log_.ShowOrLog("Can not open destination x");
  scheduled = true;
  log_.ShowOrLog("nobody watches");

  EXPECT_EQ(shown, std::vector<std::string>{"Can not open destination x"});
  EXPECT_EQ(memo_, std::vector<std::string>{"nobody watches"});
  EXPECT_EQ(fileText(logFile()), "14.12.2026 09:05:07 (inf): nobody watches\n");
}

TEST_F(ProgramLogTest, PasswordsNeverReachALine) {
  std::vector<std::string> shown;
  log_.setMessageBox([&](const std::string& message) { shown.push_back(message); });
  log_.addSecret("s3cr3t!");
  log_.addSecret("abc");  // too short to mask
  ASSERT_TRUE(log_.start(dir_.path(), "harvelo"));
  log_.LogLine("login failed: PWD=s3cr3t!;UID=abc", kErr);
  log_.ShowOrLog("s3cr3t!s3cr3t!");
  EXPECT_EQ(memo_, std::vector<std::string>{"login failed: PWD=****;UID=abc"});
  EXPECT_EQ(shown, std::vector<std::string>{"********"});
  EXPECT_EQ(fileText(logFile()).find("s3cr3t"), std::string::npos);
}

TEST(ProgramVersion, FourNumbers) {
  const std::string version = GetFileVersionText();
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
}

}  // namespace
}  // namespace harvelo::log
