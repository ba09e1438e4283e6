#include "common/ini/ini_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/files/unique_fd.h"

namespace harvelo::ini_detail {
namespace {

std::string systemError(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

void readWholeFile(const std::filesystem::path& path, FileRead& read) {
  read.bytes.clear();
  read.error.clear();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      read.state = IniFileState::Missing;
    } else {
      read.state = IniFileState::Unreadable;
      read.error = systemError(err);
    }
    return;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    read.state = IniFileState::Unreadable;
    read.error = systemError(errno);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    read.state = IniFileState::Unreadable;
    read.error = "not a regular file";
    return;
  }
  if (static_cast<std::size_t>(st.st_size) > kMaxIniFileSize) {
    read.state = IniFileState::Unreadable;
    read.error = "larger than " + std::to_string(kMaxIniFileSize / (1024 * 1024)) + " MB";
    return;
  }
  read.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == read.bytes.size()) {
      if (read.bytes.size() > kMaxIniFileSize) {
        read.bytes.clear();
        read.state = IniFileState::Unreadable;
        read.error = "larger than " + std::to_string(kMaxIniFileSize / (1024 * 1024)) + " MB";
        return;
      }
      read.bytes.resize(read.bytes.size() * 2);  // the file grew since fstat
    }
    const ssize_t n = ::read(fd.get(), read.bytes.data() + used, read.bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      read.bytes.clear();
      read.state = IniFileState::Unreadable;
      read.error = systemError(errno);
      return;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  read.bytes.resize(used);
  read.state = IniFileState::Readable;
}

}  // namespace harvelo::ini_detail
