#pragma once
// A hook for the program tests only, never set in production: it holds the record loop of a table source
// still at a fixed record, so that a test can change the source while the loop is in the middle of it.
//
// HARVELO_TEST_HOOK_PAUSE_SOURCE_WALK="<n>:<path>": after its n-th source record the loop creates the file
// "<path>.paused" and waits until the file "<path>.go" exists (at most a minute), then goes on.
#include <string>

namespace harvelo::run {

class TestHookSourcePause {
 public:
  TestHookSourcePause();  // reads the environment variable
  // Called after each source record of the loop with the number of records read.
  void AfterRecord(int recordsRead) const;

 private:
  int record_ = 0;  // 0: no pause
  std::string path_;
};

}  // namespace harvelo::run
