#pragma once
// The lock a run holds on its destination from its first write to its last, so that two runs never work on
// one phone book at the same time (the same job started twice, or two jobs that share a destination): the
// marker reset of one run would otherwise wipe the markers the other run wrote before its delete phase.
// Each destination kind makes its own lock (Destination::Lock): PostgreSQL a session advisory lock on the
// table, TurboDB and dBase a lock on one byte of the table's file, ODBC none (a data source offers no lock
// that every driver keeps).
// A run that finds the lock taken waits for it, asking again four times a second and keeping the window
// alive, up to a bounded time; then it ends without writing.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "harvelo/destinations/base/run_lock.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

// How long a run waits for a destination that another run holds.
inline constexpr std::chrono::milliseconds kDestinationLockWait = std::chrono::minutes(10);

// The destination stayed busy for the whole wait (or the window was closed while waiting).
class DestinationBusyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DestinationLock {
 public:
  DestinationLock();
  ~DestinationLock();
  DestinationLock(DestinationLock&&) noexcept;
  DestinationLock& operator=(DestinationLock&&) noexcept;

  // Takes the lock of the job's destination, waiting up to `wait`; logs once when it has to wait. Throws
  // DestinationBusyError naming the destination when the wait ends without the lock, and RecordLoopStopped
  // with the lost-connection line (lost_connection.h) when the connection to the server is lost meanwhile.
  static DestinationLock Take(engine::Job& job, std::chrono::milliseconds wait);

  // Lets go of the lock (after the run's last write). A lost connection has let go of it already; nothing
  // is thrown.
  void Release() noexcept;

 private:
  std::unique_ptr<destinations::RunLock> holder_;
};

}  // namespace harvelo::run
