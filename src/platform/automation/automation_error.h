#pragma once
#include <stdexcept>
#include <string>

namespace harvelo::automation {

// Failure of a call on one of the stand-ins for the groupware automation servers (Notes, Outlook, Tobit
// David, GroupWise) or of the store folder behind it; the message names what was wrong.
class AutomationError : public std::runtime_error {
 public:
  explicit AutomationError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace harvelo::automation
