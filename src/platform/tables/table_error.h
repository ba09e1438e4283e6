#pragma once
// Errors of the table engines behind the table interface. The code is the engine's numeric code (the values
// the Windows database engine used for the same conditions: callers test some of them), the message names
// the file and what was wrong.
#include <stdexcept>
#include <string>

namespace harvelo::tables {

// The codes callers test; the engines report others too.
namespace code {
inline constexpr int kFileNotFound = 0x2404;
inline constexpr int kAccessDenied = 0x2405;  // the file system refuses the access asked for
inline constexpr int kKeyViolation = 0x2601;
inline constexpr int kReadOnly = 0x2705;
inline constexpr int kCallbackNotRegistered = 0x2706;  // 9990
inline constexpr int kUnsupported = 0x2708;
inline constexpr int kTableBusy = 0x2803;
inline constexpr int kTableLockedExclusive = 0x2805;
inline constexpr int kNoSuchField = 0x2E01;
inline constexpr int kNoSuchIndex = 0x2E02;
inline constexpr int kTargetExists = 0x2E04;
inline constexpr int kValueInvalid = 0x2E05;
inline constexpr int kAborted = 0x2E06;
inline constexpr int kIndexOutOfDate = 0x2F02;
inline constexpr int kExtensionMismatch = 9987;
}  // namespace code

class TableError : public std::runtime_error {
 public:
  TableError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace harvelo::tables
