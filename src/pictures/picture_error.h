#pragma once
#include <stdexcept>
#include <string>

namespace harvelo::pictures {

// A picture that cannot be read or written: damaged or truncated data, an unsupported variant of a
// format, a file that cannot be opened. The message names the format and what was wrong.
class PictureError : public std::runtime_error {
 public:
  explicit PictureError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace harvelo::pictures
