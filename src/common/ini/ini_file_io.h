#pragma once
// Whole-file reading for the INI engine (files are replaced through writeFileAtomically).
#include <cstddef>
#include <filesystem>
#include <string>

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

}  // namespace harvelo::ini_detail
