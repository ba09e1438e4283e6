#pragma once
// The second walk of a dBase source after its record loop, the gate of the delete phase.
//
// The record loop walks a dBase source in the order of its tag ([Quelle] IndexName). Another program that
// edits the tag's field meanwhile (tablekeeper's grid, shared access) moves records: a record moved from ahead
// of the cursor to behind it is never met by the loop, its destination record is never marked, and the delete
// phase would remove it although the source holds its key. Physical order does not change when records are
// edited, so one more walk in physical order, reading the key fields only, finds every record the loop missed.
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "db/dataset/dataset.h"

namespace harvelo::run {

// Runs one move of the source's cursor; false when the source could not be read on (the caller logged why).
using SourceStep = std::function<bool(const std::function<void()>& move)>;

// Walks `table` once more in physical order and calls `visitMissed` with the table standing on each record
// whose key (`keyOf`: nothing when it cannot be built) is not among `seen`; `visitMissed` returns false to stop
// the walk. Every move of the cursor goes through `step`; the walk ends at the first that fails. The table's
// order is set back afterwards (through `step` as well). False when a step failed.
bool WalkMissedRecords(db::TableDataSet& table, const std::unordered_set<std::string>& seen,
                       const std::function<std::optional<std::string>()>& keyOf,
                       const std::function<bool()>& visitMissed, const SourceStep& step);

}  // namespace harvelo::run
