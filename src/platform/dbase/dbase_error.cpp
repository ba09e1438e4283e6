#include "platform/dbase/dbase_error.h"

namespace harvelo::dbase {

namespace {
std::string composeMessage(ErrorCode code, const std::string& detail) {
  std::string text = describe(code);
  if (!detail.empty()) text += ": " + detail;
  return text;
}
}  // namespace

DbaseError::DbaseError(ErrorCode code, const std::string& message)
    : std::runtime_error(composeMessage(code, message)), code_(code) {}

const char* describe(ErrorCode code) {
  switch (code) {
    case ErrorCode::HeaderCorrupt: return "Corrupt table header";
    case ErrorCode::FileCorrupt: return "Corrupt table file";
    case ErrorCode::MemoCorrupt: return "Corrupt memo file";
    case ErrorCode::IndexCorrupt: return "Corrupt index file";
    case ErrorCode::ReadError: return "Read error";
    case ErrorCode::WriteError: return "Write error";
    case ErrorCode::FileNotFound: return "File not found";
    case ErrorCode::FileAccessDenied: return "Access denied";
    case ErrorCode::KeyViolation: return "Key violation";
    case ErrorCode::InvalidParameter: return "Invalid parameter";
    case ErrorCode::NotOpen: return "Table is not open";
    case ErrorCode::NoCurrentRecord: return "No current record";
    case ErrorCode::ReadOnly: return "Table is read only";
    case ErrorCode::CallbackNotRegistered: return "Callback not registered";
    case ErrorCode::NotInEditMode: return "Table is not in edit or append mode";
    case ErrorCode::Unsupported: return "Not supported";
    case ErrorCode::RecordLocked: return "Record locked by another user";
    case ErrorCode::TableBusy: return "Table is busy";
    case ErrorCode::TableLockedExclusive: return "Table is locked exclusively by another user";
    case ErrorCode::NoSuchField: return "Field not found";
    case ErrorCode::NoSuchIndex: return "Index not found";
    case ErrorCode::DuplicateName: return "Duplicate name";
    case ErrorCode::TargetExists: return "Table already exists";
    case ErrorCode::ValueInvalid: return "Invalid field value";
    case ErrorCode::Aborted: return "Operation aborted";
    case ErrorCode::IndexOutOfDate: return "Index is out of date";
    case ErrorCode::ExtensionMismatch: return "Table type does not match the file extension";
  }
  return "Engine error";
}

void fail(ErrorCode code, const std::string& detail) { throw DbaseError(code, detail); }

}  // namespace harvelo::dbase
