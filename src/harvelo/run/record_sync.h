#pragma once
// The road of one source record once its key is known, shared by the record loops of every source kind:
// the lookup in the destination, then an edit of the one record found, an append when none was found, or
// the duplicate handling (marker and review) when several were found.
#include <string>

#include "harvelo/destinations/base/record_destination.h"
#include "harvelo/run/record_fill.h"
#include "harvelo/run/record_key.h"
#include "harvelo/run/run_values.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

struct RecordSyncOptions {
  bool deleteOption = false;  // CheckBox1: every record edited, appended or found more than once is marked
  ExtraFill extraFill;        // columns the source writes besides the field map (record_fill.h)
  // Whether a failed post of a record appended to a PostgreSQL destination is logged and counted (the table
  // and ODBC loop); false: it ends the run like every other failed append (the Notes loop).
  bool guardPostgresAppendPost = true;
};

// The start of every source record of a record loop: the progress count rises and is shown in status panel 0,
// pending messages are processed. False when the run was closed half-way (AbortRequested): the loop stops
// and the delete phase is blocked, because the source was not read to its end. Throws RecordLoopStopped
// when a write of an earlier record found the destination's server gone (RunValues::StopLoop).
bool BeginSourceRecord(engine::Job& job, RunValues& values);

// Looks `key` up and writes the record. An edit counts as processed (FProcessedCount) and an append as added
// (RunValues::addedCount) once the destination took it; a write sent ahead is taken back from the count when
// the destination refuses it later. A failed change of a found record is counted (FErrorCount, FHadErrors)
// and the loop goes on; when its marker cannot be written either, the delete phase of the run is blocked. A
// failure of the lookup or of an append (except the post of a PostgreSQL append when guardPostgresAppendPost
// is set, which is logged and counted) is thrown to the caller. A failure that means the destination's
// server can no longer be reached (RecordDestination::LostConnection), now or from a write sent ahead,
// throws RecordLoopStopped with the line that names the server.
void SyncKeyedRecord(engine::Job& job, RunValues& values, destinations::RecordDestination& destination, std::string key,
                     const FieldTextReader& readSource, const RecordSyncOptions& options);

}  // namespace harvelo::run
