#pragma once
// The two closing phases of a job run that work on the whole destination table after the record loop.
//
// How the job run calls them:
//   - DeletePhase(job): after the destination view was refreshed, when the delete option (CheckBox1) is
//     ticked and the source is a table, ODBC or Notes source, and only when the run did not block it (an
//     incomplete read: that decision and its log line belong to the run). It updates FDeletedCount and
//     FHadErrors, may untick CheckBox2, and leaves the destination view on its first record; ODBC and
//     PostgreSQL views are opened again as the run's refresh opens them (the destination view of the
//     opening). The run writes the deleted count line afterwards. Records it could not delete and markers it
//     could not empty (a failed PostgreSQL group counts with all its rows and those of the groups after it,
//     a TurboDB or dBase record one by one) are counted apart from the record loop's FErrorCount and logged
//     as "<n> records could not be deleted" and "<n> reminder fields could not be reset" ("inf"), after the
//     failure's own err line; they make the run one with errors. A lost connection to a PostgreSQL server
//     stops the phase at once (RecordLoopStopped, the run ends): the run's lock went with its session, so
//     nothing more is written, not even the marker reset; a lost link to an ODBC data source ends the run the
//     same way, after the deleted count when its delete statement had ended. Failures it does not count (a
//     missing marker field, an invalid table or column name, a failing ODBC statement, a job without a first
//     mapped destination field when a question must be asked) are thrown and end the run.
//   - KpxCheckPass(job): after the error count line, when the run's KPX switch is on and the destination is
//     TurboDB or dBase (a no-op for other destinations). It sets FErrorCount to its own error count, sets
//     FHadErrors on errors and logs the KPX error line; the run switches the dialling location back after it.
//
// Marker rules by destination kind (marker value "nicht_l" in [Ziel] Merkerfeld; scope by [Ziel] Quellenfeld
// against FSourceName):
//   TurboDB, dBase: a record counts as seen when its marker contains "nicht_l"; an unseen record in scope is
//     deleted (after a question per record when CheckBox2 is ticked); afterwards every marker that contains
//     "nicht_l" is emptied, in scope or not.
//   ODBC, PostgreSQL: rows whose marker does not match "nicht_l%" are deleted (a NULL marker never is); in
//     scope, markers equal to "nicht_l" are emptied. Scope compares upper(<field>) = upper(<source name>) on
//     the server. Every value is a bound parameter; table and column names follow the identifier rules and
//     are used unquoted.
#include "harvelo/engine/job_state.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::deletephase {

using engine::kMarkerValue;

void DeletePhase(engine::Job& job);

// The markers of the run's scope that an earlier run left (it ended before it reset them: an error, a lost
// connection or a killed program before or during its delete phase) are emptied at the start of a run with
// the delete option on, under the run's lock and before the record loop, so that its delete phase deletes
// exactly what the source no longer holds. Logs "<n> reminder fields that an earlier run left (it ended before
// it reset them) resetted" ("inf") when there were any; nothing when none (one statement or a reading walk).
void ResetLeftMarkers(engine::Job& job);

// A run that skips its delete phase (the run decided it, with its err line) still empties the markers of its
// scope, with the reset lines of the phase ("Resetting reminder fields", "<n> reminder fields resetted").
void ResetMarkersOfSkippedPhase(engine::Job& job);

void KpxCheckPass(engine::Job& job);

}  // namespace harvelo::deletephase
