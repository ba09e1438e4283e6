#include "harvelo/destinations/base/sql_view.h"

#include <type_traits>

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_query.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::destinations {

namespace keys = jobfile::keys;
using jobfile::read;

namespace {

// The name as the job file gives it; an empty name, or one that breaks the identifier rules, records the first
// refusal (an empty name would make the statement "select * from  order by ...", which the server rejects).
std::string CheckedTableName(const std::string& value, const char* key, const char* example, std::string& refusal) {
  if (!refusal.empty()) return value;
  if (value.empty()) {
    refusal = std::string(key) + " is empty: name the table (for example " + example + ")";
    return value;
  }
  try {
    db::requireTableName(value);
  } catch (const db::InvalidIdentifierError& e) {
    refusal = std::string(key) + ": " + e.what();
  }
  return value;
}

// The order of the view: the index fields joined with ", " (a field list may separate them with ";", which
// a statement cannot hold). An empty IndexName is refused: the statement would end in " order by ".
std::string CheckedOrder(const std::string& indexName, std::string& refusal) {
  if (!refusal.empty()) return indexName;
  if (indexName.empty()) {
    refusal =
        "[Ziel] IndexName is empty: name the column or columns that order the destination view "
        "(for example IndexName=uid)";
    return indexName;
  }
  try {
    return db::joinNames(db::parseIndexFieldList(indexName, "index field list"));
  } catch (const db::InvalidIdentifierError& e) {
    refusal = std::string("[Ziel] IndexName: ") + e.what();
  }
  return indexName;
}

template <typename Query>
void OpenViewOn(engine::Job& job, Query& query, const ViewStatement& view) {
  try {
    query.close();
    query.setSql(view.sql);
    query.setParams({});
    if constexpr (std::is_same_v<Query, db::PgQuery>) {
      query.setPrepared(false);
      // The grid reads a large PostgreSQL view in portions.
      query.setFetchSize(opening::kViewFetchRows);
    }
    query.open();
    if (opening::SourceUsable(job)) opening::SetStart(job, true);
  } catch (const std::exception& e) {
    job.ShowOrLogError(std::string(e.what()) + "\r" + "Can not open destination " + view.shownTable);
    job.ShowOrLog(view.sql);
  }
  job.Ui().DataSetsChanged();
}

}  // namespace

std::string DestinationTableName(const engine::Job& job) {
  if (job.FSourceLdap) return read(*job.FJobIni, keys::Ziel::TableName_ldap);
  if (job.FSourceOutlook) return read(*job.FJobIni, keys::Ziel::TableName_outlook);
  return read(*job.FJobIni, keys::Ziel::TableName);
}

deletephase::SqlMarkerStatements MarkerStatementsOf(const engine::Job& job, deletephase::Placeholders placeholders) {
  return deletephase::SqlMarkerStatements(DestinationTableName(job), job.FMarkerField, job.FSourceNameField,
                                          job.FSourceName, placeholders);
}

ViewStatement BuildViewStatement(const engine::Job& job, bool templateTable) {
  ViewStatement view;
  view.tableName =
      CheckedTableName(DestinationTableName(job), "[Ziel] TableName", "TableName=telefonbuch", view.refusal);
  view.shownTable = view.tableName;
  if (templateTable) {
    view.shownTable =
        CheckedTableName(read(*job.FJobIni, keys::WendrixTemplate::dest_TableName), "[WendrixTemplate] dest_TableName",
                         "dest_TableName=wendrixtemplate", view.refusal);
    view.sql = "select * from " + view.shownTable + " order by ini_name";
  } else {
    view.sql = "select * from " + view.tableName + " order by " +
               CheckedOrder(read(*job.FJobIni, keys::Ziel::indexName), view.refusal);
  }
  return view;
}

void RefuseView(engine::Job& job, const ViewStatement& view) {
  opening::SetStart(job, false);
  job.ShowOrLogError(view.refusal);
}

void OpenView(engine::Job& job, db::PgQuery& query, const ViewStatement& view) { OpenViewOn(job, query, view); }

void OpenView(engine::Job& job, db::OdbcQuery& query, const ViewStatement& view) { OpenViewOn(job, query, view); }

}  // namespace harvelo::destinations
