#include "harvelo/log/log_file_appender.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace harvelo::log {
namespace {

std::string systemError(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

LogFileAppender::LogFileAppender(std::filesystem::path path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd_ < 0) throw LogFileError("cannot open log file " + path_.string() + ": " + systemError(errno));
}

LogFileAppender::~LogFileAppender() {
  if (fd_ >= 0) ::close(fd_);
}

void LogFileAppender::appendLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line += '\n';
  // One write() per line keeps lines of several processes whole (O_APPEND); a short write goes on.
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw LogFileError("cannot write log file " + path_.string() + ": " + systemError(errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace harvelo::log
