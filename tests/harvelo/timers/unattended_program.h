#pragma once
// The built harvelo program run unattended (/AUTO) without a display, as cron would start it, in a folder of
// its own (the job texts come from run_fixture.h).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_copy.h"
#include "run_fixture.h"

namespace harvelo::test {

// A copy of the program in a folder of its own (its log folder, WorkDir and registries land there) with
// the source table beside it.
class UnattendedProgram {
 public:
  UnattendedProgram() : copy_(HARVELO_PROGRAM_PATH) {}
  const std::filesystem::path& folder() const { return copy_.folder(); }

  // Runs "harvelo /AUTO /INI:<job file>" without a display; returns its exit status (-1: killed after the
  // deadline, ended by a signal or not started; ending() tells which).
  int Run(const std::string& jobText, std::chrono::seconds deadline = std::chrono::seconds(40)) {
    const std::filesystem::path jobFile = copy_ / "job.ini";
    std::ofstream(jobFile) << jobText;
    const auto finished = copy_.run({"/AUTO", "/INI:" + jobFile.string()}, deadline);
    if (!finished) {
      ending_ = "killed after the deadline of " + std::to_string(deadline.count()) + " s";
      return -1;
    }
    errorOutput_ = finished->errorOutput;
    ending_ = (finished->exitStatus >= 0 ? "ended with exit status " + std::to_string(finished->exitStatus)
                                         : std::string("ended by a signal or not started")) +
              " after " + std::to_string(finished->elapsed.count()) + " ms";
    return finished->exitStatus;
  }

  const std::string& errorOutput() const { return errorOutput_; }
  // How the last run ended, for a test's failure message: its exit status and time, or why it has none.
  const std::string& ending() const { return ending_; }
  // The ending, standard error and log of the last run, for a test's failure message.
  std::string report() const {
    return "harvelo " + ending_ + "\n--- standard error:\n" + errorOutput_ + "--- log:\n" + logText();
  }
  std::string logText() const { return copy_.logText(); }

 private:
  ProgramCopy copy_;
  std::string errorOutput_;
  std::string ending_ = "not run";
};

}  // namespace harvelo::test
