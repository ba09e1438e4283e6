/*
 * Builds the single err line that ends a run when a failure means the PostgreSQL destination can
 * no longer be reached, and throws it as a RecordLoopStopped. LostConnectionLine passes an earlier
 * RecordLoopStopped's text through unchanged, so a stop thrown deep in a loop and caught again
 * further up keeps its first line. StopOnLostConnection throws that line and otherwise returns.
 */
#include "harvelo/run/lost_connection.h"

#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_error.h"
#include "harvelo/engine/job.h"
#include "harvelo/run/run_values.h"

namespace harvelo::run {

// Each run of blanks, tabs and line breaks becomes one space, and leading ones are dropped;
// trailing spaces and full stops are trimmed, so "timeout.\n  " gives "timeout".
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!blank) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
  return line;
}

std::optional<std::string> LostPostgresServer(const db::PgConnectionSettings& server, const std::exception& failure,
                                              const char* consequence) {
  if (!db::connectionLostBy(failure)) return std::nullopt;
  return "The connection to the PostgreSQL server " + (server.host.empty() ? std::string("localhost") : server.host) +
         ":" + (server.port.empty() ? std::string("5432") : server.port) + " (database " + server.database +
         ") was lost: " + OneLine(failure.what()) + ". The run stops here and " + consequence;
}

std::optional<std::string> LostPostgresServer(const engine::Job& job, const std::exception& failure,
                                              const char* consequence) {
  // The settings of an open destination connection are named before the job's configured ones.
  return LostPostgresServer(job.Data.PSQLDatabase1 ? job.Data.PSQLDatabase1->settings() : job.PSQLDatabase1, failure,
                            consequence);
}

std::optional<std::string> LostConnectionLine(const engine::Job& job, const std::exception& failure) {
  if (dynamic_cast<const RecordLoopStopped*>(&failure) != nullptr) return std::string(failure.what());
  return LostPostgresServer(job, failure);
}

void StopOnLostConnection(const engine::Job& job, const std::exception& failure) {
  if (auto lost = LostConnectionLine(job, failure)) throw RecordLoopStopped(*lost);
}

}  // namespace harvelo::run
