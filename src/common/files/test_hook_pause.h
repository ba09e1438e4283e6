#pragma once
// The pause of the program tests' hooks (HARVELO_TEST_HOOK_*), never reached in production: the program says
// where it stands in a file and waits for a file the test writes, so that a test can act at exactly that
// point of a real process (change a file under it, start a second process up to the same point).
#include <string>

namespace harvelo::files {

// The value of the hook's environment variable; empty when it is not set.
std::string TestHookValue(const char* variable);

// Creates "<path>.paused" (holding `note`) and waits until "<path>.go" exists, at most a minute.
void PauseAtTestHook(const std::string& path, const std::string& note);

}  // namespace harvelo::files
