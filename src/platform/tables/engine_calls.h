#pragma once
// What the formats share in front of their engines (both throw dbase::DbaseError): engine errors turned
// into TableErrors, and the interface's access modes in the engines' terms.
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbase_table.h"
#include "platform/tables/table.h"
#include "platform/tables/table_error.h"

namespace harvelo::tables::detail {

// Runs an engine call; engine errors become TableErrors with the same code and message.
template <typename Call>
auto engine(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const dbase::DbaseError& e) {
    throw TableError(e.numericCode(), e.what());
  }
}

inline dbase::Access engineAccess(Access access) {
  switch (access) {
    case Access::Exclusive: return dbase::Access::Exclusive;
    case Access::ReadOnly: return dbase::Access::ReadOnly;
    case Access::Shared: break;
  }
  return dbase::Access::Shared;
}

}  // namespace harvelo::tables::detail
