#pragma once
#include <stdexcept>
#include <string>

namespace harvelo::directory {

// A failure of the directory layer: a statement it cannot read, a server it cannot reach, a refused login, a
// search the server ended with an error. The message names what failed; it never holds a password.
class DirectoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace harvelo::directory
