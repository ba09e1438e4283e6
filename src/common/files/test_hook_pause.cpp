#include "common/files/test_hook_pause.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace harvelo::files {

std::string TestHookValue(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr ? std::string() : std::string(value);
}

void PauseAtTestHook(const std::string& path, const std::string& note) {
  std::ofstream(path + ".paused") << note << '\n';
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::error_code ignored;
  while (!std::filesystem::exists(path + ".go", ignored) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace harvelo::files
