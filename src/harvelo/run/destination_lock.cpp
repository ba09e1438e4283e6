#include "harvelo/run/destination_lock.h"

#include <thread>

#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/run/lost_connection.h"

namespace harvelo::run {

namespace {

constexpr std::chrono::milliseconds kAskAgainAfter{250};

std::string Seconds(std::chrono::milliseconds wait) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " seconds";
}

}  // namespace

DestinationLock::DestinationLock() = default;
DestinationLock::~DestinationLock() { Release(); }
DestinationLock::DestinationLock(DestinationLock&&) noexcept = default;
DestinationLock& DestinationLock::operator=(DestinationLock&& other) noexcept {
  if (this != &other) {
    Release();
    holder_ = std::move(other.holder_);
  }
  return *this;
}

DestinationLock DestinationLock::Take(engine::Job& job, std::chrono::milliseconds wait) {
  DestinationLock lock;
  // The lock of the destination the run writes, taken on its live component, so that a file table is locked
  // in the very file the run changes. None for ODBC and for a destination that is not set up (the run fails
  // at its first use then).
  std::unique_ptr<destinations::RunLock> holder = destinations::DestinationOf(job).Lock(job);
  if (!holder) return lock;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool waited = false;
  // A connection lost while the run waits ends it with the line that names the server, as in the record loop.
  const auto tryTake = [&] {
    try {
      return holder->TryTake();
    } catch (const std::exception& e) {
      StopOnLostConnection(job, e);
      throw;
    }
  };
  while (!tryTake()) {
    if (std::chrono::steady_clock::now() >= deadline || job.AbortRequested()) {
      throw DestinationBusyError("The destination " + holder->Name() +
                                 " is busy: another run works on it. This run ends without writing");
    }
    if (!waited) {
      job.LogLine("The destination " + holder->Name() + " is in use by another run; waiting up to " +
                      Seconds(wait) + " for it",
                  "inf");
      waited = true;
    }
    job.Ui().ProcessPendingMessages();
    std::this_thread::sleep_for(kAskAgainAfter);
  }
  if (waited) job.LogLine("The destination " + holder->Name() + " is free; the run goes on", "inf");
  lock.holder_ = std::move(holder);
  return lock;
}

void DestinationLock::Release() noexcept {
  if (holder_) holder_->Release();
  holder_.reset();
}

}  // namespace harvelo::run
