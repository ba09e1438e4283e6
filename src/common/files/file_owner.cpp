#include "common/files/file_owner.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <string>

#include "common/files/unique_fd.h"

namespace harvelo {

void keepOwnerAndGroup(int fd, const struct stat& like) {
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_uid == like.st_uid && now.st_gid == like.st_gid) return;
  if (::fchown(fd, like.st_uid, like.st_gid) == 0) return;
  (void)::fchown(fd, static_cast<uid_t>(-1), like.st_gid);
}

void copyOwnerAndMode(const std::filesystem::path& model, const std::filesystem::path& file) {
  struct stat wanted {};
  if (::stat(model.c_str(), &wanted) != 0) return;
  giveOwnerAndMode(wanted, file);
}

void giveOwnerAndMode(const struct stat& wanted, const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return;
  keepOwnerAndGroup(fd.get(), wanted);
  (void)::fchmod(fd.get(), wanted.st_mode & 07777);
}

mode_t modeForNewFile(mode_t requested) {
  // The umask is read from /proc, which leaves it untouched for other threads; umask(2) can only read it by
  // setting it.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      return requested & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 07777;
    } catch (const std::exception&) {
      break;
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return requested & ~mask & 07777;
}

}  // namespace harvelo
