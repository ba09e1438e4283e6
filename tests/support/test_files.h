#pragma once
// Whole files for tests.
#include <filesystem>
#include <string>

namespace harvelo::test {

// Writes the bytes as the file's whole content, creating missing folders; throws when it cannot.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

}  // namespace harvelo::test
