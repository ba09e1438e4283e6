#pragma once
// When the Start button may be enabled: exactly when the source and the destination are usable. The rule
// reads only which data sets are open and which source flags are set, so it is a pure function of those.
#include "harvelo/engine/job_kinds.h"

namespace harvelo::engine {
class Job;
struct JobState;
}  // namespace harvelo::engine

namespace harvelo::opening {

// Which of the job's data sets are open and which sources brought their own objects.
struct OpenStates {
  bool Table1 = false;
  bool Query1 = false;
  bool FNotesOpen = false;
  bool FLdapOpen = false;
  bool FOutlookReady = false;
  bool FTobitReady = false;
  bool FGroupwiseReady = false;
  bool PSQLQuery1 = false;
  bool PSQLTable2 = false;
  bool Query2 = false;
  bool Table2 = false;
  bool Table4 = false;
};

OpenStates OpenStatesOf(const engine::JobState& job);

// Table1 or Query1 open, or one of the Notes, LDAP, Outlook, Tobit and GroupWise flags set.
bool SourceUsable(const OpenStates& states);
// PostgreSQL: PSQLQuery1 or PSQLTable2 open; ODBC: Query2; TurboDB: Table4; dBase: Table2 or Table4.
bool DestinationUsable(engine::TDestinationKind destination, const OpenStates& states);
bool StartButtonEnabled(engine::TDestinationKind destination, const OpenStates& states);

// The same on the job's current state.
bool SourceUsable(const engine::JobState& job);
bool DestinationUsable(const engine::JobState& job);

// Enables or disables the Start button.
void SetStart(engine::Job& job, bool enabled);

}  // namespace harvelo::opening
