// Runs the built harvelo program without a display, as cron or a service would.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Finished {
  int exitStatus = -1;
  std::string errorOutput;
  std::chrono::milliseconds elapsed{};
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program with its arguments and no display; kills it after `deadline`.
std::optional<Finished> RunWithoutDisplay(const fs::path& program, const std::vector<std::string>& arguments,
                                          const fs::path& workFolder, std::chrono::milliseconds deadline) {
  const fs::path errorFile = workFolder / "stderr.txt";
  const Clock::time_point started = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    const int fd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    if (chdir(workFolder.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() - started > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Finished finished;
  finished.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  finished.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  finished.errorOutput = ReadAll(errorFile);
  return finished;
}

// A copy of the program in a folder of its own, so its log folder and WorkDir land there.
class ProgramCopy {
 public:
  ProgramCopy() {
    program_ = dir_ / "harvelo";
    fs::copy_file(HARVELO_PROGRAM_PATH, program_);
  }
  const fs::path& program() const { return program_; }
  const fs::path& folder() const { return dir_.path(); }
  std::string logText() const {
    std::string text;
    if (!fs::is_directory(dir_ / "log")) return text;
    for (const auto& entry : fs::directory_iterator(dir_ / "log")) text += ReadAll(entry.path());
    return text;
  }

 private:
  harvelo::test::TempDir dir_;
  fs::path program_;
};

TEST(HarveloProgram, MissingJobFileUnattendedEndsAtOnceWithStatus2) {
  ProgramCopy copy;
  const auto finished =
      RunWithoutDisplay(copy.program(), {"/AUTO", "/INI:missing.ini"}, copy.folder(), std::chrono::seconds(1));
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end within a second";
  EXPECT_EQ(finished->exitStatus, 2);
  EXPECT_NE(finished->errorOutput.find("Configfile: missing.inidoes not exist.\nPlease first run HarveloConfig.exe "
                                       "and configure a proper harvelo job"),
            std::string::npos)
      << finished->errorOutput;
  EXPECT_NE(copy.logText().find("(err): Configfile: missing.inidoes not exist."), std::string::npos);
}

TEST(HarveloProgram, JobFileLogsStartLinesAndEndsWhenTheSourceCannotBeOpened) {
  ProgramCopy copy;
  const fs::path job = copy.folder() / "nightly.ini";
  std::ofstream(job) << "[Defaults]\nDESTINATION_TurboDB=1\n[Quelle]\nTableName=people.dbf\n";
  const auto finished =
      RunWithoutDisplay(copy.program(), {"/auto", "/ini:" + job.string()}, copy.folder(), std::chrono::seconds(20));
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end";
  EXPECT_EQ(finished->exitStatus, 2);
  EXPECT_NE(finished->errorOutput.find("Source or destination could not be opened"), std::string::npos)
      << finished->errorOutput;
  const std::string log = copy.logText();
  EXPECT_EQ(log.rfind("**********************startup************************\n", 0), 0u) << log;
  EXPECT_NE(log.find(" harvelo Version "), std::string::npos);
  EXPECT_NE(log.find("b started with /auto\n"), std::string::npos);
  EXPECT_NE(log.find("(con): dbase, Excel or CSV is source\n"), std::string::npos);
  EXPECT_NE(log.find("(con): TurboDB is destination\n"), std::string::npos);
  EXPECT_NE(log.find("(inf): Could not open source "), std::string::npos) << log;
  EXPECT_TRUE(fs::is_directory(copy.folder() / "WorkDir"));
}

}  // namespace
