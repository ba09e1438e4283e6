#pragma once
#include <stdexcept>
#include <string>

namespace harvelo::import {

// The import file could not be read to its end (a read failure, text that is not UTF-8, an overlong line, a
// cell that cannot be read): the import stops and no job run is started.
class ImportReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How an import ended.
struct ImportOutcome {
  enum class Kind {
    Complete,    // every line or row was read (single records may have failed)
    EndedEarly,  // stopped before reading: file or workbook not opened, table not emptied, CONTINUE below 1
    ReadFailed,  // stopped by an ImportReadError or a failed write of the job file
  };
  Kind kind = Kind::Complete;
  std::string error;  // ReadFailed: the message

  static ImportOutcome complete() { return {}; }
  static ImportOutcome endedEarly() { return {Kind::EndedEarly, {}}; }
  static ImportOutcome readFailed(std::string message) { return {Kind::ReadFailed, std::move(message)}; }
  bool isComplete() const { return kind == Kind::Complete; }
};

}  // namespace harvelo::import
