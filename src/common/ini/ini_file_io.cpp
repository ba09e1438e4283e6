#include "common/ini/ini_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace harvelo::ini_detail {
namespace {

// Owns one file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the result of close().
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFileGuard {
 public:
  explicit TemporaryFileGuard(std::string path) : path_(std::move(path)) {}
  ~TemporaryFileGuard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
  void release() { path_.clear(); }

 private:
  std::string path_;
};

std::string systemError(int err) { return std::error_code(err, std::generic_category()).message(); }

[[noreturn]] void throwWriteError(const std::filesystem::path& path, const char* what, int err) {
  throw IniWriteError("cannot write INI file " + path.string() + ": " + what + ": " + systemError(err));
}

}  // namespace

void readWholeFile(const std::filesystem::path& path, FileRead& read) {
  read.bytes.clear();
  read.error.clear();
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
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

void replaceFileAtomically(const std::filesystem::path& requested, std::string_view content, mode_t newFileMode) {
  std::filesystem::path path = requested;
  std::error_code ec;
  if (std::filesystem::is_symlink(requested, ec)) {
    const auto target = std::filesystem::weakly_canonical(requested, ec);
    if (!ec) path = target;
  }
  mode_t mode = newFileMode;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw IniWriteError("cannot write INI file " + path.string() + ": not a regular file");
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    throwWriteError(path, "stat", errno);
  }

  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) throwWriteError(path, "create temporary file", errno);
  TemporaryFileGuard guard(pattern);

  if (::fchmod(fd.get(), mode) != 0) throwWriteError(path, "set mode", errno);
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwWriteError(path, "write", errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) throwWriteError(path, "flush", errno);
  if (fd.close() != 0) throwWriteError(path, "close", errno);
  if (::rename(pattern.c_str(), path.c_str()) != 0) throwWriteError(path, "rename", errno);
  guard.release();
}

}  // namespace harvelo::ini_detail
