#pragma once
// The fill of a destination record that the record loops edit or append, in its fixed order: marker, key
// column (appended records only), visible-key column, source-name column, the mapped fields, and for ODBC
// and PostgreSQL destinations with KPX numbers on the four KPX numbers.
#include <functional>
#include <string>

#include "db/dataset/dataset.h"
#include "harvelo/engine/job_state.h"
#include "harvelo/run/record_key.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

using engine::kMarkerValue;

// Columns a source writes besides the field map (the Notes loop: the picture and the columns that tell where
// a document came from), after the mapped fields and before the KPX numbers; `appended` tells a new record
// from an edited one.
using ExtraFill = std::function<void(db::DataSet& destination, bool appended)>;

struct FillOptions {
  bool appended = false;      // the record is new: it gets the key column
  bool deleteOption = false;  // CheckBox1: the record gets the marker value; else a NULL marker becomes empty
  bool kpxNumbers = false;    // the four KPX numbers are computed (ODBC and PostgreSQL with KPX on)
  ExtraFill extraFill;        // empty: nothing besides the field map
};

// The value of mapping n (1 .. FFieldCount) for a source value: converted to digits when convert<n> is
// set, with the outside-line code in front when AKZ<n> is set and the value begins with "0".
std::string MappedValue(const engine::Job& job, int n, std::string value);

// Fills the pending change of `destination` (edit or append). Throws what the destination throws (a
// missing column, a refused value).
void FillRecord(engine::Job& job, db::DataSet& destination, const std::string& key,
                const FieldTextReader& readSource, const FillOptions& options);

}  // namespace harvelo::run
