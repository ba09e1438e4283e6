#pragma once
#include <stdexcept>
#include <string>

namespace harvelo::notes {

// Failure of a Notes session call or of the store behind it; the message names what was wrong.
class NotesError : public std::runtime_error {
 public:
  explicit NotesError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace harvelo::notes
