#include "harvelo/destinations/odbc/odbc_destination.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "common/ini/job_file_keys.h"
#include "db/odbc/odbc_query.h"
#include "harvelo/delete_phase/marker_rules.h"
#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/base/required_component.h"
#include "harvelo/destinations/base/sql_lookup.h"
#include "harvelo/destinations/base/sql_view.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/logins.h"
#include "harvelo/opening/start_rule.h"
#include "harvelo/run/lost_connection.h"
#include "harvelo/run/run_values.h"

namespace harvelo::destinations {

namespace {

// The line that ends the run when the driver says that the link to the server is gone (db::odbcConnectionLost);
// nothing for any other failure. `consequence` ends the line (run::kDeletesNothing, run::kWritesNothingMore).
std::optional<std::string> LostDataSource(const db::OdbcConnection& connection, const std::exception& failure,
                                          const char* consequence) {
  const auto* error = dynamic_cast<const db::OdbcError*>(&failure);
  if (error == nullptr || !error->connectionLost()) return std::nullopt;
  return "The connection to the ODBC data source " + connection.dataSourceName() + " was lost: " +
         run::OneLine(error->what()) + ". The run stops here and " + consequence;
}

// Runs a statement of the delete phase; a lost connection ends the run with the line that says so (what the
// phase did before it is in the log already), any other failure ends it as it is.
std::int64_t ExecPhaseStatement(db::OdbcConnection& connection, const deletephase::BoundStatement& statement) {
  db::OdbcParams params;
  for (const auto& value : statement.params) params.emplace_back(value);
  try {
    return connection.exec(statement.sql, params);
  } catch (const std::exception& e) {
    if (auto lost = LostDataSource(connection, e, run::kWritesNothingMore)) throw run::RecordLoopStopped(*lost);
    throw;
  }
}

// A select by key on Query2.
class OdbcRecords : public RecordDestination {
 public:
  OdbcRecords(engine::Job& job, db::OdbcQuery& query) : job_(job), query_(query) {}
  db::DataSet& Data() override { return query_; }
  bool WritesKpxNumbers() const override { return true; }
  std::optional<std::string> LostConnection(const std::exception& failure) const override {
    return LostDataSource(query_.connection(), failure, run::kDeletesNothing);
  }

  int Lookup(std::string& key) override {
    query_.close();
    for (char& c : key) {
      if (c == '\'') c = '%';
    }
    query_.setSql(LookupStatement(job_) + "?");
    query_.setUpdateTable(jobfile::read(*job_.FJobIni, jobfile::keys::Ziel::TableName));
    return RunLookup(query_, key);
  }

 private:
  engine::Job& job_;
  db::OdbcQuery& query_;
};

}  // namespace

void OdbcDestination::Open(engine::Job& job) {
  opening::SetStart(job, false);
  const ViewStatement view = BuildViewStatement(job, false);
  if (!view.refusal.empty()) {
    RefuseView(job, view);
    return;
  }
  db::OdbcQuery& query = opening::PrepareQuery2(job);
  if (!query.connection().isConnected()) opening::Hdbc2BeforeConnect(job);
  OpenView(job, query, view);
  job.Ui().SetText(engine::Control::Label2, Caption(job));
}

std::string OdbcDestination::SettingsRefusal(const engine::Job& job) const {
  return BuildViewStatement(job, false).refusal;
}

bool OdbcDestination::Usable(const opening::OpenStates& states) const { return states.Query2; }

void OdbcDestination::RefreshView(engine::Job& job) {
  const ViewStatement view = BuildViewStatement(job, false);
  if (!view.refusal.empty()) {
    job.ShowOrLog(view.refusal);
  } else if (job.Data.Query2) {
    OpenView(job, *job.Data.Query2, view);
  }
}

std::string OdbcDestination::Caption(const engine::Job& job) const {
  return "Destination --> " + job.Hdbc2.DataSource + "\\" + DestinationTableName(job);
}

std::unique_ptr<RecordDestination> OdbcDestination::Records(engine::Job& job) {
  return std::make_unique<OdbcRecords>(job, Required(job.Data.Query2, "Query2"));
}

deletephase::SweepFailures OdbcDestination::Sweep(engine::Job& job) {
  if (!job.Data.Hdbc2) throw deletephase::DeletePhaseError("The ODBC destination (Hdbc2) is not set up");
  const deletephase::SqlMarkerStatements statements = MarkerStatementsOf(job, deletephase::Placeholders::QuestionMark);
  if (job.Data.Query2) job.Data.Query2->close();
  job.FDeletedCount = static_cast<int>(ExecPhaseStatement(*job.Data.Hdbc2, statements.DeleteUnseen()));
  // The deletion is committed: the log says so before the reset, which may fail.
  job.LogLine(deletephase::DeletedLine(job.FDeletedCount), "inf");
  ExecPhaseStatement(*job.Data.Hdbc2, statements.ResetSeen());
  RefreshView(job);
  return {};  // a failing statement ends the run
}

deletephase::TaskCount OdbcDestination::ResetMarkers(engine::Job& job) {
  if (!job.Data.Hdbc2) throw deletephase::DeletePhaseError("The ODBC destination (Hdbc2) is not set up");
  const deletephase::SqlMarkerStatements statements = MarkerStatementsOf(job, deletephase::Placeholders::QuestionMark);
  deletephase::TaskCount count;  // the view holds its rows already read: it stays open
  count.done = std::max<std::int64_t>(0, ExecPhaseStatement(*job.Data.Hdbc2, statements.ResetSeen()));  // -1: not told
  if (count.done > 0) RefreshView(job);
  return count;
}

}  // namespace harvelo::destinations
