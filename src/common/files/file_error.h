#pragma once
#include <stdexcept>
#include <string>

namespace harvelo {

// A file operation failed; the message names the file and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace harvelo
