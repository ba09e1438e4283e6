// The delete phase of a PostgreSQL destination: delete and reset in batches on the server, with their log
// lines, then the view again; and the reset alone (ResetMarkers). A lost connection stops the phase at once
// (RecordLoopStopped): the run has lost its lock with its session and writes nothing more.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/postgres/pg_query.h"
#include "harvelo/delete_phase/marker_rules.h"
#include "harvelo/delete_phase/phase_parts.h"
#include "harvelo/destinations/base/sql_view.h"
#include "harvelo/destinations/postgres/postgres_destination.h"
#include "harvelo/engine/job.h"
#include "harvelo/run/lost_connection.h"
#include "harvelo/run/run_values.h"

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

// What a task did; `lost`: the line that says the connection to the server was lost (the run then stops and
// writes nothing more).
struct BatchOutcome {
  deletephase::TaskCount count;
  std::optional<std::string> lost;
};

// A failed statement of the delete phase is logged ("err") and makes the run one with errors; the records it
// could not change are counted apart from the record loop's (BatchOutcome::count.failed). A failure that
// means the connection was lost gives the line that stops the run instead.
void LogBatchFailure(engine::Job& job, const std::exception& e, BatchOutcome& outcome) {
  outcome.lost = run::LostPostgresServer(job, e, run::kWritesNothingMore);
  if (outcome.lost) return;
  job.LogLine(e.what(), "err");
  job.FHadErrors = true;
}

// Reads the identifiers of the rows the task works on once, then changes them in groups of at most
// kGroupRows, one statement per group; each statement checks the task's condition again. The work is linear
// in the rows: the rows are found by their identifiers, not by a scan past the rows that earlier groups
// changed. The statements go one after the other, each committed before the next runs, but sent ahead
// (PgConnection::execInTurn), so that the server need not wait for the client between them. A failure ends
// the task (LogBatchFailure): the rows of the failed group and of the groups after it count as not changed.
BatchOutcome RunBatches(engine::Job& job, const BatchTask& task,
                        const std::function<void(std::int64_t total)>& showTotal) {
  db::PgConnection& connection = *job.Data.PSQLDatabase1;
  BatchOutcome outcome;
  db::PgResult ids;
  try {
    ids = connection.query(task.select.sql, PgParamsOf(task.select));
  } catch (const std::exception& e) {
    LogBatchFailure(job, e, outcome);
    return outcome;
  }
  const db::PgParams params = PgParamsOf(task.change);
  std::vector<std::string_view> group;
  group.reserve(kGroupRows);
  std::deque<std::size_t> groupsSent;  // the rows of each group on its way, oldest first
  std::int64_t rowsToChange = 0;
  std::int64_t rowsCommitted = 0;  // the rows of the groups the server committed
  const int rows = ids.rowCount();
  for (int row = 0; row < rows; ++row) rowsToChange += !ids.isNull(row, 0);
  int row = 0;
  const auto nextGroup = [&](db::PgParams& groupParams) {
    group.clear();
    for (; row < rows && group.size() < static_cast<std::size_t>(kGroupRows); ++row) {
      if (!ids.isNull(row, 0)) group.push_back(ids.text(row, 0));
    }
    if (group.empty()) return false;
    groupsSent.push_back(group.size());
    groupParams = params;
    groupParams[0] = db::PgParam(db::pgArrayLiteral(group));
    return true;
  };
  try {
    connection.execInTurn(task.change.sql, nextGroup, [&](const db::PgResult& result) {
      rowsCommitted += static_cast<std::int64_t>(groupsSent.front());
      groupsSent.pop_front();
      outcome.count.done += result.affectedRows();
      showTotal(outcome.count.done);
      job.Ui().ProcessPendingMessages();
    });
  } catch (const std::exception& e) {
    LogBatchFailure(job, e, outcome);
    if (!outcome.lost) outcome.count.failed = rowsToChange - rowsCommitted;
  }
  return outcome;
}

BatchTask ResetTask(const deletephase::SqlMarkerStatements& statements, const engine::Job& job) {
  return {statements.SelectSeenIds(job.FDestIdField), statements.ResetSeenAmong(job.FDestIdField)};
}

void RequireConnection(const engine::Job& job) {
  if (!job.Data.PSQLDatabase1) {
    throw deletephase::DeletePhaseError("The PostgreSQL destination (PSQLDatabase1) is not set up");
  }
}

}  // namespace

deletephase::SweepFailures PostgresDestination::Sweep(engine::Job& job) {
  RequireConnection(job);
  const deletephase::SqlMarkerStatements statements = MarkerStatementsOf(job, deletephase::Placeholders::Numbered);
  const BatchTask remove{statements.SelectUnseenIds(job.FDestIdField), statements.DeleteUnseenAmong(job.FDestIdField)};
  const BatchTask reset = ResetTask(statements, job);
  engine::UserInterface& ui = job.Ui();

  job.LogLine(deletephase::kDeleteLogLine, "inf");
  ui.SetStatusPanel(1, deletephase::kDeletingPanel);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  job.FDeletedCount = 0;
  if (job.Data.PSQLQuery1) job.Data.PSQLQuery1->close();
  const BatchOutcome deleted = RunBatches(job, remove, [&](std::int64_t total) {
    job.FDeletedCount = static_cast<int>(total);
    ui.SetStatusPanel(0, std::to_string(total));
  });
  job.LogLine(deletephase::DeletedLine(job.FDeletedCount), "inf");
  ui.ProcessPendingMessages();
  // Without its session the run holds no lock: it must not reset the markers another run may be writing.
  if (deleted.lost) throw run::RecordLoopStopped(*deleted.lost);

  job.LogLine(deletephase::kResettingText, "inf");
  ui.SetStatusPanel(1, deletephase::kResettingText);
  ui.SetStatusPanel(0, "0");
  ui.ProcessPendingMessages();
  const BatchOutcome resetted =
      RunBatches(job, reset, [&](std::int64_t total) { ui.SetStatusPanel(0, std::to_string(total)); });
  job.LogLine(std::to_string(resetted.count.done) + deletephase::kResettedSuffix, "inf");
  if (resetted.lost) throw run::RecordLoopStopped(*resetted.lost);

  RefreshView(job);
  return {deleted.count.failed, resetted.count.failed};
}

deletephase::TaskCount PostgresDestination::ResetMarkers(engine::Job& job) {
  RequireConnection(job);
  const deletephase::SqlMarkerStatements statements = MarkerStatementsOf(job, deletephase::Placeholders::Numbered);
  const BatchOutcome resetted = RunBatches(job, ResetTask(statements, job), [&](std::int64_t total) {
    job.Ui().SetStatusPanel(0, std::to_string(total));
  });
  if (resetted.lost) throw run::RecordLoopStopped(*resetted.lost);
  if (resetted.count.done > 0) RefreshView(job);  // the view shows the markers as they are now
  return resetted.count;
}

}  // namespace harvelo::destinations
