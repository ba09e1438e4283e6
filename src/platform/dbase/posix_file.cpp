#include "platform/dbase/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dbase/dbase_error.h"

namespace harvelo::dbase {

namespace {
std::string systemText() { return std::strerror(errno); }
}  // namespace

PosixFile::PosixFile(const std::filesystem::path& path, Mode mode) : path_(path) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::ReadOnly: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  do {
    fd_ = ::open(path.c_str(), flags, 0644);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    ErrorCode code = errno == ENOENT ? ErrorCode::FileNotFound
                     : (errno == EACCES || errno == EPERM || errno == EROFS) ? ErrorCode::FileAccessDenied
                                                                               : ErrorCode::ReadError;
    fail(code, path.string() + " (" + systemText() + ")");
  }
}

PosixFile::~PosixFile() { close(); }

PosixFile::PosixFile(PosixFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void PosixFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PosixFile::stillAtPath() const {
  struct stat open {}, named {};
  if (::fstat(fd_, &open) != 0 || ::stat(path_.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::uint64_t PosixFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(ErrorCode::ReadError, path_.string() + " (" + systemText() + ")");
  return static_cast<std::uint64_t>(st.st_size);
}

bool PosixFile::readAt(std::uint64_t offset, void* buffer, std::size_t length) const {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(ErrorCode::ReadError, path_.string() + " (" + systemText() + ")");
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void PosixFile::writeAt(std::uint64_t offset, const void* buffer, std::size_t length) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(fd_, in + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(ErrorCode::WriteError, path_.string() + " (" + systemText() + ")");
    }
    done += static_cast<std::size_t>(n);
  }
}

void PosixFile::truncate(std::uint64_t length) {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0)
    fail(ErrorCode::WriteError, path_.string() + " (" + systemText() + ")");
}

void PosixFile::sync() {
  if (::fdatasync(fd_) != 0) fail(ErrorCode::WriteError, path_.string() + " (" + systemText() + ")");
}

bool PosixFile::lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  for (;;) {
    if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    fail(ErrorCode::ReadError, path_.string() + " lock (" + systemText() + ")");
  }
}

void PosixFile::unlock(std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  ::fcntl(fd_, F_OFD_SETLK, &fl);
}

RangeLock::RangeLock(PosixFile& file, std::uint64_t offset, bool exclusive, bool wait) : offset_(offset) {
  if (file.lock(offset, 1, exclusive, wait)) file_ = &file;
}

RangeLock::RangeLock(RangeLock&& other) noexcept : file_(other.file_), offset_(other.offset_) { other.file_ = nullptr; }

RangeLock& RangeLock::operator=(RangeLock&& other) noexcept {
  if (this != &other) {
    release();
    file_ = other.file_;
    offset_ = other.offset_;
    other.file_ = nullptr;
  }
  return *this;
}

void RangeLock::release() {
  if (file_) file_->unlock(offset_, 1);
  file_ = nullptr;
}

}  // namespace harvelo::dbase
