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
  // deadline or ended by a signal).
  int Run(const std::string& jobText, std::chrono::seconds deadline = std::chrono::seconds(40)) {
    const std::filesystem::path jobFile = copy_ / "job.ini";
    std::ofstream(jobFile) << jobText;
    const auto finished = copy_.run({"/AUTO", "/INI:" + jobFile.string()}, deadline);
    if (finished) errorOutput_ = finished->errorOutput;
    return finished ? finished->exitStatus : -1;
  }

  const std::string& errorOutput() const { return errorOutput_; }
  std::string logText() const { return copy_.logText(); }

 private:
  ProgramCopy copy_;
  std::string errorOutput_;
};

}  // namespace harvelo::test
