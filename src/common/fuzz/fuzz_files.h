#pragma once
// Inputs of the libFuzzer targets that read a family of files: the input holds the files one after the
// other, each preceded by its length (2 bytes, little endian); a file left out is not there. The files are
// written into a folder of this process's own under the temporary folder.
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>

namespace harvelo::fuzz {

// The folder of this process, named after the fuzz target and the process number.
inline const std::filesystem::path& workFolder() {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() /
             (std::string(program_invocation_short_name) + "." + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

// Takes the next file of the input into `out`; false when the input holds no further one.
inline bool takePart(const std::uint8_t*& data, std::size_t& size, std::string& out) {
  if (size < 2) return false;
  std::size_t length = data[0] | (data[1] << 8);
  data += 2;
  size -= 2;
  length = std::min(length, size);
  out.assign(reinterpret_cast<const char*>(data), length);
  data += length;
  size -= length;
  return true;
}

// Writes the file with these bytes, or removes it when there are none.
inline void writePart(const std::filesystem::path& path, const std::string* bytes) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (!bytes) return;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
}

// Writes the files of the input under these names in `folder` (a file the input leaves out is removed);
// false when the input does not even hold the first one.
inline bool writeParts(const std::uint8_t* data, std::size_t size, const std::filesystem::path& folder,
                       std::initializer_list<const char*> names) {
  bool first = true;
  for (const char* name : names) {
    std::string bytes;
    const bool present = takePart(data, size, bytes);
    if (first && !present) return false;
    first = false;
    writePart(folder / name, present ? &bytes : nullptr);
  }
  return true;
}

}  // namespace harvelo::fuzz
