#pragma once
// What /proc says about the processes a test started (servers, programs): whether one still runs and which
// processes it started itself.
#include <sys/types.h>

#include <vector>

namespace harvelo::test {

// True while the process runs: it exists and is neither a zombie nor dead.
bool processRunning(pid_t pid);

// The processes whose parent is `parent`.
std::vector<pid_t> childProcesses(pid_t parent);

// Waits up to a minute for the child process `pid` to end and kills it after that; its wait status goes to
// `status`. False when it had to be killed.
bool endedOrKilled(pid_t pid, int& status);

}  // namespace harvelo::test
