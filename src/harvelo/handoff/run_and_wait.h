#pragma once
// Starts a program as a new process and waits for its end, keeping the window alive through a ProcessWaiter.
//
// The process is started with posix_spawn and the command's argument vector (no shell), in the caller's
// current folder and environment, with no descriptors of the caller beyond standard input, output and error,
// and with default signal handling. Its end is watched through a process descriptor (pidfd), so the wait
// blocks until the process ends, the time limit passes or the window needs service; the limit is measured on
// a steady clock.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "harvelo/handoff/process_command.h"
#include "harvelo/handoff/process_waiter.h"

namespace harvelo::handoff {

enum class RunOutcome {
  Exited,           // the process ended; code is its exit code (128 + the signal when a signal ended it)
  TimedOut,         // the limit passed and the process was left running; code 1
  Terminated,       // the limit passed and the process was killed; code 2
  TerminateFailed,  // the limit passed and killing the process failed; code 3
  StartFailed,      // the process could not be started; code is the system's error number
  QuitRequested,    // the program is to end: the process was left running, not waited for; code 0
};

struct RunResult {
  RunOutcome outcome = RunOutcome::StartFailed;
  std::uint32_t code = 0;  // exit code, 1, 2, 3 or the error number, as outcome says
  pid_t pid = -1;          // the started process (-1 when none was started)

  bool started() const { return outcome != RunOutcome::StartFailed; }
};

// The process was started but cannot be watched (no process descriptor). It is left running.
class ProcessWatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Waits at most timeLimit (zero: no limit). When the limit passes: with `kill` the process is killed
// (SIGKILL) and reaped, else it is left running. A process left running is reaped in the background when
// it ends, so it never stays behind as a zombie.
RunResult RunAndWaitFor(const ProcessCommand& command, std::chrono::milliseconds timeLimit, bool kill,
                        ProcessWaiter& waiter);

// The limit for a timeout in whole seconds (0: none): it passes when more than timeoutSeconds whole seconds
// have elapsed, so a timeout of 5 ends the wait after 6 seconds.
std::chrono::milliseconds TimeLimitOf(std::uint16_t timeoutSeconds);

// The same with a timeout in whole seconds (TimeLimitOf). `show` (start the program's window shown or hidden) has no meaning for a program
// started here and is ignored.
RunResult RunAndWait(const ProcessCommand& command, std::uint16_t timeoutSeconds, bool kill, bool show,
                     ProcessWaiter& waiter);

}  // namespace harvelo::handoff
