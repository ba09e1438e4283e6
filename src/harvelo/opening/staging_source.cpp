#include "harvelo/opening/staging_source.h"

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_files.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using jobfile::read;

namespace {

// Whether the header of the table names an index file that is not there (read without writing anything).
bool IndexFileLost(const std::filesystem::path& dbf) {
  try {
    dbase::DbaseTable table;
    table.open(dbf, dbase::Access::ReadOnly, false);
    return table.indexFileLost();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool OpenStagingTableWithoutItsIndex(engine::Job& job, db::DbaseDataSet& table, const std::string& indexName) {
  if (indexName.empty() || !(read(*job.FJobIni, keys::CSV::aktiv) || read(*job.FJobIni, keys::Excel::aktiv)))
    return false;
  const bool indexFileLost = IndexFileLost(table.tablePath());
  try {
    const std::vector<std::string> fields = db::parseIndexFieldList(indexName, "[Quelle] IndexName");
    table.setIndexName({});
    // The next open, after the import has built the index, takes the index file again.
    table.setIndexFileInUse(!indexFileLost);
    table.open();
    table.setIndexFileInUse(true);
    for (const std::string& field : fields) {
      if (!table.fieldWidth(field)) {
        table.close();
        return false;
      }
    }
  } catch (const std::exception&) {
    table.setIndexFileInUse(true);
    table.close();
    return false;
  }
  const std::string lostFile =
      indexFileLost ? " (its index file " + dbase::familyPath(table.tablePath(), "mdx").string() + " is missing)" : "";
  job.LogLine("The staging table " + job.Table1.Path() + " has no index " + indexName + lostFile +
                  "; it is opened in physical order, and the import builds the index",
              "inf");
  return true;
}

}  // namespace harvelo::opening
