#include "common/files/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/files/file_error.h"
#include "common/files/file_mask.h"
#include "common/files/unique_fd.h"

namespace harvelo {

int MakeDirectory(const std::filesystem::path& path) {
  if (path.empty()) throw FileError("cannot create a folder: the folder name is empty");
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec) ? 0 : 1;
}

int CanOpenFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return 0;  // read-only
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  return fd.valid() ? 1 : 0;
}

int DeleteOneFile(const std::filesystem::path& path) {
  if (CanOpenFile(path) == 0) return 1;
  return ::unlink(path.c_str()) == 0 ? 0 : 2;
}

void DeleteFilesByMask(const std::filesystem::path& folder, std::string_view mask) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<std::filesystem::path> matches;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path& entry = it->path();
    if (matchesFileMask(entry.filename().string(), mask)) matches.push_back(entry);
  }
  for (const auto& file : matches) DeleteOneFile(file);
}

std::string StripTrailingBackslash(std::string_view path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  return std::string(path);
}

}  // namespace harvelo
