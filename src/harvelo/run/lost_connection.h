#pragma once
// A lost connection to the destination's server ends the run at the first failure that says so: nothing that
// follows can be written, so the run stops with one err line that names the server (RecordLoopStopped), no
// record of the destination is deleted, and the run ends with errors. The record loops learn it from their
// destination (RecordDestination::LostConnection); the LDAP, Outlook, Tobit and GroupWise runs, which write
// into PostgreSQL their own way, call StopOnLostConnection first in each of their failure handlers.
#include <exception>
#include <optional>
#include <string>

#include "db/postgres/pg_connection_settings.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

// The line of a failure that means the PostgreSQL server with these settings can no longer be reached ("The
// connection to the PostgreSQL server <host>:<port> (database <name>) was lost: <reason>. The run stops here
// and deletes nothing"); nothing for any other failure. `consequence` ends the line: what the run leaves
// undone from here on (the delete phase, which may have deleted records already, says "writes nothing more").
inline constexpr const char* kDeletesNothing = "deletes nothing";
inline constexpr const char* kWritesNothingMore = "writes nothing more";
std::optional<std::string> LostPostgresServer(const db::PgConnectionSettings& server, const std::exception& failure,
                                              const char* consequence = kDeletesNothing);
// The same for the job's PostgreSQL destination.
std::optional<std::string> LostPostgresServer(const engine::Job& job, const std::exception& failure,
                                              const char* consequence = kDeletesNothing);

// A driver's or server's message as part of a line: line breaks and indentation become single blanks, a
// closing full stop goes.
std::string OneLine(const std::string& text);

// The line that ends the run for `failure`: its own text when it is a RecordLoopStopped, the line of
// LostPostgresServer when it means that the job's PostgreSQL destination can no longer be reached; nothing for
// any other failure.
std::optional<std::string> LostConnectionLine(const engine::Job& job, const std::exception& failure);

// Throws RecordLoopStopped with that line when there is one; returns for any other failure, which the caller
// handles as before.
void StopOnLostConnection(const engine::Job& job, const std::exception& failure);

}  // namespace harvelo::run
