#pragma once
// The body of the fuzz targets of the store readers: the input's files are written into the target's folder
// (fuzz_files.h, each file's folder made first) and the folder is handed to the reader; a store refused with
// an AutomationError is a correct answer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>

#include "common/fuzz/fuzz_files.h"
#include "platform/automation/automation_error.h"

namespace harvelo::fuzz {

template <typename Load>
int fuzzStoreFiles(const std::uint8_t* data, std::size_t size, std::initializer_list<const char*> names, Load&& load) {
  const std::filesystem::path& root = workFolder();
  for (const char* name : names) std::filesystem::create_directories((root / name).parent_path());
  if (!writeParts(data, size, root, names)) return 0;
  try {
    load(root);
  } catch (const automation::AutomationError&) {
  }
  return 0;
}

}  // namespace harvelo::fuzz
