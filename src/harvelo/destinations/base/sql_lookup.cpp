/*
 * Builds the SQL lookup statement from [Ziel] TableName and [Ziel] Schluessel, which are read from
 * the job file at each call.
 */
#include "harvelo/destinations/base/sql_lookup.h"

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/engine/job.h"

namespace harvelo::destinations {

std::string LookupStatement(const engine::Job& job) {
  const std::string table = jobfile::read(*job.FJobIni, jobfile::keys::Ziel::TableName);
  const std::string column = jobfile::read(*job.FJobIni, jobfile::keys::Ziel::Schluessel);
  // Both names are checked before they are joined, so a name that breaks the identifier rules
  // throws instead of reaching the statement.
  db::requireTableName(table, "[Ziel] TableName");
  db::requireColumnName(column, "[Ziel] Schluessel");
  return "select * from " + table + " where " + column + " = ";
}

}  // namespace harvelo::destinations
