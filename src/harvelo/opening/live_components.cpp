#include "harvelo/opening/live_components.h"

#include "harvelo/opening/dataset_events.h"
#include "db/postgres/pg_table.h"
#include "harvelo/engine/job.h"

namespace harvelo::opening {

namespace {

template <typename Concrete, typename Slot>
Concrete& Ensure(Slot& slot) {
  if (auto* existing = dynamic_cast<Concrete*>(slot.get())) return *existing;
  if (slot) slot->close();
  auto created = std::make_unique<Concrete>();
  Concrete& result = *created;
  slot = std::move(created);
  return result;
}

template <typename Table>
void Configure(Table& table, const engine::TableComponent& settings) {
  if (table.databaseName() != settings.DatabaseName) table.setDatabaseName(settings.DatabaseName);
  if (table.tableName() != settings.TableName) table.setTableName(settings.TableName);
  if (table.indexName() != settings.IndexName || !table.indexFieldNames().empty()) {
    table.close();
    table.setIndexName(settings.IndexName);
  }
}

db::OdbcConnection& Connection(engine::OwnedComponent<db::OdbcConnection>& slot,
                               const engine::OdbcConnectionComponent& component) {
  if (!slot) slot = std::make_unique<db::OdbcConnection>();
  db::OdbcConnectSettings settings = slot->settings();
  // Cursor library 1 asks for the driver manager's cursor library. Queries here read forward and keep the
  // rows themselves, so it is used only for a driver that needs it: unixODBC's cursor library cannot run
  // the wide-character statements of Unicode drivers such as PostgreSQL's.
  const auto cursors =
      component.CursorLibrary == 2 ? db::OdbcCursorLibrary::UseDriver : db::OdbcCursorLibrary::UseIfNeeded;
  if (settings.dataSourceName != component.DataSource || settings.cursors != cursors) {
    settings.dataSourceName = component.DataSource;
    settings.cursors = cursors;
    slot->setSettings(std::move(settings));
  }
  return *slot;
}

template <typename Slot>
void CloseIfOpen(Slot& slot) {
  if (slot) slot->close();
}

// The query in the slot, made anew when it is missing or runs on another connection.
template <typename Query, typename Connection>
Query& QueryOn(engine::OwnedComponent<Query>& slot, Connection& connection) {
  if (!slot || &slot->connection() != &connection) slot = std::make_unique<Query>(connection);
  return *slot;
}

bool WasOpen(const engine::OwnedComponent<db::TableDataSet>& table) { return table && table->isOpen(); }

template <typename T>
void Quietly(T&& action) noexcept {
  try {
    action();
  } catch (...) {
    // Closing goes on with the next component.
  }
}

// The engine repairs a dBase table that a writer left in the middle of a change (killed during it) before it
// reads or changes it; the log says so with what was repaired.
void LogRepairs(engine::Job& job, db::DbaseDataSet& table) {
  table.setRepairListener([&job](const std::filesystem::path& path, const dbase::OpenRepair& repair) {
    job.LogLine(RepairLine(path, repair), "inf");
  });
}

}  // namespace

std::string RepairLine(const std::filesystem::path& table, const dbase::OpenRepair& repair) {
  std::string line = table.string();
  line += " was left in the middle of a change by a program that ended during it and was repaired";
  if (repair.droppedRecords > 0) {
    line += ": " + std::to_string(repair.droppedRecords) + (repair.droppedRecords == 1 ? " record" : " records") +
            " past the " + std::to_string(repair.keptRecords) +
            " its header counts dropped (written by that change, never counted)";
  }
  if (repair.indexesRebuilt) line += repair.droppedRecords > 0 ? "; its indexes rebuilt" : ": its indexes rebuilt";
  return line;
}

db::DbaseDataSet& PrepareTable1(engine::Job& job) {
  auto& table = Ensure<db::DbaseDataSet>(job.Data.Table1);
  Configure(table, job.Table1);
  LogRepairs(job, table);
  return table;
}

db::DbaseDataSet& PrepareTable2(engine::Job& job) {
  auto& table = Ensure<db::DbaseDataSet>(job.Data.Table2);
  Configure(table, job.Table2);
  LogRepairs(job, table);
  return table;
}

turbodb::TurboTable& PrepareTable4(engine::Job& job) {
  auto& table = Ensure<turbodb::TurboTable>(job.Data.Table4);
  Configure(table, job.Table4);
  return table;
}

db::OdbcConnection& SourceConnection(engine::Job& job) { return Connection(job.Data.Hdbc1, job.Hdbc1); }

db::OdbcQuery& PrepareQuery1(engine::Job& job) { return QueryOn(job.Data.Query1, SourceConnection(job)); }

db::OdbcConnection& DestinationConnection(engine::Job& job) { return Connection(job.Data.Hdbc2, job.Hdbc2); }

db::OdbcQuery& PrepareQuery2(engine::Job& job) { return QueryOn(job.Data.Query2, DestinationConnection(job)); }

db::PgConnection& PreparePSQLDatabase1(engine::Job& job) {
  auto& slot = job.Data.PSQLDatabase1;
  if (!slot) slot = std::make_unique<db::PgConnection>();
  if (slot->settings() != job.PSQLDatabase1) {
    CloseIfOpen(job.Data.PSQLQuery1);
    CloseIfOpen(job.Data.PSQLTable2);
    slot->setSettings(job.PSQLDatabase1);
  }
  return *slot;
}

db::PgQuery& PreparePSQLQuery1(engine::Job& job) { return QueryOn(job.Data.PSQLQuery1, PreparePSQLDatabase1(job)); }

db::DataSet* TableOrOdbcSource(const engine::JobState& job) {
  if (job.FSourceOdbc) return job.Data.Query1.get();
  return job.Data.Table1.get();
}

db::DataSet* SourceGridDataSet(const engine::JobState& job) {
  switch (job.FSourceView) {
    case engine::SourceView::Table1: return job.Data.Table1.get();
    case engine::SourceView::Query1: return job.Data.Query1.get();
    case engine::SourceView::None: break;
  }
  return nullptr;
}

db::DataSet* DestinationGridDataSet(const engine::JobState& job) {
  // FDestinationView is the grid's own setting: the job-file reader sets it with the destination's
  // settings, and the reload clears it while it reads them again.
  switch (job.FDestinationView) {
    case engine::DestinationView::Table2: return job.Data.Table2.get();
    case engine::DestinationView::Table4: return job.Data.Table4.get();
    case engine::DestinationView::Query2: return job.Data.Query2.get();
    case engine::DestinationView::PSQLQuery1: return job.Data.PSQLQuery1.get();
    case engine::DestinationView::None: break;
  }
  return nullptr;
}

void OpenWithFieldListFallback(db::TableDataSet& table, const std::string& fieldList) {
  try {
    table.open();
  } catch (const std::exception&) {
    table.setIndexName({});
    table.setIndexFieldNames(fieldList);
    table.open();
  }
}

void DisconnectConnections(engine::Job& job) {
  engine::OpenComponents& data = job.Data;
  const bool table1WasOpen = WasOpen(data.Table1);
  CloseIfOpen(data.Table1);
  if (table1WasOpen) Table1AfterClose(job);
  CloseIfOpen(data.PSQLQuery1);
  CloseIfOpen(data.PSQLTable2);
  if (data.PSQLDatabase1) data.PSQLDatabase1->disconnect();
  CloseIfOpen(data.Query1);
  if (data.Hdbc1) data.Hdbc1->disconnect();
  CloseIfOpen(data.Query2);
  if (data.Hdbc2) data.Hdbc2->disconnect();
}

void CloseAllDataSets(engine::Job& job) {
  engine::OpenComponents& data = job.Data;
  const bool table1WasOpen = WasOpen(data.Table1);
  CloseIfOpen(data.Table1);
  if (table1WasOpen) Table1AfterClose(job);
  const bool destinationTableWasOpen = WasOpen(data.Table2) || WasOpen(data.Table4);
  CloseIfOpen(data.Table2);
  CloseIfOpen(data.Table4);
  if (destinationTableWasOpen) Table2AfterClose(job);
  CloseIfOpen(data.Query1);
  CloseIfOpen(data.Query2);
  CloseIfOpen(data.PSQLQuery1);
  CloseIfOpen(data.PSQLTable2);
  if (data.PSQLDatabase1) data.PSQLDatabase1->disconnect();
}

void CloseDataComponents(engine::Job& job) {
  engine::OpenComponents& data = job.Data;
  if (data.Table1) Quietly([&] { data.Table1->close(); });
  if (data.Query1) Quietly([&] { data.Query1->close(); });
  if (data.Hdbc1) Quietly([&] { data.Hdbc1->disconnect(); });
  if (data.Table2) Quietly([&] { data.Table2->close(); });
  if (data.Table4) Quietly([&] { data.Table4->close(); });
  if (data.PSQLQuery1) Quietly([&] { data.PSQLQuery1->close(); });
  if (data.Query2) Quietly([&] { data.Query2->close(); });
  if (data.Hdbc2) Quietly([&] { data.Hdbc2->disconnect(); });
  if (data.PSQLDatabase1) Quietly([&] { data.PSQLDatabase1->disconnect(); });
}

}  // namespace harvelo::opening
