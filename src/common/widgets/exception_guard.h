#pragma once
// Runs an event handler so that no exception leaves it: Qt's event loop must never see one. A caught
// exception goes to the application's error handler.
#include <exception>
#include <string>
#include <utility>

namespace harvelo::widgets {

template <typename Handler, typename ErrorHandler>
void RunGuarded(Handler&& handler, ErrorHandler&& onError) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& e) {
    try {
      onError(std::string(e.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      onError(std::string("Unknown error"));
    } catch (...) {
    }
  }
}

}  // namespace harvelo::widgets
