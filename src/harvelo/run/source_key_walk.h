#pragma once
// The second walk of a dBase source after its record loop, the gate of the delete phase.
//
// The record loop walks a dBase source in the order of its tag ([Quelle] IndexName). Another program that
// edits the tag's field meanwhile (tablekeeper's grid, shared access) moves records: a record moved from ahead
// of the cursor to behind it is never met by the loop, its destination record is never marked, and the delete
// phase would remove it although the source holds its key. Physical order does not change when records are
// edited, so one more walk in physical order, reading the key fields only, finds every record the loop missed.
//
// Records another program appends while the source is read (a new record, a record deleted and appended anew,
// a table emptied and filled again) lie past the record count the table's header had when it was last read.
// The walk reads the count anew before it starts and again each time it reaches the end, and walks on over the
// records appended meanwhile, until the count holds still: it ends on the table as it stands then.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "db/dbase/dbase_dataset.h"

namespace harvelo::run {

// Runs one move of the source's cursor; false when the source could not be read on (the caller logged why).
using SourceStep = std::function<bool(const std::function<void()>& move)>;

// Walks `table` once more in physical order from physical record `from` on (1: the whole table; one past the
// count read before the record loop: only the records appended since), reading the record count anew first
// and at each end, and calls `visitMissed` with the table standing on each record whose key (`keyOf`: nothing
// when it cannot be built) is not among `seen` and that the tag the table was ordered by holds (its FOR
// condition, the record a UNIQUE tag indexes: the loop walked only those); `visitMissed` returns false to stop
// the walk. `seen` may grow while the walk runs (the keys visitMissed synchronised). Every read of the count,
// move of the cursor and look into the tag goes through `step`; the walk ends at the first that fails. The
// table's order is set back afterwards (through `step` as well). False when a step failed.
bool WalkMissedRecords(db::DbaseDataSet& table, std::uint32_t from, const std::unordered_set<std::string>& seen,
                       const std::function<std::optional<std::string>()>& keyOf,
                       const std::function<bool()>& visitMissed, const SourceStep& step);

}  // namespace harvelo::run
