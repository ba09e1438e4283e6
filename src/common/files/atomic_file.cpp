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
  void release() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::optional<mode_t> mode) {
  // A symbolic link is followed: the file it points to is replaced, the link stays.
  std::filesystem::path target = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
    std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  mode_t newMode = 0644;
  struct stat existing {};
  if (mode) {
    newMode = *mode;
  } else if (::stat(target.c_str(), &existing) == 0) {
    newMode = existing.st_mode & 07777;
  }

  std::string tempPath = target.string() + ".XXXXXX";
  UniqueFd fd(::mkstemp(tempPath.data()));
  if (!fd.valid()) fail(target, "cannot create a temporary file beside it", errno);
  TempFileGuard guard(tempPath);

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
  if (::fchmod(fd.get(), newMode) != 0) fail(target, "cannot set permissions", errno);
  if (::fsync(fd.get()) != 0) fail(target, "flushing to disk failed", errno);
  if (!fd.close()) fail(target, "closing failed", errno);
  if (::rename(tempPath.c_str(), target.c_str()) != 0) fail(target, "cannot replace the file", errno);
  guard.release();

  // Make the rename itself durable.
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace harvelo
