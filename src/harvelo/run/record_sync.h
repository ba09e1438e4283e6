#pragma once
// The road of one source record once its key is known, shared by the record loops of every source kind:
// the lookup in the destination, then an edit of the one record found, an append when none was found, or
// the duplicate handling (marker and review) when several were found.
#include <string>

#include "record_destination.h"
#include "record_key.h"
#include "run_values.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

struct RecordSyncOptions {
  bool deleteOption = false;  // CheckBox1: every record edited, appended or found more than once is marked
};

// Looks `key` up and writes the record. A failed change of a found record is counted (FErrorCount,
// FHadErrors) and the loop goes on; when its marker cannot be written either, the delete phase of the run
// is blocked. A failure of the lookup or of an append (except the post of a PostgreSQL append, which is
// logged and counted) is thrown to the caller.
void SyncKeyedRecord(engine::Job& job, RunValues& values, RecordDestination& destination, std::string key,
                     const FieldTextReader& readSource, const RecordSyncOptions& options);

}  // namespace harvelo::run
