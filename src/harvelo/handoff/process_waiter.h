#pragma once
// How the program waits for a started process while keeping its window alive. RunAndWait asks the waiter to
// wait until the process's descriptor becomes readable (the process ended) or a time has passed; a waiter
// with a window processes the window's pending events meanwhile and tells when the program is to quit.
#include <chrono>
#include <functional>
#include <optional>

namespace harvelo::handoff {

enum class WaitResult {
  Continue,  // the descriptor became readable, the time passed, or events were processed: look again
  Quit,      // the program is to end now: stop waiting
};

class ProcessWaiter {
 public:
  virtual ~ProcessWaiter() = default;
  // Returns at the latest after maxWait (no limit when empty), earlier when fd becomes readable. May return
  // earlier for any other reason (RunAndWait looks at the process and the clock after every return).
  virtual WaitResult Wait(int fd, std::optional<std::chrono::milliseconds> maxWait) = 0;
};

// Blocks in poll() on the descriptor: for runs without a window.
class BlockingProcessWaiter : public ProcessWaiter {
 public:
  WaitResult Wait(int fd, std::optional<std::chrono::milliseconds> maxWait) override;
};

// For a window that can only be asked to process its pending events: processes them, then blocks in poll() on
// the descriptor for at most `interval`, so the window is served every interval and the end of the process
// is seen at once. processPendingMessages returns true when the program is to quit.
class PumpingProcessWaiter : public ProcessWaiter {
 public:
  explicit PumpingProcessWaiter(std::function<bool()> processPendingMessages,
                                std::chrono::milliseconds interval = std::chrono::milliseconds(50));
  WaitResult Wait(int fd, std::optional<std::chrono::milliseconds> maxWait) override;

 private:
  std::function<bool()> processPendingMessages_;
  std::chrono::milliseconds interval_;
};

// poll() on one descriptor for at most maxWait (no limit when empty); true when it became readable.
bool WaitReadable(int fd, std::optional<std::chrono::milliseconds> maxWait);

}  // namespace harvelo::handoff
