#pragma once
// Owner, group and permission bits of a file that replaces another: a rewritten file keeps those of the file
// it replaces, so that a service user keeps its files and nobody else gains access to them.
#include <sys/stat.h>

#include <filesystem>

namespace harvelo {

// Gives the open file the owner and group of `like` where this process may; else the group alone (a process
// that is not root may give only a group it belongs to); else they stay the writer's.
void keepOwnerAndGroup(int fd, const struct stat& like);

// Gives `file` the owner and group (as keepOwnerAndGroup) and the permission bits of `model`. A model or a
// file that cannot be read leaves the file as it is.
void copyOwnerAndMode(const std::filesystem::path& model, const std::filesystem::path& file);
// The same with the owner, group and permission bits of `wanted` (a file's status taken before it was
// replaced).
void giveOwnerAndMode(const struct stat& wanted, const std::filesystem::path& file);

// The permission bits a file created with `requested` gets under the process's umask (what open(2) with
// O_CREAT would give it), for a file that is written under a temporary name first.
mode_t modeForNewFile(mode_t requested = 0666);

}  // namespace harvelo
