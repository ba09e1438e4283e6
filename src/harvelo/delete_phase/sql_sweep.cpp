// The delete phase of ODBC destinations: statements on the server.
#include <string>

#include "db/odbc/odbc_query.h"
#include "harvelo/destinations/base/sql_view.h"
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

}  // namespace

void SweepOdbc(engine::Job& job) {
  if (!job.Data.Hdbc2) throw DeletePhaseError("The ODBC destination (Hdbc2) is not set up");
  const SqlMarkerStatements statements = destinations::MarkerStatementsOf(job, Placeholders::QuestionMark);
  if (job.Data.Query2) job.Data.Query2->close();
  const BoundStatement remove = statements.DeleteUnseen();
  job.FDeletedCount = static_cast<int>(job.Data.Hdbc2->exec(remove.sql, OdbcParamsOf(remove)));
  const BoundStatement reset = statements.ResetSeen();
  job.Data.Hdbc2->exec(reset.sql, OdbcParamsOf(reset));
  opening::RefreshDestinationView(job);
}

}  // namespace harvelo::deletephase
