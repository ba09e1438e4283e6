#include "harvelo/opening/staging_source.h"

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using jobfile::read;

bool OpenStagingTableWithoutItsIndex(engine::Job& job, db::DbaseDataSet& table, const std::string& indexName) {
  if (indexName.empty() || !(read(*job.FJobIni, keys::CSV::aktiv) || read(*job.FJobIni, keys::Excel::aktiv)))
    return false;
  try {
    const std::vector<std::string> fields = db::parseIndexFieldList(indexName, "[Quelle] IndexName");
    table.setIndexName({});
    table.open();
    for (const std::string& field : fields) {
      if (!table.fieldWidth(field)) {
        table.close();
        return false;
      }
    }
  } catch (const std::exception&) {
    table.close();
    return false;
  }
  job.LogLine("The staging table " + job.Table1.Path() + " has no index " + indexName +
                  "; it is opened in physical order, and the import builds the index",
              "inf");
  return true;
}

}  // namespace harvelo::opening
