#include "platform/dbase/callback_registry.h"

#include "platform/dbase/dbase_error.h"

namespace harvelo::dbase {

void CallbackRegistry::registerCallback(CallbackType type, ProgressCallback callback) {
  callbacks_[type] = std::move(callback);
}

void CallbackRegistry::unregisterCallback(CallbackType type) {
  if (callbacks_.erase(type) == 0)
    fail(ErrorCode::CallbackNotRegistered, "callback type " + std::to_string(static_cast<int>(type)));
}

ProgressCallback CallbackRegistry::progress() const {
  return [this](int percent, const std::string& message) {
    auto it = callbacks_.find(CallbackType::GeneralProgress);
    return it == callbacks_.end() || !it->second || it->second(percent, message);
  };
}

}  // namespace harvelo::dbase
