#pragma once
// A copy of a built program in a fresh folder of its own, run without a display as cron or a service
// would start it. The copy's log folder, WorkDir and registry files land in that folder.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace harvelo::test {

// The whole content of a file ("" when it cannot be read).
std::string readFileText(const std::filesystem::path& path);

struct ProgramResult {
  int exitStatus = -1;  // -1: ended by a signal
  std::string errorOutput;
  std::chrono::milliseconds elapsed{};
};

class ProgramCopy {
 public:
  // Copies `builtProgram` (default: build/bin/harvelo) into a new folder.
  explicit ProgramCopy(const std::filesystem::path& builtProgram = {});

  const std::filesystem::path& folder() const { return dir_.path(); }
  const std::filesystem::path& program() const { return program_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return dir_ / p; }

  // Runs the copy with `arguments` in its folder, without a display and with registries of its own;
  // standard error goes to stderr.txt. Nothing when it had to be killed after `deadline`; a copy that could not
  // be started ends with -1 and the reason as its standard error.
  std::optional<ProgramResult> run(const std::vector<std::string>& arguments,
                                   std::chrono::milliseconds deadline) const;
  // Starts the copy the same way and returns its process id at once (-1 when it cannot start, errno saying
  // why).
  pid_t start(const std::vector<std::string>& arguments) const;
  // Runs the copy under another program from now on: `launcher` (a program found on PATH and its
  // arguments) followed by the copy's path and arguments, as "strace -f -e inject=..." wants them.
  void setLauncher(std::vector<std::string> launcher) { launcher_ = std::move(launcher); }

  // Variables ("NAME=value") that the runs get beside the environment above (for example a platform in
  // QT_QPA_PLATFORM), in place of an inherited variable of the same name (for example ODBCINI).
  void setExtraEnvironment(std::vector<std::string> variables) { extraEnvironment_ = std::move(variables); }

  // Everything written into the copy's log folder.
  std::string logText() const;

 private:
  TempDir dir_;
  std::filesystem::path program_;
  std::vector<std::string> extraEnvironment_;
  std::vector<std::string> launcher_;
};

}  // namespace harvelo::test
