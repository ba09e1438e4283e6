#pragma once
// A job started in a folder of its own: the program path lies in a temporary folder (so the log folder
// and WorkDir are created there), the job file is written from text.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harvelo/engine/job.h"
#include "scripted_ui.h"
#include "temp_dir.h"

namespace harvelo::test {

struct StartOptions {
  std::vector<std::string> parameters;  // added after /INI:<job file>
  bool hasDisplay = true;
  bool writeJobFile = true;
  engine::JobPhases phases;
};

// Options with command-line parameters (and phases).
StartOptions WithParameters(std::vector<std::string> parameters, engine::JobPhases phases = {});
// Options without a job file on disk.
StartOptions WithoutJobFile(std::vector<std::string> parameters, bool hasDisplay);

class StartedJob {
 public:
  explicit StartedJob(const std::string& jobText, StartOptions options = {});

  engine::Job& job() { return *job_; }
  ScriptedUi& ui() { return ui_; }
  std::string errors() const { return errors_.str(); }
  const std::filesystem::path& programFolder() const { return dir_.path(); }
  const std::filesystem::path& jobFile() const { return jobFile_; }
  // Text of the log file with every date and time replaced by "<time>"; empty when no log file exists.
  std::string maskedLog() const;

 private:
  TempDir dir_;
  ScriptedUi ui_;
  std::ostringstream errors_;
  std::filesystem::path jobFile_;
  std::unique_ptr<engine::Job> job_;
};

}  // namespace harvelo::test
