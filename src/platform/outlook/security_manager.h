#pragma once
// The Outlook security manager component (OlSecurityManager1): connected to the Outlook application of a
// 64-bit Outlook, it suppresses Outlook's security prompts while it is switched on. The Outlook store has
// no prompts, so the component only keeps its state.
#include <memory>

#include "platform/outlook/outlook_objects.h"

namespace harvelo::outlook {

class SecurityManager {
 public:
  void connectTo(std::shared_ptr<Application> application) { application_ = std::move(application); }
  void disconnect() {
    suppressing_ = false;
    application_.reset();
  }
  bool connected() const { return application_ != nullptr; }
  // Switches the suppression of the security prompts on or off.
  void setSuppressPrompts(bool on) { suppressing_ = on && connected(); }
  bool suppressingPrompts() const { return suppressing_; }

 private:
  std::shared_ptr<Application> application_;
  bool suppressing_ = false;
};

}  // namespace harvelo::outlook
