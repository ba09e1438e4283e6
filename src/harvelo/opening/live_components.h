#pragma once
// Builds the job's live data-access components (Job::Data) from the settings start-up and the reload
// read, and closes them. A component is created once and then reconfigured; a reconfiguration whose
// settings did not change leaves an open component open.
#include "db/dbase/dbase_dataset.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_query.h"
#include "db/turbodb/turbo_table.h"

namespace harvelo::engine {
class Job;
struct JobState;
}  // namespace harvelo::engine

namespace harvelo::opening {

// Rows the destination view reads at a time: a large destination table opens without reading every row.
inline constexpr std::size_t kViewFetchRows = 500;

// Table1: the dBase table source (Table1's folder, table and index). Table1 and Table2 log ("inf") every
// repair the engine makes of a change a writer broke off (RepairLine).
db::DbaseDataSet& PrepareTable1(engine::Job& job);
// Table2: the dBase destination.
db::DbaseDataSet& PrepareTable2(engine::Job& job);
// The log line of such a repair: the table's path and what was repaired.
std::string RepairLine(const std::filesystem::path& table, const dbase::OpenRepair& repair);
// Table4: the TurboDB destination.
turbodb::TurboTable& PrepareTable4(engine::Job& job);
// Hdbc1 and Query1 (ODBC source) and Hdbc2 and Query2 (ODBC destination): data source and cursor
// library; the login comes from Hdbc1BeforeConnect / Hdbc2BeforeConnect.
db::OdbcConnection& SourceConnection(engine::Job& job);
db::OdbcQuery& PrepareQuery1(engine::Job& job);
db::OdbcConnection& DestinationConnection(engine::Job& job);
db::OdbcQuery& PrepareQuery2(engine::Job& job);
// PSQLDatabase1 and PSQLQuery1 (PostgreSQL destination), with PSQLDatabase1's settings.
db::PgConnection& PreparePSQLDatabase1(engine::Job& job);
db::PgQuery& PreparePSQLQuery1(engine::Job& job);

// The source of table and ODBC runs: Query1 when FSourceOdbc is set, else Table1 (null when there is none).
db::DataSet* TableOrOdbcSource(const engine::JobState& job);

// The data sets the grids show (FSourceView, FDestinationView); null when there is none.
db::DataSet* SourceGridDataSet(const engine::JobState& job);
db::DataSet* DestinationGridDataSet(const engine::JobState& job);

// Opens a table by its index name; when that fails (for instance because the name is a field list), once
// more with the field list in place of the index name. The second failure is thrown.
void OpenWithFieldListFallback(db::TableDataSet& table, const std::string& fieldList);

// Closes the data sets of the source's and the destination's connections and disconnects them
// (Database1 with Table1, PSQLDatabase1 with PSQLQuery1 and PSQLTable2, Hdbc1 with Query1, Hdbc2 with
// Query2). Table1's closing event runs when it was open.
void DisconnectConnections(engine::Job& job);
// Closes every data set (Table1, Table2, Table4, Query1, Query2, PSQLQuery1, PSQLTable2) and disconnects
// Database1 and PSQLDatabase1; the closing events run for the tables that were open.
void CloseAllDataSets(engine::Job& job);
// The end of a scheduled or unattended run: closes the source and destination data sets and connections
// (Table1, Query1, Hdbc1, Table2, Table4, PSQLQuery1, Query2, Hdbc2, PSQLDatabase1) without their events;
// failures are ignored.
void CloseDataComponents(engine::Job& job);

}  // namespace harvelo::opening
