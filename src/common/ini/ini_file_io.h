#pragma once
// Whole-file reading and atomic replacement for the INI engine.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/ini/ini_file.h"

namespace harvelo::ini_detail {

// Files above this size are not read as INI files (they are reported unreadable).
inline constexpr std::size_t kMaxIniFileSize = 64u * 1024u * 1024u;

struct FileRead {
  IniFileState state = IniFileState::Missing;
  std::string bytes;
  std::string error;  // why the file is unreadable
};

// Reads the whole file into `read.bytes` (the buffer is reused). Never throws for file problems.
void readWholeFile(const std::filesystem::path& path, FileRead& read);

// Replaces the file with `content`: writes a temporary file in the same folder, flushes it to disk and renames
// it over the target. An existing file keeps its mode; a new one gets `newFileMode`. A symbolic link is
// followed, so the file it points to is replaced. Throws IniWriteError naming the path and the system error.
void replaceFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t newFileMode);

}  // namespace harvelo::ini_detail
