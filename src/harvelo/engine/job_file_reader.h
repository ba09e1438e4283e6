#pragma once
// Reads the job-file settings of start-up (and of the reload) into the job state. Each function covers one
// group of settings; the order in which start-up calls them is the job's start sequence.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini/job_file_keys.h"
#include "harvelo/engine/job_kinds.h"

namespace harvelo {
class IniFile;
}

namespace harvelo::engine {

struct JobState;

KindSwitches ReadKindSwitches(const IniFile& ini);

// The switches that choose where a job's records come from and go to: [Defaults] notes, ldap, outlook, tobit,
// groupwise, the SOURCE_* and DESTINATION_* yes/no keys, [WendrixTemplate] aktiv, [Excel] aktiv and
// [CSV] aktiv. Names compare without regard to case.
bool IsKindSwitch(std::string_view section, std::string_view key);
// One message per switch that is written with a value that is no whole number (which would read as 0 and send
// the job elsewhere), naming the key and the value. An empty value is no problem: it reads as 0.
std::vector<std::string> SwitchValueProblems(const IniFile& ini);

// One message per count or column key of what the job writes that holds a value that is no whole number (or
// none an int can hold), naming the key and the value: it would read as its default and the run would write
// something else than the job says ([Quelle] Anzahl "6 ; six fields" reads as 0 and maps nothing). Checked:
// [Quelle] Anzahl for table, ODBC and Notes sources; the [Excel] or [CSV] column keys and start_zeile, [CSV]
// count and [Excel] CONTINUE when that import is on; [WendrixTemplate] tab_count and all_rest_tab of a template
// job; the folder_count of an Outlook, Tobit or GroupWise source. Needs the kinds derived. An empty value is no
// problem.
std::vector<std::string> CountValueProblems(const IniFile& ini, const JobState& job);
// The message of one such key; empty when its value is a whole number, empty or missing.
std::string CountValueProblem(const IniFile& ini, const jobfile::IntKey& key);

// Table or ODBC source settings (Table1, Database1, Hdbc1, Query1, source view). Call only for a job whose
// switches say table or ODBC (IsTableOrOdbcJob), after DeriveSourceKind.
void ReadTableOrOdbcSource(const IniFile& ini, const std::filesystem::path& programFolder, JobState& job);

// ODBC destination connection and query options (read for every destination kind).
void ReadOdbcDestinationOptions(const IniFile& ini, JobState& job);

// Connection settings of the destination kind chosen (PSQLDatabase1, Hdbc2, Table4 or Table2) and the
// destination view. Needs FTemplateMode, so the source kind must be derived first. It tests the kind: the
// settings are job state, read at start-up before the opening makes the destination object, by the job
// library that sits below the destinations.
void ReadDestinationSettings(const IniFile& ini, const std::filesystem::path& programFolder, JobState& job);

// The PostgreSQL port of PSQLDatabase1: [Defaults] DESTINATION_postgres_port in decimal, 5432 when the key is
// missing or empty. A value that is not a whole number from 1 to 65535 is kept as written, so that the
// opening refuses it (PostgresPortProblem) instead of connecting to another port.
std::string PostgresPort(const IniFile& ini);
// "" for a port that PostgresPort gave as a number; otherwise why the job is refused, naming the key.
std::string PostgresPortProblem(const std::string& port);

// FAreaCode and FAkz.
void ReadAreaCodes(const IniFile& ini, JobState& job);

// FFieldCount and FAkzMapped. A count outside 0..39 is clamped; the returned lines say so.
std::vector<std::string> ReadFieldCount(const IniFile& ini, JobState& job);

// The slots 1..FFieldCount of the field map, from [QuelleNotes] for a Notes source and from [Quelle] for a
// table or ODBC source; the destination fields from [Ziel]. Other sources have no map.
void ReadFieldMap(const IniFile& ini, JobState& job);

// FRawTel1MinLength and FRawTel1Prefixes ([QuelleLDAP]).
void ReadRawTel1Rule(const IniFile& ini, JobState& job);

// The source key fields (any source but LDAP).
void ReadSourceKeys(const IniFile& ini, JobState& job);

// The [WendrixTemplate] settings of a template job.
void ReadTemplateSettings(const IniFile& ini, JobState& job);

// The messages of the template settings that are missing, in check order (all checks are evaluated).
std::vector<std::string> TemplateProblems(const JobState& job);

// Destination key, id, marker, visible-key and source-name fields, the duplicate review switch and the
// source-name-in-key switch (every source).
void ReadCommonKeys(const IniFile& ini, JobState& job);

// The configuration summary lines (category "con"): what the source is, what the destination is and, for
// a template job, that the template will be created.
std::vector<std::string> SummaryLines(const IniFile& ini, const JobState& job);

}  // namespace harvelo::engine
