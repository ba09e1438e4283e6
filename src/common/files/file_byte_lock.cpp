#include "common/files/file_byte_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/files/file_error.h"

namespace harvelo {

std::optional<FileByteLock> FileByteLock::tryLock(const std::filesystem::path& file, std::uint64_t byte) {
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd.valid()) throw FileError("Cannot open " + file.string() + " to lock it: " + std::strerror(errno));
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(byte);
  range.l_len = 1;
  for (;;) {
    if (::fcntl(fd.get(), F_OFD_SETLK, &range) == 0) return FileByteLock(std::move(fd));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return std::nullopt;
    throw FileError("Cannot lock " + file.string() + ": " + std::strerror(errno));
  }
}

}  // namespace harvelo
