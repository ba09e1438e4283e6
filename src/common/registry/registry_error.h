#pragma once
#include <stdexcept>

namespace harvelo {

// A registry file could not be read or written; the message names the file and the reason.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace harvelo
