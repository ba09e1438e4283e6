#pragma once
// Source and destination kinds of a job. The job keeps one Boolean per source kind (JobState::FSource*),
// because a hand-edited job file may switch on several; the consumers test them in a fixed order, which
// SourceKindOf gives. The destination is one kind (JobState::FDestinationKind), derived by precedence.
#include <string>
#include <vector>

namespace harvelo::engine {

struct JobState;

enum class TSourceKind { skNotes, skLdap, skOutlook, skTobit, skGroupwise, skOdbc, skTable };
enum class TDestinationKind { dkTurboDb, dkPostgres, dkOdbc, dkDbase };

// The job-file switches the kinds are derived from ([Defaults] Booleans, [WendrixTemplate] aktiv and whether
// [Quelle] TableName holds a ".").
struct KindSwitches {
  bool notes = false;
  bool ldap = false;
  bool outlook = false;
  bool tobit = false;
  bool groupwise = false;
  bool sourceSql = false;
  bool sourceTableNameHasDot = false;
  bool templateActive = false;
  bool destTurboDb = false;
  bool destPostgres = false;
  bool destSql = false;
  bool destDbase = false;
};

// True when none of the Notes, LDAP, Outlook, Tobit and GroupWise switches is on: the source is then a table
// or an ODBC query.
bool IsTableOrOdbcJob(const KindSwitches& switches);

// Sets FSourceOdbc (table or ODBC, only when IsTableOrOdbcJob), then FSourceNotes, FSourceLdap, FTemplateMode,
// FSourceOutlook, FSourceTobit and FSourceGroupwise. Each rule assigns its flag only when the flag before it
// is off, so a file with several switches on can leave two flags on; flags a rule does not assign keep
// their value.
void DeriveSourceKind(const KindSwitches& switches, JobState& job);

// The destination kind: the first switched on in the order TurboDB, PostgreSQL, ODBC, dBase; none switched
// on gives PostgreSQL.
TDestinationKind DestinationKindOf(const KindSwitches& switches);

// The effective source kind, by precedence (Notes, LDAP, Outlook, Tobit, GroupWise, ODBC, table).
TSourceKind SourceKindOf(const JobState& job);

// TurboDB and dBase: the file tables, walked record by record (key ranges, the KPX check pass). For the
// start-up, which sets the form before any destination object exists; the runner asks the object.
bool IsFileTableDestination(TDestinationKind kind);

// True for LDAP, Outlook, Tobit and GroupWise sources (any of their flags on): these bring their own run,
// use no own area code and have no delete phase.
bool HasDirectoryOrGroupwareSource(const JobState& job);

// The messages of the source/destination combination checks that fail, in check order. They test the
// destination kind because they are rules about pairs of kinds, checked at start-up before any destination
// object exists, and their messages name the kinds.
std::vector<std::string> CombinationProblems(const JobState& job);

}  // namespace harvelo::engine
