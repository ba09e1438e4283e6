#include "harvelo/run/test_hook_source_pause.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace harvelo::run {

namespace {
constexpr const char* kVariable = "HARVELO_TEST_HOOK_PAUSE_SOURCE_WALK";
}

TestHookSourcePause::TestHookSourcePause() {
  const char* value = std::getenv(kVariable);
  if (value == nullptr) return;
  const std::string text(value);
  const auto colon = text.find(':');
  if (colon == std::string::npos) return;
  try {
    record_ = std::stoi(text.substr(0, colon));
  } catch (const std::exception&) {
    record_ = 0;
  }
  path_ = text.substr(colon + 1);
}

void TestHookSourcePause::AfterRecord(int recordsRead) const {
  if (record_ <= 0 || recordsRead != record_) return;
  std::ofstream(path_ + ".paused") << recordsRead << '\n';
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::error_code ignored;
  while (!std::filesystem::exists(path_ + ".go", ignored) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace harvelo::run
