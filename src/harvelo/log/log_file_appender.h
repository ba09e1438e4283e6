#pragma once
// An append-only log file: each line reaches the file with one write() as soon as it is appended, so a
// crash of the process loses no line that was appended. Several processes may append to the same file.
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace harvelo::log {

class LogFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LogFileAppender {
 public:
  // Opens (creates when missing) the file for appending. Throws LogFileError naming the path.
  explicit LogFileAppender(std::filesystem::path path);
  ~LogFileAppender();
  LogFileAppender(const LogFileAppender&) = delete;
  LogFileAppender& operator=(const LogFileAppender&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes the text followed by a line end. Throws LogFileError when the write fails.
  void appendLine(std::string_view text);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace harvelo::log
