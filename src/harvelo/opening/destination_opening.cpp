// Opening of the destination, by its kind.
#include "common/ini/job_file_keys.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/opening/destination_checks.h"
#include "harvelo/opening/destination_view.h"
#include "db/postgres/pg_connection.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_file_reader.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/opening.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using engine::Control;
using engine::TDestinationKind;
using jobfile::read;

namespace {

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
    job.ShowOrLog(std::string(e.what()) + " Can not open destination " + job.Table2.Path());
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
  ViewStatement view = BuildViewStatement(job);
  if (view.refusal.empty()) view.refusal = engine::PostgresPortProblem(job.PSQLDatabase1.port);
  if (!view.refusal.empty()) {
    OpenDestinationView(job, view);  // reports the refusal
    return;
  }
  db::PgConnection& connection = PreparePSQLDatabase1(job);
  EnsureDestinationTable(job, connection, view.tableName);
  SetStart(job, false);
  OpenDestinationView(job, view);
  job.Ui().SetText(Control::Label2, DestinationCaption(job));
}

void OpenOdbcDestination(engine::Job& job) {
  SetStart(job, false);
  const ViewStatement view = BuildViewStatement(job);
  OpenDestinationView(job, view);
  if (view.refusal.empty()) job.Ui().SetText(Control::Label2, DestinationCaption(job));
}

}  // namespace

void OpenDestination(engine::Job& job) {
  switch (job.FDestinationKind) {
    case TDestinationKind::dkTurboDb: OpenTurboDbDestination(job); break;
    case TDestinationKind::dkDbase: OpenDbaseDestination(job); break;
    case TDestinationKind::dkPostgres: OpenPostgresDestination(job); break;
    case TDestinationKind::dkOdbc: OpenOdbcDestination(job); break;
  }
  if (DestinationUsable(job)) RefuseDestinationWithProblems(job);
}

void OpenTable2(engine::Job& job) {
  db::DbaseDataSet& table = PrepareTable2(job);
  if (table.isOpen()) return;
  table.open();
  Table2AfterOpen(job);
}

}  // namespace harvelo::opening
