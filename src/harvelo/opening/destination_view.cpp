#include "harvelo/opening/destination_view.h"

#include <cstdint>
#include <type_traits>

#include "common/ini/job_file_keys.h"
#include "db/dataset/dataset.h"
#include "db/dataset/sql_identifiers.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_query.h"
#include "harvelo/destinations/base/destination.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/logins.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using engine::TDestinationKind;
using jobfile::read;

namespace {

// The name as the job file gives it; a name that breaks the identifier rules records the first refusal.
std::string CheckedTableName(const std::string& value, const char* key, std::string& refusal) {
  if (value.empty() || !refusal.empty()) return value;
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
    refusal = "[Ziel] IndexName is empty: name the column or columns that order the destination view "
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
void OpenView(engine::Job& job, Query& query, const ViewStatement& view) {
  try {
    query.close();
    query.setSql(view.sql);
    query.setParams({});
    if constexpr (std::is_same_v<Query, db::PgQuery>) {
      query.setPrepared(false);
      // The grid reads a large PostgreSQL view in portions.
      query.setFetchSize(kViewFetchRows);
    }
    query.open();
    if (SourceUsable(job)) SetStart(job, true);
  } catch (const std::exception& e) {
    job.ShowOrLog(std::string(e.what()) + "\r" + "Can not open destination " + view.tableName);
    job.ShowOrLog(view.sql);
  }
  job.Ui().DataSetsChanged();
}

std::string TableCaption(const db::TableDataSet* table, const engine::TableComponent& settings) {
  const std::int64_t count = table != nullptr && table->isOpen() ? table->recordCount() : 0;
  return "Destination " + std::to_string(count) + " rec --> " + settings.Path();
}

}  // namespace

std::string DestinationTableName(const engine::Job& job) {
  if (job.FSourceLdap) return read(*job.FJobIni, keys::Ziel::TableName_ldap);
  if (job.FSourceOutlook) return read(*job.FJobIni, keys::Ziel::TableName_outlook);
  return read(*job.FJobIni, keys::Ziel::TableName);
}

ViewStatement BuildViewStatement(const engine::Job& job) {
  ViewStatement view;
  view.tableName = CheckedTableName(DestinationTableName(job), "[Ziel] TableName", view.refusal);
  if (job.FDestPostgres() && job.FTemplateMode) {
    const std::string table = CheckedTableName(read(*job.FJobIni, keys::WendrixTemplate::dest_TableName),
                                               "[WendrixTemplate] dest_TableName", view.refusal);
    view.sql = "select * from " + table + " order by ini_name";
  } else {
    view.sql = "select * from " + view.tableName + " order by " +
               CheckedOrder(read(*job.FJobIni, keys::Ziel::indexName), view.refusal);
  }
  return view;
}

void OpenDestinationView(engine::Job& job, const ViewStatement& view) {
  if (!view.refusal.empty()) {
    SetStart(job, false);
    job.ShowOrLog(view.refusal);
    return;
  }
  if (job.FDestinationKind == TDestinationKind::dkOdbc) {
    db::OdbcQuery& query = PrepareQuery2(job);
    if (!query.connection().isConnected()) Hdbc2BeforeConnect(job);
    OpenView(job, query, view);
  }
}

void RefreshDestinationView(engine::Job& job) {
  if (destinations::Destination* destination = job.Data.Destination.get()) {
    destination->RefreshView(job);
    return;
  }
  engine::OpenComponents& data = job.Data;
  switch (job.FDestinationKind) {
    case TDestinationKind::dkTurboDb:
      if (data.Table4) {
        data.Table4->clearRange();
        data.Table4->refresh();
        data.Table4->first();
      }
      return;
    case TDestinationKind::dkDbase:
      if (data.Table2) {
        data.Table2->refresh();
        data.Table2->first();
      }
      return;
    case TDestinationKind::dkPostgres:
    case TDestinationKind::dkOdbc: break;
  }
  const ViewStatement view = BuildViewStatement(job);
  if (!view.refusal.empty()) {
    job.ShowOrLog(view.refusal);
  } else if (data.Query2) {
    OpenView(job, *data.Query2, view);
  }
}

std::string DestinationCaption(const engine::Job& job) {
  if (const destinations::Destination* destination = job.Data.Destination.get()) return destination->Caption(job);
  switch (job.FDestinationKind) {
    case TDestinationKind::dkPostgres:
    case TDestinationKind::dkOdbc:
      return "Destination --> " + job.Hdbc2.DataSource + "\\" + DestinationTableName(job);
    case TDestinationKind::dkTurboDb: return TableCaption(job.Data.Table4.get(), job.Table4);
    case TDestinationKind::dkDbase: break;
  }
  return TableCaption(job.Data.Table2.get(), job.Table2);
}

}  // namespace harvelo::opening
