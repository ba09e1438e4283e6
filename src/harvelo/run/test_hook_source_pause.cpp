/*
 * Reads the test variable once at construction and splits it at the first colon into a record
 * number and a path. AfterRecord then pauses through files::PauseAtTestHook only when the number
 * of records read equals that number. For example, "3:p" pauses after record 3 with path "p".
 */
#include "harvelo/run/test_hook_source_pause.h"

#include <stdexcept>

#include "common/files/test_hook_pause.h"

namespace harvelo::run {

namespace {
constexpr const char* kVariable = "HARVELO_TEST_HOOK_PAUSE_SOURCE_WALK";
}

TestHookSourcePause::TestHookSourcePause() {
  const std::string text = files::TestHookValue(kVariable);
  const auto colon = text.find(':');
  // Without a colon, record_ stays 0 and no pause happens.
  if (colon == std::string::npos) return;
  try {
    record_ = std::stoi(text.substr(0, colon));
  } catch (const std::exception&) {
    // A number that cannot be parsed becomes 0, which turns the pause off.
    record_ = 0;
  }
  path_ = text.substr(colon + 1);
}

void TestHookSourcePause::AfterRecord(int recordsRead) const {
  if (record_ <= 0 || recordsRead != record_) return;
  files::PauseAtTestHook(path_, std::to_string(recordsRead));
}

}  // namespace harvelo::run
