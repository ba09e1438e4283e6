#pragma once
// The engine progress component: registers a callback of the engine session for general progress (type 23)
// or the cancel-query question (type 20) and turns its calls into events. The handlers read the percentage
// done (-1 when the engine reports only a message) and the message; setting Abort asks the engine to stop.
#include <functional>
#include <string>

#include "platform/dbase/callback_registry.h"

namespace harvelo::tablekeeper {

enum class TRunMode { rmGenProgress, rmCancelQuery };

class TDBProgress {
 public:
  using TOnStatusChangeEvent = std::function<void(TDBProgress& sender, bool& abort)>;
  using TOnCheckCancelQueryEvent = std::function<void(TDBProgress& sender, bool& abort)>;

  // Longest message the engine's callback buffer holds.
  static constexpr std::size_t kMessageLength = 127;

  explicit TDBProgress(dbase::CallbackRegistry& session) : session_(session) {}
  ~TDBProgress();
  TDBProgress(const TDBProgress&) = delete;
  TDBProgress& operator=(const TDBProgress&) = delete;

  bool Active() const { return active_; }
  // True registers the callback, false unregisters it (a registration the session no longer knows is no
  // error); no change does nothing.
  void SetActive(bool value);
  TRunMode Mode() const { return mode_; }
  // An active component registers again for the new kind.
  void SetMode(TRunMode value);

  TOnStatusChangeEvent OnStatusChange;
  TOnCheckCancelQueryEvent OnCheckCancelQuery;

  int PercentDone() const { return percent_; }
  const std::string& Message() const { return message_; }

 private:
  void Register();
  void Unregister();
  // The engine's call: true continues, false aborts.
  bool Callback(dbase::CallbackType type, int percent, const std::string& message);

  dbase::CallbackRegistry& session_;
  bool active_ = false;
  TRunMode mode_ = TRunMode::rmGenProgress;
  int percent_ = 0;
  std::string message_;
};

}  // namespace harvelo::tablekeeper
