// The delete phase of ODBC and PostgreSQL destinations: statements on the server.
#include <cstdint>
#include <string>

#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_query.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/destination_view.h"
#include "harvelo/delete_phase/marker_rules.h"
#include "harvelo/delete_phase/phase_parts.h"

namespace harvelo::deletephase {

namespace {

db::OdbcParams OdbcParamsOf(const BoundStatement& s) {
  db::OdbcParams params;
  for (const auto& value : s.params) params.emplace_back(value);
  return params;
}

db::PgParams PgParamsOf(const BoundStatement& s) {
  db::PgParams params;
  for (const auto& value : s.params) params.emplace_back(value);
  return params;
}

SqlMarkerStatements StatementsFor(const engine::Job& job, Placeholders placeholders) {
  return SqlMarkerStatements(opening::DestinationTableName(job), job.FMarkerField, job.FSourceNameField, job.FSourceName,
                             placeholders);
}

// Runs a batch statement until it affects no row or fails; a failure is logged ("err") and counted as an
// error of the run, so that the run does not end as finished without errors. Returns the rows affected in all.
std::int64_t RunBatches(engine::Job& job, const BoundStatement& statement,
                        const std::function<void(std::int64_t total)>& showTotal) {
  db::PgConnection& connection = *job.Data.PSQLDatabase1;
  const db::PgParams params = PgParamsOf(statement);
  std::int64_t total = 0;
  for (;;) {
    if (job.Data.PSQLQuery1) job.Data.PSQLQuery1->close();
    std::int64_t affected = 0;
    try {
      affected = connection.exec(statement.sql, params);  // 0 when the server reports no count
    } catch (const std::exception& e) {
      job.LogLine(e.what(), "err");
      ++job.FErrorCount;
      job.FHadErrors = true;
      break;
    }
    total += affected;
    showTotal(total);
    job.Ui().ProcessPendingMessages();
    if (affected < 1) break;
  }
  return total;
}

}  // namespace

void SweepOdbc(engine::Job& job) {
  if (!job.Data.Hdbc2) throw DeletePhaseError("The ODBC destination (Hdbc2) is not set up");
  const SqlMarkerStatements statements = StatementsFor(job, Placeholders::QuestionMark);
  if (job.Data.Query2) job.Data.Query2->close();
  const BoundStatement remove = statements.DeleteUnseen();
  job.FDeletedCount = static_cast<int>(job.Data.Hdbc2->exec(remove.sql, OdbcParamsOf(remove)));
  const BoundStatement reset = statements.ResetSeen();
  job.Data.Hdbc2->exec(reset.sql, OdbcParamsOf(reset));
  opening::RefreshDestinationView(job);
}

void SweepPostgres(engine::Job& job) {
  if (!job.Data.PSQLDatabase1) throw DeletePhaseError("The PostgreSQL destination (PSQLDatabase1) is not set up");
  const SqlMarkerStatements statements = StatementsFor(job, Placeholders::Numbered);
  const BoundStatement remove = statements.DeleteUnseenBatch(job.FDestIdField, kPostgresBatchRows);
  const BoundStatement reset = statements.ResetSeenBatch(job.FDestIdField, kPostgresBatchRows);
  engine::UserInterface& ui = job.Ui();

  job.LogLine(kDeleteLogLine, "inf");
  ui.SetStatusPanel(1, kDeletingPanel);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  job.FDeletedCount = 0;
  RunBatches(job, remove, [&](std::int64_t total) {
    job.FDeletedCount = static_cast<int>(total);
    ui.SetStatusPanel(0, std::to_string(total));
  });
  job.LogLine(std::to_string(job.FDeletedCount) + " records deleted", "inf");
  ui.ProcessPendingMessages();

  job.LogLine(kResettingText, "inf");
  ui.SetStatusPanel(1, kResettingText);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  const std::int64_t resetCount =
      RunBatches(job, reset, [&](std::int64_t total) { ui.SetStatusPanel(0, std::to_string(total)); });
  job.LogLine(std::to_string(resetCount) + " reminder fields resetted", "inf");

  opening::RefreshDestinationView(job);
}

}  // namespace harvelo::deletephase
