#pragma once
// Small helpers of the INI tests: files written and read as raw bytes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace harvelo::test {

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace harvelo::test
