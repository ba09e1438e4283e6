#include "common/files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "common/files/file_error.h"
#include "common/files/file_owner.h"
#include "common/files/unique_fd.h"

namespace harvelo {
namespace {

[[noreturn]] void fail(const std::filesystem::path& file, std::string_view what, int err) {
  throw FileError("cannot write " + file.string() + ": " + std::string(what) + ": " + std::strerror(err));
}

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

// The temporary file of a write of `targetName`: "." + the name + ".harvelo-save-" + six random letters or
// digits + ".tmp", a name nobody gives a file of his own (a backup such as ".demo.ini.backup" is left alone).
constexpr std::string_view kTemporaryInfix = ".harvelo-save-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomLetters = 6;

std::string temporaryPrefix(const std::string& targetName) { return "." + targetName + std::string(kTemporaryInfix); }

bool isTemporaryName(const std::string& name, const std::string& targetName) {
  const std::string prefix = temporaryPrefix(targetName);
  if (name.size() != prefix.size() + kRandomLetters + kTemporarySuffix.size() ||
      name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(prefix.size() + kRandomLetters, kTemporarySuffix.size(), kTemporarySuffix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < prefix.size() + kRandomLetters; ++i) {
    const char ch = name[i];
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))) return false;
  }
  return true;
}

// Whether no open file other than `fd` refers to the file, in any process of any user: the kernel grants a write
// lease only then. It grants one on another user's file too when the caller may do so (root: CAP_LEASE), so the
// lease says nothing about whose the file is. The lease is kept until `fd` is closed, so that an open by name
// in the meantime waits for the unlink. A lease break is told with SIGURG, which is ignored unless handled (the
// default SIGIO would end the program).
bool NoOtherOpenFile(int fd) {
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return false;
  return ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
}

}  // namespace

void removeStaleTemporaryFiles(const std::filesystem::path& path) {
  const std::filesystem::path target = followLinks(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string targetName = target.filename().string();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name, targetName)) continue;
    const std::filesystem::path candidate = folder / entry->d_name;
    UniqueFd fd(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (info.st_uid != ::geteuid()) continue;  // another user's file, whatever its name, is not ours to remove
    // A writer holds its lock until its rename: a file nobody holds is left over from one that stopped, unless
    // another program has it open (a backup reading it, a writer of its own): such a file stays.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !NoOtherOpenFile(fd.get())) continue;
    ::unlink(candidate.c_str());
  }
  ::closedir(dir);
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& path, mode_t newFileMode) : target_(followLinks(path)) {
  removeStaleTemporaryFiles(target_);
  mode_t mode = newFileMode;
  struct stat existing {};
  const bool replacing = ::stat(target_.c_str(), &existing) == 0;
  if (replacing) {
    if (!S_ISREG(existing.st_mode)) {
      throw FileError("cannot write " + target_.string() + ": not a regular file");
    }
    mode = existing.st_mode & 07777;
  } else if (errno != ENOENT) {
    fail(target_, "cannot look at the file", errno);
  }

  folder_ = target_.has_parent_path() ? target_.parent_path() : ".";
  tempPath_ = (folder_ / (temporaryPrefix(target_.filename().string()) + std::string(kRandomLetters, 'X') +
                          std::string(kTemporarySuffix)))
                  .string();
  fd_ = UniqueFd(::mkostemps(tempPath_.data(), static_cast<int>(kTemporarySuffix.size()), O_CLOEXEC));
  if (!fd_.valid()) {
    tempPath_.clear();
    fail(target_, "cannot create a temporary file beside it", errno);
  }
  // Held until the rename (through a second descriptor, as the first is closed before it) so that
  // removeStaleTemporaryFiles leaves a file being written alone.
  ::flock(fd_.get(), LOCK_EX);
  lock_ = UniqueFd(::dup(fd_.get()));
  try {
    if (replacing) keepOwnerAndGroup(fd_.get(), existing);
    if (::fchmod(fd_.get(), mode) != 0) fail(target_, "cannot set permissions", errno);
  } catch (...) {
    ::unlink(tempPath_.c_str());
    throw;
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  fd_.reset();
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void AtomicFileWriter::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= (std::size_t{1} << 20)) drain();
}

void AtomicFileWriter::drain() {
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    ssize_t written = ::write(fd_.get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(target_, "writing failed", errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.clear();
}

void AtomicFileWriter::commit() {
  drain();
  if (::fsync(fd_.get()) != 0) fail(target_, "flushing to disk failed", errno);
  if (!fd_.close()) fail(target_, "closing failed", errno);
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) fail(target_, "cannot replace the file", errno);
  tempPath_.clear();

  // Make the rename itself durable.
  UniqueFd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t newFileMode) {
  AtomicFileWriter writer(path, newFileMode);
  writer.write(content);
  writer.commit();
}

}  // namespace harvelo
