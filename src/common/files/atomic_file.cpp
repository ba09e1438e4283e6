#include "common/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/files/file_error.h"
#include "common/files/unique_fd.h"

namespace harvelo {
namespace {

[[noreturn]] void fail(const std::filesystem::path& file, std::string_view what, int err) {
  throw FileError("cannot write " + file.string() + ": " + std::string(what) + ": " + std::strerror(err));
}

// Removes the temporary file unless the rename succeeded.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  ~TempFileGuard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// The file a path names once symbolic links are followed (also when the last link points to a missing file).
std::filesystem::path followLinks(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
    std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t newFileMode) {
  const std::filesystem::path target = followLinks(path);
  mode_t mode = newFileMode;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      throw FileError("cannot write " + target.string() + ": not a regular file");
    }
    mode = existing.st_mode & 07777;
  } else if (errno != ENOENT) {
    fail(target, "cannot look at the file", errno);
  }

  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string tempPath = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (!fd.valid()) fail(target, "cannot create a temporary file beside it", errno);
  TempFileGuard guard(tempPath);

  if (::fchmod(fd.get(), mode) != 0) fail(target, "cannot set permissions", errno);
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t written = ::write(fd.get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(target, "writing failed", errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd.get()) != 0) fail(target, "flushing to disk failed", errno);
  if (!fd.close()) fail(target, "closing failed", errno);
  if (::rename(tempPath.c_str(), target.c_str()) != 0) fail(target, "cannot replace the file", errno);
  guard.release();

  // Make the rename itself durable.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace harvelo
