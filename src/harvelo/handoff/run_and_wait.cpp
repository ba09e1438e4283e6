#include "harvelo/handoff/run_and_wait.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// glibc 2.36 declares the pidfd calls without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/files/unique_fd.h"

extern char** environ;

namespace harvelo::handoff {
namespace {

using Clock = std::chrono::steady_clock;

// The attributes and descriptor actions of one start, released on every way out.
class SpawnSetup {
 public:
  SpawnSetup() {
    if (int rc = posix_spawnattr_init(&attr_); rc != 0) throw std::system_error(rc, std::generic_category());
    if (int rc = posix_spawn_file_actions_init(&actions_); rc != 0) {
      posix_spawnattr_destroy(&attr_);
      throw std::system_error(rc, std::generic_category());
    }
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Default handling of every signal, nothing blocked, no descriptor above standard error.
  int configure() {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int rc = posix_spawnattr_setsigmask(&attr_, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &all);
    if (rc == 0) rc = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    return rc;
  }
  const posix_spawnattr_t* attr() const { return &attr_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

// Reaps a process that was left running once it ends.
void reapInBackground(pid_t pid) {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // no thread: the process stays a zombie until this program ends
  }
}

std::uint32_t exitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 0;
}

// The exit status when the process has ended (and reaps it), nothing while it runs.
std::optional<int> tryReap(pid_t pid) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == pid) return status;
  if (done < 0) return 0;  // no longer our child (reaped elsewhere): treat as ended
  return std::nullopt;
}

void reapNow(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

RunResult RunAndWaitFor(const ProcessCommand& command, std::chrono::milliseconds timeLimit, bool kill,
                        ProcessWaiter& waiter) {
  const auto start = Clock::now();
  RunResult result;

  std::vector<std::string> arguments;
  arguments.reserve(command.arguments.size() + 1);
  arguments.push_back(command.program.string());
  arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  int rc = setup.configure();
  pid_t pid = -1;
  if (rc == 0) rc = posix_spawn(&pid, arguments.front().c_str(), setup.actions(), setup.attr(), argv.data(), environ);
  if (rc != 0) {
    result.code = static_cast<std::uint32_t>(rc);
    return result;
  }
  result.pid = pid;

  UniqueFd processFd(pidfd_open(pid, 0));
  if (!processFd.valid()) {
    const int error = errno;
    reapInBackground(pid);
    throw ProcessWatchError("cannot watch the started program " + command.program.string() + ": " +
                            std::strerror(error));
  }

  const bool limited = timeLimit.count() > 0;
  const Clock::time_point deadline = start + timeLimit;
  for (;;) {
    std::optional<std::chrono::milliseconds> maxWait;
    if (limited) {
      maxWait = std::max(std::chrono::milliseconds(0),
                         std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    }
    if (waiter.Wait(processFd.get(), maxWait) == WaitResult::Quit) {
      reapInBackground(pid);
      result.outcome = RunOutcome::QuitRequested;
      result.code = 0;
      return result;
    }
    if (auto status = tryReap(pid)) {
      result.outcome = RunOutcome::Exited;
      result.code = exitCodeOf(*status);
      return result;
    }
    if (limited && Clock::now() >= deadline) break;
  }

  if (!kill) {
    reapInBackground(pid);
    result.outcome = RunOutcome::TimedOut;
    result.code = 1;
  } else if (pidfd_send_signal(processFd.get(), SIGKILL, nullptr, 0) == 0) {
    reapNow(pid);
    result.outcome = RunOutcome::Terminated;
    result.code = 2;
  } else {
    reapInBackground(pid);
    result.outcome = RunOutcome::TerminateFailed;
    result.code = 3;
  }
  return result;
}

std::chrono::milliseconds TimeLimitOf(std::uint16_t timeoutSeconds) {
  if (timeoutSeconds == 0) return std::chrono::milliseconds(0);
  return std::chrono::seconds(timeoutSeconds + 1);
}

RunResult RunAndWait(const ProcessCommand& command, std::uint16_t timeoutSeconds, bool kill, bool /*show*/,
                     ProcessWaiter& waiter) {
  return RunAndWaitFor(command, TimeLimitOf(timeoutSeconds), kill, waiter);
}

}  // namespace harvelo::handoff
