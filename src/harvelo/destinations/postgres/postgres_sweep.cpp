// The delete phase of a PostgreSQL destination: delete and reset in batches on the server, with their log
// lines, then the view again.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/postgres/pg_query.h"
#include "harvelo/delete_phase/marker_rules.h"
#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/base/sql_view.h"
#include "harvelo/destinations/postgres/postgres_destination.h"
#include "harvelo/engine/job.h"

namespace harvelo::destinations {

namespace {

using deletephase::BoundStatement;

// Rows per statement. The running count in status panel 0 advances per group; each statement pays its own
// planning, start and commit, small beside the work on 2,000 rows, and a group stays a small share of a large
// table, so that the server finds its rows through the identifier's index rather than by reading the table.
constexpr int kGroupRows = 2000;

db::PgParams PgParamsOf(const BoundStatement& s) {
  db::PgParams params;
  for (const auto& value : s.params) params.emplace_back(value);
  return params;
}

// The two statements of one task: the selection of the rows' identifiers and the change of a group of them.
struct BatchTask {
  BoundStatement select;
  BoundStatement change;  // $1: the group's identifiers
};

// A failed statement of the delete phase is logged ("err") and counted as an error of the run, so that
// the run does not end as finished without errors.
void CountBatchFailure(engine::Job& job, const std::exception& e) {
  job.LogLine(e.what(), "err");
  ++job.FErrorCount;
  job.FHadErrors = true;
}

// Reads the identifiers of the rows the task works on once, then changes them in groups of at most
// kGroupRows, one statement per group; each statement checks the task's condition again. The work is linear
// in the rows: the rows are found by their identifiers, not by a scan past the rows that earlier groups
// changed. The statements go one after the other, each committed before the next runs, but sent ahead
// (PgConnection::execInTurn), so that the server need not wait for the client between them. A failure ends
// the task (CountBatchFailure). Returns the rows affected in all.
std::int64_t RunBatches(engine::Job& job, const BatchTask& task,
                        const std::function<void(std::int64_t total)>& showTotal) {
  db::PgConnection& connection = *job.Data.PSQLDatabase1;
  if (job.Data.PSQLQuery1) job.Data.PSQLQuery1->close();
  db::PgResult ids;
  try {
    ids = connection.query(task.select.sql, PgParamsOf(task.select));
  } catch (const std::exception& e) {
    CountBatchFailure(job, e);
    return 0;
  }
  const db::PgParams params = PgParamsOf(task.change);
  std::vector<std::string_view> group;
  group.reserve(kGroupRows);
  std::int64_t total = 0;
  const int rows = ids.rowCount();
  int row = 0;
  const auto nextGroup = [&](db::PgParams& groupParams) {
    group.clear();
    for (; row < rows && group.size() < static_cast<std::size_t>(kGroupRows); ++row) {
      if (!ids.isNull(row, 0)) group.push_back(ids.text(row, 0));
    }
    if (group.empty()) return false;
    groupParams = params;
    groupParams[0] = db::PgParam(db::pgArrayLiteral(group));
    return true;
  };
  try {
    connection.execInTurn(task.change.sql, nextGroup, [&](const db::PgResult& result) {
      total += result.affectedRows();
      showTotal(total);
      job.Ui().ProcessPendingMessages();
    });
  } catch (const std::exception& e) {
    CountBatchFailure(job, e);
  }
  return total;
}

}  // namespace

void PostgresDestination::Sweep(engine::Job& job) {
  if (!job.Data.PSQLDatabase1) {
    throw deletephase::DeletePhaseError("The PostgreSQL destination (PSQLDatabase1) is not set up");
  }
  const deletephase::SqlMarkerStatements statements = MarkerStatementsOf(job, deletephase::Placeholders::Numbered);
  const BatchTask remove{statements.SelectUnseenIds(job.FDestIdField), statements.DeleteUnseenAmong(job.FDestIdField)};
  const BatchTask reset{statements.SelectSeenIds(job.FDestIdField), statements.ResetSeenAmong(job.FDestIdField)};
  engine::UserInterface& ui = job.Ui();

  job.LogLine(deletephase::kDeleteLogLine, "inf");
  ui.SetStatusPanel(1, deletephase::kDeletingPanel);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  job.FDeletedCount = 0;
  RunBatches(job, remove, [&](std::int64_t total) {
    job.FDeletedCount = static_cast<int>(total);
    ui.SetStatusPanel(0, std::to_string(total));
  });
  job.LogLine(std::to_string(job.FDeletedCount) + " records deleted", "inf");
  ui.ProcessPendingMessages();

  job.LogLine(deletephase::kResettingText, "inf");
  ui.SetStatusPanel(1, deletephase::kResettingText);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  const std::int64_t resetCount =
      RunBatches(job, reset, [&](std::int64_t total) { ui.SetStatusPanel(0, std::to_string(total)); });
  job.LogLine(std::to_string(resetCount) + " reminder fields resetted", "inf");

  RefreshView(job);
}

}  // namespace harvelo::destinations
