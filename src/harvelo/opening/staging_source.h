#pragma once
// The staging table of an Excel or CSV import as the job's source. It is the program's own table: every
// import empties it, refills it and builds its indexes. An import killed between dropping and rebuilding the
// indexes leaves it without the index [Quelle] IndexName names (or without the index file its header still
// names); the opening then opens it in physical order, so that the next import runs and builds the index
// again, instead of refusing the source at every start.
#include <string>

#include "db/dbase/dbase_dataset.h"
#include "harvelo/engine/job.h"

namespace harvelo::opening {

// Opens `table` (whose opening with `indexName` failed for want of that index, or of the index file its
// header names) in physical order when the job imports into it and the fields `indexName` names are in the
// table, and logs that the import builds the index. False (the table closed) otherwise.
bool OpenStagingTableWithoutItsIndex(engine::Job& job, db::DbaseDataSet& table, const std::string& indexName);

}  // namespace harvelo::opening
