#include "harvelo/handoff/process_waiter.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace harvelo::handoff {

bool WaitReadable(int fd, std::optional<std::chrono::milliseconds> maxWait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + maxWait.value_or(std::chrono::milliseconds(0));
  for (;;) {
    int timeoutMs = -1;
    if (maxWait) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    }
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;  // a broken descriptor: the caller looks at the process itself
  }
}

WaitResult BlockingProcessWaiter::Wait(int fd, std::optional<std::chrono::milliseconds> maxWait) {
  WaitReadable(fd, maxWait);
  return WaitResult::Continue;
}

PumpingProcessWaiter::PumpingProcessWaiter(std::function<bool()> processPendingMessages,
                                           std::chrono::milliseconds interval)
    : processPendingMessages_(std::move(processPendingMessages)), interval_(interval) {}

WaitResult PumpingProcessWaiter::Wait(int fd, std::optional<std::chrono::milliseconds> maxWait) {
  if (processPendingMessages_ && processPendingMessages_()) return WaitResult::Quit;
  WaitReadable(fd, maxWait ? std::min(*maxWait, interval_) : interval_);
  return WaitResult::Continue;
}

}  // namespace harvelo::handoff
