#pragma once
// The engine session's callback registrations: one callback per type for the whole session. Long table
// operations report through the general-progress callback when one is registered.
#include <map>
#include <string>

#include "platform/dbase/dbase_table.h"

namespace harvelo::dbase {

enum class CallbackType { CancelQuery = 20, GeneralProgress = 23 };

class CallbackRegistry {
 public:
  void registerCallback(CallbackType type, ProgressCallback callback);
  // CallbackNotRegistered (9990, 0x2706) when nothing is registered for the type.
  void unregisterCallback(CallbackType type);
  bool isRegistered(CallbackType type) const { return callbacks_.count(type) != 0; }
  // The callback to hand to table operations (does nothing when none is registered).
  ProgressCallback progress() const;

 private:
  std::map<CallbackType, ProgressCallback> callbacks_;
};

}  // namespace harvelo::dbase
