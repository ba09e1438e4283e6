// Opening of the destination, by its kind, and the view of a PostgreSQL or ODBC destination.
#include <type_traits>

#include "common/ini/job_file_keys.h"
#include "harvelo/opening/dataset_events.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/logins.h"
#include "harvelo/opening/opening.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using engine::Control;
using engine::TDestinationKind;
using jobfile::read;

namespace {

// The statement of the destination view with the names it is built from, checked against the identifier
// rules. An empty name is left to the server (or driver), which rejects the statement it gives.
struct ViewStatement {
  std::string sql;
  std::string tableName;       // [Ziel] TableName, named in the failure messages
  std::string refusal;         // not empty: a name was refused, nothing may be run
};

std::string CheckedName(const std::string& value, const char* key, bool fieldList, std::string& refusal) {
  if (value.empty() || !refusal.empty()) return value;
  try {
    if (fieldList) {
      db::parseIndexFieldList(value, "index field list");
    } else {
      db::requireTableName(value);
    }
  } catch (const db::InvalidIdentifierError& e) {
    refusal = std::string(key) + ": " + e.what();
  }
  return value;
}

ViewStatement BuildViewStatement(const engine::Job& job, bool postgres) {
  ViewStatement view;
  view.tableName = CheckedName(DestinationTableName(job), "[Ziel] TableName", false, view.refusal);
  if (postgres && job.FTemplateMode) {
    const std::string table =
        CheckedName(read(*job.FJobIni, keys::WendrixTemplate::dest_TableName), "[WendrixTemplate] dest_TableName",
                    false, view.refusal);
    view.sql = "select * from " + table + " order by ini_name";
  } else {
    const std::string index =
        CheckedName(read(*job.FJobIni, keys::Ziel::indexName), "[Ziel] IndexName", true, view.refusal);
    view.sql = "select * from " + view.tableName + " order by " + index;
  }
  return view;
}

void ReportViewFailure(engine::Job& job, const std::string& error, const ViewStatement& view) {
  job.ShowOrLog(error + "\r" + "Can not open destination " + view.tableName);
  job.ShowOrLog(view.sql);
}

template <typename Query>
void OpenView(engine::Job& job, Query& query, const ViewStatement& view) {
  try {
    query.setSql(view.sql);
    if constexpr (std::is_same_v<Query, db::PgQuery>) query.setFetchSize(kViewFetchRows);
    query.open();
    if (SourceUsable(job)) SetStart(job, true);
  } catch (const std::exception& e) {
    ReportViewFailure(job, e.what(), view);
  }
  job.Ui().DataSetsChanged();
}

void OpenTurboDbDestination(engine::Job& job) {
  turbodb::TurboTable& table = PrepareTable4(job);
  if (table.isOpen()) return;
  try {
    table.open();
  } catch (const std::exception& e) {
    job.ShowOrLog(std::string(e.what()) + " Can not open destination " + job.Table4.DatabaseName + " " +
                  job.Table4.TableName);
    return;
  }
  Table2AfterOpen(job);
}

void OpenDbaseDestination(engine::Job& job) {
  db::DbaseDataSet& table = PrepareTable2(job);
  if (table.isOpen()) return;
  try {
    OpenWithFieldListFallback(table, read(*job.FJobIni, keys::Ziel::indexName));
  } catch (const std::exception& e) {
    job.ShowOrLog(std::string(e.what()) + " Can not open destination " + job.Table2.DatabaseName +
                  job.Table2.TableName);
    return;
  }
  Table2AfterOpen(job);
}

// Makes sure the destination table exists (created when the probe says it does not).
void EnsureDestinationTable(engine::Job& job, db::PgConnection& connection, const std::string& table) {
  phonebook::PhoneBookTables tables(
      connection, [&job](const std::string& text, const std::string& category) { job.LogLine(text, category); });
  if (job.FSourceOutlook) {
    if (!tables.EnsureOutlookTable(table, connection)) job.ShowOrLog("Error init Outlook destination " + table);
  } else if (job.FSourceLdap) {
    if (!tables.EnsureLdapTable(table)) job.ShowOrLog("Error init LDAP destination " + table);
  } else if (!tables.EnsurePhoneBookTable(table)) {
    job.ShowOrLog("Error init postgreSQL destination " + table);
  }
}

void OpenPostgresDestination(engine::Job& job) {
  const ViewStatement view = BuildViewStatement(job, true);
  if (!view.refusal.empty()) {
    SetStart(job, false);
    job.ShowOrLog(view.refusal);
    return;
  }
  db::PgConnection& connection = PreparePSQLDatabase1(job);
  EnsureDestinationTable(job, connection, view.tableName);
  SetStart(job, false);
  OpenView(job, PreparePSQLQuery1(job), view);
  job.Ui().SetText(Control::Label2, "Destination --> " + job.PSQLDatabase1.Host + " " +
                                        job.PSQLDatabase1.DatabaseName + "\\" + view.tableName);
}

void OpenOdbcDestination(engine::Job& job) {
  SetStart(job, false);
  const ViewStatement view = BuildViewStatement(job, false);
  if (!view.refusal.empty()) {
    job.ShowOrLog(view.refusal);
    return;
  }
  db::OdbcQuery& query = PrepareQuery2(job);
  if (!query.connection().isConnected()) Hdbc2BeforeConnect(job);
  OpenView(job, query, view);
  job.Ui().SetText(Control::Label2, "Destination --> " + job.Hdbc2.DataSource + "\\" + view.tableName);
}

}  // namespace

std::string DestinationTableName(const engine::Job& job) {
  if (job.FSourceLdap) return read(*job.FJobIni, keys::Ziel::TableName_ldap);
  if (job.FSourceOutlook) return read(*job.FJobIni, keys::Ziel::TableName_outlook);
  return read(*job.FJobIni, keys::Ziel::TableName);
}

void OpenDestination(engine::Job& job) {
  switch (engine::DestinationKindOf(job)) {
    case TDestinationKind::dkTurboDb: OpenTurboDbDestination(job); break;
    case TDestinationKind::dkDbase: OpenDbaseDestination(job); break;
    case TDestinationKind::dkPostgres: OpenPostgresDestination(job); break;
    case TDestinationKind::dkOdbc: OpenOdbcDestination(job); break;
  }
}

void OpenTable2(engine::Job& job) {
  db::DbaseDataSet& table = PrepareTable2(job);
  if (table.isOpen()) return;
  table.open();
  Table2AfterOpen(job);
}

void OpenDestinationView(engine::Job& job) {
  const bool postgres = engine::DestinationKindOf(job) == TDestinationKind::dkPostgres;
  const ViewStatement view = BuildViewStatement(job, postgres);
  if (!view.refusal.empty()) {
    job.ShowOrLog(view.refusal);
    return;
  }
  if (postgres) {
    OpenView(job, PreparePSQLQuery1(job), view);
  } else {
    db::OdbcQuery& query = PrepareQuery2(job);
    if (!query.connection().isConnected()) Hdbc2BeforeConnect(job);
    OpenView(job, query, view);
  }
}

}  // namespace harvelo::opening
