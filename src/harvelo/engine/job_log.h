#pragma once
// The job's log file (temporary adapter until the shared log library is wired in).
#include <filesystem>
#include <memory>
#include <string>

namespace harvelo::engine {

class JobLog {
 public:
  // Starts the log file <programFolder>/log/<date>-<programFileName>.log; nullptr when the log folder
  // cannot be created.
  static std::unique_ptr<JobLog> Start(const std::filesystem::path& programFolder,
                                       const std::string& programFileName);
  virtual ~JobLog() = default;
  virtual void WriteStartLines(const std::string& programFileName, const std::string& versionText,
                               bool autoRun) = 0;
  virtual void WriteLine(const std::string& message, const std::string& category) = 0;
};

}  // namespace harvelo::engine
