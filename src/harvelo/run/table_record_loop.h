#pragma once
// The record loop of a job whose source is a dBase table (Table1, also the Excel/CSV staging table) or an
// ODBC query (Query1): every source record from the first to the last is keyed and synchronised into the
// destination (record_sync.h).
#include "harvelo/run/run_values.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

// Walks the source. A record whose key cannot be read or is empty is counted as failed, logged ("err")
// and skipped; it blocks the delete phase, because its destination record cannot be marked. A run closed
// half-way (AbortRequested) stops the walk and blocks the delete phase as well; so does a source that cannot
// be read to its end, a mapped field of a record included (logged, and the run ends with errors).
//
// A dBase source's record count is read anew from its header before the walk. After it, with the delete
// option on, the source is walked once more in physical order, and every record whose key the first walk did
// not meet and that the source's tag holds is synchronised then; with the option off (or a delete phase blocked
// anyway), so is every record appended since the walk began. Either walk reads the count again at its end and
// goes on over what was appended meanwhile (source_key_walk.h).
void SyncTableRecords(engine::Job& job, RunValues& values);

}  // namespace harvelo::run
