#pragma once
// Starts the synchronisation program's job on a job file, as `harvelo /INI:<file>` does at start-up without a
// display, so that tests of the other programs can see what the runner makes of the files they write.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "harvelo/engine/job.h"
#include "scripted_ui.h"
#include "temp_dir.h"

namespace harvelo::test {

class EngineJob {
 public:
  explicit EngineJob(const std::filesystem::path& jobFile);

  engine::Job& job() { return *job_; }
  const ScriptedUi& ui() const { return ui_; }
  // What the job wrote to its error stream (end reasons).
  std::string errors() const { return errors_.str(); }
  // The program folder the job ran in (its log and WorkDir lie there).
  const std::filesystem::path& programFolder() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScriptedUi ui_;
  std::ostringstream errors_;
  std::unique_ptr<engine::Job> job_;
};

}  // namespace harvelo::test
