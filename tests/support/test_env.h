#pragma once
// Settings of the private test services (exported by scripts/test.sh and scripts/dev-services.sh) and paths
// of the source tree.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace harvelo::test {

// Value of an environment variable, or nothing when unset or empty.
std::optional<std::string> envValue(const char* name);

// True when running under CI (the CI variable is set).
bool runningUnderCi();

// Folder of the source tree (HARVELO_SOURCE_DIR, set by ctest).
std::filesystem::path sourceDir();
// A file below tests/fixtures/.
std::filesystem::path fixturePath(const std::string& relative);
// Folder of the built programs (build/bin).
std::filesystem::path binDir();

}  // namespace harvelo::test

// Use at the top of a test that needs a service: fails under CI when the variable is missing, skips
// elsewhere (a developer without services started).
#define HARVELO_REQUIRE_ENV(name)                                                                  \
  do {                                                                                             \
    if (!::harvelo::test::envValue(name)) {                                                        \
      if (::harvelo::test::runningUnderCi()) FAIL() << name << " is not set: test services missing"; \
      GTEST_SKIP() << name << " is not set (scripts/dev-services.sh start DIR)";                  \
    }                                                                                              \
  } while (0)
