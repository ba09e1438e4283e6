#pragma once
// The lock of one destination that a run holds from its first write to its last (run/destination_lock.h
// has the waiting; each destination kind makes its own lock, Destination::Lock).
#include <string>

namespace harvelo::destinations {

class RunLock {
 public:
  virtual ~RunLock() = default;
  // True when the lock is now held; the destination then shows what the run before left (a table a run
  // opened before it got the lock is read again).
  virtual bool TryTake() = 0;
  // Lets go of a held lock; a lost connection has let go of it already. Never throws.
  virtual void Release() noexcept = 0;
  // The destination as the busy and waiting messages name it.
  virtual std::string Name() const = 0;
};

}  // namespace harvelo::destinations
