#pragma once
// When the Start button may be enabled: exactly when the source and the destination are usable. The rule
// reads only which data sets are open and which source flags are set, so it is a pure function of those.
namespace harvelo::engine {
class Job;
struct JobState;
}  // namespace harvelo::engine
namespace harvelo::destinations {
class Destination;
}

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
// The source usable and the destination's data sets open as its kind needs them (Destination::Usable:
// PostgreSQL: PSQLQuery1 or PSQLTable2; ODBC: Query2; TurboDB: Table4; dBase: Table2 or Table4).
bool StartButtonEnabled(const destinations::Destination& destination, const OpenStates& states);

// The same on the job's current state; no destination is usable before the first opening made one.
bool SourceUsable(const engine::JobState& job);
bool DestinationUsable(const engine::JobState& job);

// Enables or disables the Start button.
void SetStart(engine::Job& job, bool enabled);

}  // namespace harvelo::opening
