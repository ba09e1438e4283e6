/*
 * Ties an engine callback registration to the component's Active and Mode properties. Register
 * gives the session a closure over this object. The session calls Callback, which stores the
 * percentage and message for general progress and raises the matching event; the event's abort
 * flag decides whether the engine goes on.
 */
#include "tablekeeper/model/db_progress.h"

#include "common/text/utf8.h"
#include "platform/dbase/dbase_error.h"

namespace harvelo::tablekeeper {

namespace {

// At most `limit` bytes of a UTF-8 text, without cutting a character in two.
std::string cutUtf8(const std::string& s, std::size_t limit) {
  if (s.size() <= limit) return s;
  std::size_t end = limit;
  while (end > 0 && text::isUtf8ContinuationByte(static_cast<unsigned char>(s[end]))) --end;
  return s.substr(0, end);
}

dbase::CallbackType callbackType(TRunMode mode) {
  return mode == TRunMode::rmCancelQuery ? dbase::CallbackType::CancelQuery : dbase::CallbackType::GeneralProgress;
}
}  // namespace

// A destructor must not throw. Unregistering here also removes the closure that points at this
// object.
TDBProgress::~TDBProgress() {
  try {
    SetActive(false);
  } catch (...) {
  }
}

void TDBProgress::SetActive(bool value) {
  if (value == active_) return;
  if (value)
    Register();
  else
    Unregister();
  active_ = value;
}

void TDBProgress::SetMode(TRunMode value) {
  if (value == mode_) return;
  if (active_) {
    // Unregister picks the callback type from mode_, so it must run before mode_ changes.
    SetActive(false);
    mode_ = value;
    SetActive(true);
  } else {
    mode_ = value;
  }
}

void TDBProgress::Register() {
  dbase::CallbackType type = callbackType(mode_);
  session_.registerCallback(type, [this, type](int percent, const std::string& message) {
    return Callback(type, percent, message);
  });
}

void TDBProgress::Unregister() {
  try {
    session_.unregisterCallback(callbackType(mode_));
  } catch (const dbase::DbaseError& e) {
    if (e.code() != dbase::ErrorCode::CallbackNotRegistered) throw;
  }
}

bool TDBProgress::Callback(dbase::CallbackType type, int percent, const std::string& message) {
  bool abort = false;
  if (type == dbase::CallbackType::CancelQuery) {
    if (OnCheckCancelQuery) OnCheckCancelQuery(*this, abort);
  } else {
    percent_ = percent;
    message_ = cutUtf8(message, kMessageLength);
    if (OnStatusChange) OnStatusChange(*this, abort);
  }
  return !abort;
}

}  // namespace harvelo::tablekeeper
