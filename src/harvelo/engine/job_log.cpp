#include "job_log.h"

#include <ctime>
#include <fstream>
#include <system_error>

namespace harvelo::engine {

namespace {

std::string Now(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &tm);
  return buffer;
}

class FileJobLog : public JobLog {
 public:
  explicit FileJobLog(const std::filesystem::path& path) : out_(path, std::ios::app) {}
  void WriteStartLines(const std::string& programFileName, const std::string& versionText,
                       bool autoRun) override {
    out_ << "**********************startup************************\n";
    out_ << Now("%x %X") << ' ' << programFileName << " Version " << versionText
         << (autoRun ? " started with /auto" : " started") << '\n';
    out_.flush();
  }
  void WriteLine(const std::string& message, const std::string& category) override {
    out_ << Now("%x %X") << " (" << category << "): " << message << '\n';
    out_.flush();
  }

 private:
  std::ofstream out_;
};

}  // namespace

std::unique_ptr<JobLog> JobLog::Start(const std::filesystem::path& programFolder,
                                      const std::string& programFileName) {
  const std::filesystem::path folder = programFolder / "log";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder)) return nullptr;
  std::string date;
  for (char c : Now("%x")) {
    if (c != '.' && c != ':' && c != '/') date += c;
  }
  return std::make_unique<FileJobLog>(folder / (date + "-" + programFileName + ".log"));
}

}  // namespace harvelo::engine
