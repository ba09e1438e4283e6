#pragma once
// Errors of the dBase engine. Every failure carries one of the engine's numeric codes (the values the
// Windows database engine used for the same conditions, where callers test them) and a text that names
// the file and what was wrong.
#include <stdexcept>
#include <string>

namespace harvelo::dbase {

enum class ErrorCode : int {
  HeaderCorrupt = 0x2301,       // table header unreadable or inconsistent
  FileCorrupt = 0x2302,         // records or field values past what the file holds
  MemoCorrupt = 0x2303,         // memo block missing, outside the file or malformed
  IndexCorrupt = 0x2305,        // index header or page unreadable
  ReadError = 0x2401,
  WriteError = 0x2402,
  FileNotFound = 0x2404,        // table or family file missing
  FileAccessDenied = 0x2405,
  KeyViolation = 0x2601,        // unique tag already holds the key
  InvalidParameter = 0x2702,    // bad field definition, index definition or argument
  NotOpen = 0x270A,             // cursor used while closed
  NoCurrentRecord = 0x2704,     // edit, delete or field access without a current record
  ReadOnly = 0x2705,            // write on a read-only or shared-only cursor
  CallbackNotRegistered = 0x2706,
  NotInEditMode = 0x2707,       // post or field write without edit or append
  Unsupported = 0x2708,         // key expression, field type or operation the engine does not support
  RecordLocked = 0x2801,        // record in edit by another cursor or process
  TableBusy = 0x2803,           // exclusive open refused: someone else has the table open
  TableLockedExclusive = 0x2805,// open refused: someone else holds the table exclusively
  NoSuchField = 0x2E01,
  NoSuchIndex = 0x2E02,
  DuplicateName = 0x2E03,       // field or tag name used twice
  TargetExists = 0x2E04,        // copy or rename onto an existing table
  ValueInvalid = 0x2E05,        // text that does not fit the field's type or width
  Aborted = 0x2E06,             // progress callback asked to stop
  IndexOutOfDate = 0x2F02,      // production index does not match its table
  ExtensionMismatch = 9987,
};

class DbaseError : public std::runtime_error {
 public:
  DbaseError(ErrorCode code, const std::string& message);
  ErrorCode code() const { return code_; }
  int numericCode() const { return static_cast<int>(code_); }

 private:
  ErrorCode code_;
};

// Short English description of a code, used in front of the detail text.
const char* describe(ErrorCode code);

[[noreturn]] void fail(ErrorCode code, const std::string& detail);

}  // namespace harvelo::dbase
