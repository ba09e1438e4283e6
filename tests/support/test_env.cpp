#include "test_env.h"

#include <cstdlib>

namespace harvelo::test {

std::optional<std::string> envValue(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

bool runningUnderCi() { return envValue("CI").has_value(); }

std::filesystem::path sourceDir() {
  if (auto v = envValue("HARVELO_SOURCE_DIR")) return *v;
  return HARVELO_DEFAULT_SOURCE_DIR;
}

std::filesystem::path fixturePath(const std::string& relative) { return sourceDir() / "tests" / "fixtures" / relative; }

std::filesystem::path binDir() {
  if (auto v = envValue("HARVELO_BIN_DIR")) return *v;
  return HARVELO_DEFAULT_BIN_DIR;
}

}  // namespace harvelo::test
