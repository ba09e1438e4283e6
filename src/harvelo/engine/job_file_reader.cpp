/*
 * Turns an IniFile job file into JobState fields and into problem lines that the caller reports.
 * Every value goes through jobfile::read with keys from job_file_keys, so missing keys fall back
 * to the defaults those keys carry. ReadKindSwitches reads the raw switches. The other readers and
 * the checks branch on flags already in the JobState (FSourceNotes, FSourceOdbc, FDestinationKind,
 * FTemplateMode), so those flags must be set first. ReadFieldCount must run before ReadFieldMap,
 * because FFieldCount bounds the mapping loop.
 */
#include "harvelo/engine/job_file_reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/files/disk.h"
#include "common/ini/ini_file.h"
#include "common/ini/ini_value_rules.h"
#include "common/ini/job_file_keys.h"
#include "common/text/ascii_case.h"
#include "harvelo/engine/job_state.h"
#include "harvelo/engine/text_rules.h"

namespace harvelo::engine {

namespace keys = jobfile::keys;
using jobfile::read;

namespace {

// The upper bound of a TCP port. The reader and the check share it, so a port the reader keeps
// always passes PostgresPortProblem.
constexpr int kHighestPort = 65535;

// A table folder from the job file: empty means the program folder; one trailing separator is removed.
std::string TableFolder(std::string folder, const std::filesystem::path& programFolder) {
  // An empty [Ziel] or [Quelle] DataBaseName means the tables lie next to the executable.
  if (folder.empty()) folder = programFolder.string();
  return StripTrailingBackslash(folder);
}

void ReadDestinationTable(const IniFile& ini, const std::filesystem::path& programFolder, TableComponent& table) {
  // dBase and TurboDB destinations read the same [Ziel] keys; the caller picks Table2 or Table4.
  table.DatabaseName = TableFolder(read(ini, keys::Ziel::DataBaseName), programFolder);
  table.TableName = read(ini, keys::Ziel::TableName);
  table.IndexName = read(ini, keys::Ziel::indexName);
}

// A prefix value of the template: trimmed; "IP Office Phone:" in any case gets one blank appended.
std::string TemplatePrefix(const IniFile& ini, const jobfile::StringKey& key) {
  std::string prefix = TrimBlanks(read(ini, key));
  // The comparison uses an upper-cased copy, so "ip office phone:" also gets the blank, e.g. "  IP
  // Office Phone:" becomes "IP Office Phone: ".
  if (UpperAscii(prefix) == "IP OFFICE PHONE:") prefix += ' ';
  return prefix;
}

// The value written for the key when it is there and no whole number an int holds; empty otherwise.
std::string NoWholeNumber(const IniFile& ini, std::string_view section, std::string_view key) {
  // The empty default means an absent key gives an empty result, and so does a key written as
  // empty. Callers treat empty as "nothing to report", so neither case is flagged.
  std::string value = ini.readString(section, key, "");
  // A value parseIniInteger accepts is well formed, so it is dropped and the result is empty. Any
  // other text is returned as written, for the problem message.
  if (ini_detail::parseIniInteger(value)) value.clear();
  return value;
}

// The switches of IsKindSwitch.
constexpr std::array<const jobfile::BoolKey*, 17> kKindSwitches{
    &keys::Defaults::notes,
    &keys::Defaults::ldap,
    &keys::Defaults::outlook,
    &keys::Defaults::tobit,
    &keys::Defaults::groupwise,
    &keys::Defaults::source_sql,
    &keys::Defaults::Source_SQL_CursorLib_Driver,
    &keys::Defaults::SOURCE_SQL_Query_cached,
    &keys::Defaults::DESTINATION_TurboDB,
    &keys::Defaults::DESTINATION_postgres,
    &keys::Defaults::DESTINATION_SQL,
    &keys::Defaults::DESTINATION_dbase,
    &keys::Defaults::DESTINATION_SQL_CursorLib_Driver,
    &keys::Defaults::DESTINATION_SQL_Query_cached,
    &keys::WendrixTemplate::aktiv,
    &keys::Excel::aktiv,
    &keys::CSV::aktiv,
};

}  // namespace

bool IsKindSwitch(std::string_view section, std::string_view key) {
  // Section and key are compared ignoring ASCII case, so "[defaults] LDAP" still counts as a kind
  // switch.
  return std::any_of(kKindSwitches.begin(), kKindSwitches.end(), [&](const jobfile::BoolKey* known) {
    return text::equalsIgnoringAsciiCase(known->section, section) && text::equalsIgnoringAsciiCase(known->key, key);
  });
}

std::vector<std::string> SwitchValueProblems(const IniFile& ini) {
  std::vector<std::string> problems;
  // One problem line per malformed switch, in the order of kKindSwitches. A missing switch is not
  // a problem.
  for (const jobfile::BoolKey* key : kKindSwitches) {
    const std::string value = NoWholeNumber(ini, key->section, key->key);
    if (value.empty()) continue;
    problems.push_back("[" + std::string(key->section) + "] " + std::string(key->key) + " \"" + value +
                       "\" is not a whole number: a switch that chooses the source or the destination must be 1 "
                       "or 0 (a \";\" after a value does not begin a comment)");
  }
  return problems;
}

std::vector<std::string> CountValueProblems(const IniFile& ini, const JobState& job) {
  std::vector<jobfile::IntKey> counts;
  // Anzahl is checked only when ReadFieldMap would use it: for a Notes source, or for a source
  // that is neither directory nor groupware.
  if (job.FSourceNotes || !HasDirectoryOrGroupwareSource(job)) counts.push_back(keys::Quelle::Anzahl);
  // For each active import section, every import column key of that section is checked as a count.
  for (const auto& [section, active] :
       {std::pair{keys::Excel::kSection, &keys::Excel::aktiv}, std::pair{keys::CSV::kSection, &keys::CSV::aktiv}}) {
    if (!read(ini, *active)) continue;
    for (const std::string_view column : keys::kImportColumnKeys)
      counts.push_back(keys::importColumnKey(section, column));
  }
  if (read(ini, keys::CSV::aktiv)) {
    counts.push_back(keys::CSV::count);
    counts.push_back(keys::CSV::start_zeile);
  }
  if (read(ini, keys::Excel::aktiv)) {
    counts.push_back(keys::Excel::start_zeile);
    counts.push_back(keys::Excel::CONTINUE);
  }
  // The template tab counts matter only for an LDAP source in template mode.
  if (job.FSourceLdap && job.FTemplateMode) {
    counts.push_back(keys::WendrixTemplate::tab_count);
    counts.push_back(keys::WendrixTemplate::all_rest_tab);
  }
  // Each groupware source has its own folder count, checked only when that source is chosen.
  if (job.FSourceOutlook) counts.push_back(keys::OutlookShared::folder_count);
  if (job.FSourceTobit) counts.push_back(keys::Tobit::folder_count);
  if (job.FSourceGroupwise) counts.push_back(keys::Groupwise::folder_count);

  std::vector<std::string> problems;
  for (const jobfile::IntKey& key : counts) {
    // An empty string from CountValueProblem means the key is well formed or absent, so only real
    // problems are collected.
    std::string problem = CountValueProblem(ini, key);
    if (!problem.empty()) problems.push_back(std::move(problem));
  }
  return problems;
}

std::string CountValueProblem(const IniFile& ini, const jobfile::IntKey& key) {
  const std::string value = NoWholeNumber(ini, key.section, key.key);
  if (value.empty()) return {};
  // programDefault is the value the broken entry falls back to. For example, a written "3;" for a
  // key whose default is 0 ends in "would be read as 0".
  return "[" + std::string(key.section) + "] " + std::string(key.key) + " \"" + value +
         "\" is not a whole number: it decides what the run writes and would be read as " +
         std::to_string(key.programDefault) + ". Write the number alone (a \";\" after a value does not begin a comment)";
}

KindSwitches ReadKindSwitches(const IniFile& ini) {
  KindSwitches s;
  s.notes = read(ini, keys::Defaults::notes);
  s.ldap = read(ini, keys::Defaults::ldap);
  s.outlook = read(ini, keys::Defaults::outlook);
  s.tobit = read(ini, keys::Defaults::tobit);
  s.groupwise = read(ini, keys::Defaults::groupwise);
  s.sourceSql = read(ini, keys::Defaults::source_sql);
  // Only the presence of a dot in the source table name is recorded; the caller decides what it
  // means.
  s.sourceTableNameHasDot = read(ini, keys::Quelle::TableName).find('.') != std::string::npos;
  s.templateActive = read(ini, keys::WendrixTemplate::aktiv);
  s.destTurboDb = read(ini, keys::Defaults::DESTINATION_TurboDB);
  s.destPostgres = read(ini, keys::Defaults::DESTINATION_postgres);
  s.destSql = read(ini, keys::Defaults::DESTINATION_SQL);
  s.destDbase = read(ini, keys::Defaults::DESTINATION_dbase);
  return s;
}

void ReadTableOrOdbcSource(const IniFile& ini, const std::filesystem::path& programFolder, JobState& job) {
  // The cursor library is 2 when the switch is on, otherwise 1.
  job.Hdbc1.CursorLibrary = read(ini, keys::Defaults::Source_SQL_CursorLib_Driver) ? 2 : 1;
  job.Query1.Cached = read(ini, keys::Defaults::SOURCE_SQL_Query_cached);
  // A table source takes its folder through TableFolder, and Database1 shares that folder. An ODBC
  // source takes DataBaseName as the data source name exactly as written, with no folder default.
  if (!job.FSourceOdbc) {
    job.Table1.DatabaseName = TableFolder(read(ini, keys::Quelle::DataBaseName), programFolder);
    job.Table1.TableName = read(ini, keys::Quelle::TableName);
    job.Table1.IndexName = read(ini, keys::Quelle::IndexName);
    job.Database1.DatabaseName = job.Table1.DatabaseName;
    job.FSourceView = SourceView::Table1;
  } else {
    job.Hdbc1.DataSource = read(ini, keys::Quelle::DataBaseName);
    job.FSourceView = SourceView::Query1;
  }
}

void ReadOdbcDestinationOptions(const IniFile& ini, JobState& job) {
  job.Hdbc2.CursorLibrary = read(ini, keys::Defaults::DESTINATION_SQL_CursorLib_Driver) ? 2 : 1;
  job.Query2.Cached = read(ini, keys::Defaults::DESTINATION_SQL_Query_cached);
}

void ReadDestinationSettings(const IniFile& ini, const std::filesystem::path& programFolder, JobState& job) {
  // Each case sets both the connection settings and FDestinationView. There is no default case, so
  // a kind outside the four leaves both untouched.
  switch (job.FDestinationKind) {
    case TDestinationKind::dkPostgres: {
      db::PgConnectionSettings& pg = job.PSQLDatabase1;
      pg.host = read(ini, keys::Defaults::DESTINATION_postgres_host);
      pg.user = read(ini, keys::Defaults::DESTINATION_DBUSER);
      pg.password = jobfile::readPassword(ini, keys::Defaults::DESTINATION_DBPW);
      // In template mode the Postgres database name comes from the template section, not from
      // [Ziel].
      pg.database = job.FTemplateMode ? read(ini, keys::WendrixTemplate::dest_DatabaseName)
                                      : read(ini, keys::Ziel::DataBaseName_postgres);
      // The port is kept as text, so an unusable written value survives and PostgresPortProblem
      // can name it.
      pg.port = PostgresPort(ini);
      job.FDestinationView = DestinationView::PSQLQuery1;
      break;
    }
    case TDestinationKind::dkOdbc:
      job.Hdbc2.DataSource = read(ini, keys::Ziel::DataBaseName);
      job.FDestinationView = DestinationView::Query2;
      break;
    case TDestinationKind::dkTurboDb:
      ReadDestinationTable(ini, programFolder, job.Table4);
      job.FDestinationView = DestinationView::Table4;
      break;
    case TDestinationKind::dkDbase:
      ReadDestinationTable(ini, programFolder, job.Table2);
      job.FDestinationView = DestinationView::Table2;
      break;
  }
}

std::string PostgresPort(const IniFile& ini) {
  const jobfile::IntKey& key = keys::Defaults::DESTINATION_postgres_port;
  const std::string written = ini.readString(key.section, key.key, "");
  // An absent or empty key gives the key's program default.
  if (written.empty()) return std::to_string(key.programDefault);
  // The fallback 0 is out of range, so text that does not parse is returned as written: "54a2"
  // stays "54a2". A parsed value outside the range is also returned as written, e.g. "70000".
  const int port = ini.readInteger(key.section, key.key, 0);
  return port >= 1 && port <= kHighestPort ? std::to_string(port) : written;
}

std::string PostgresPortProblem(const std::string& port) {
  // Allowing at most five digits keeps std::stoi from overflowing. "5432" passes; "0", "99999",
  // "+5432" and "" give a problem line.
  const bool digits = !port.empty() && port.size() <= 5 &&
                      port.find_first_not_of("0123456789") == std::string::npos;
  if (digits && std::stoi(port) >= 1 && std::stoi(port) <= kHighestPort) return {};
  return "[Defaults] DESTINATION_postgres_port \"" + port + "\" is not a whole number from 1 to " +
         std::to_string(kHighestPort) + ": the job is not run on another port than the one written";
}

void ReadAreaCodes(const IniFile& ini, JobState& job) {
  job.FAreaCode = read(ini, keys::Defaults::Vorwahl);
  job.FAkz = read(ini, keys::Defaults::AKZ);
}

std::vector<std::string> ReadFieldCount(const IniFile& ini, JobState& job) {
  std::vector<std::string> problems;
  const int count = read(ini, keys::Quelle::Anzahl);
  // Out-of-range counts are clamped: -3 becomes 0, and the problem text records both numbers. The
  // problem is cleared first, so a reread does not keep a stale message.
  job.FFieldCount = std::clamp(count, 0, kMaxFieldMappings);
  job.FFieldCountProblem.clear();
  if (count != job.FFieldCount) {
    job.FFieldCountProblem = "[Quelle] Anzahl " + std::to_string(count) + " is outside 0.." +
                             std::to_string(kMaxFieldMappings) + "; " + std::to_string(job.FFieldCount) +
                             " field mappings are used";
    problems.push_back(job.FFieldCountProblem);
  }
  // The AKZ list is chosen from the ini's notes switch itself, not from job.FSourceNotes.
  const jobfile::BoolListKey& akz = read(ini, keys::Defaults::notes) ? keys::QuelleNotes::AKZ : keys::Quelle::AKZ;
  job.FAkzMapped = false;
  // The loop stops at the first mapping with AKZ set. FAkzMapped ends true if any mapping from 1
  // to FFieldCount adds the access code.
  for (int n = 1; n <= job.FFieldCount && !job.FAkzMapped; ++n) job.FAkzMapped = read(ini, akz, n);
  return problems;
}

void ReadFieldMap(const IniFile& ini, JobState& job) {
  const bool notes = job.FSourceNotes;
  // A directory or groupware source other than Notes has no field map, and the arrays keep their
  // previous contents. Mappings are numbered from 1, and ReadFieldCount keeps FFieldCount within
  // 0..kMaxFieldMappings.
  if (!notes && HasDirectoryOrGroupwareSource(job)) return;
  for (int n = 1; n <= job.FFieldCount; ++n) {
    job.FSourceFields[n] = read(ini, notes ? keys::QuelleNotes::q : keys::Quelle::q, n);
    job.FConvertDigits[n] = read(ini, notes ? keys::QuelleNotes::convert : keys::Quelle::convert, n);
    job.FAddAkz[n] = read(ini, notes ? keys::QuelleNotes::AKZ : keys::Quelle::AKZ, n);
    job.FDestFields[n] = read(ini, keys::Ziel::z, n);
  }
}

void ReadRawTel1Rule(const IniFile& ini, JobState& job) {
  // The prefixes are cleared first, so a length of 0 or less turns the rule off with an empty
  // list.
  job.FRawTel1Prefixes.clear();
  job.FRawTel1MinLength = read(ini, keys::QuelleLdap::ldap_rawtel1_length);
  if (job.FRawTel1MinLength <= 0) return;
  // The prefixes are numbered from 1 up to ldap_rawtel1_list_count.
  job.FRawTel1Prefixes =
      jobfile::readList(ini, keys::QuelleLdap::ldap_rawtel1_list_, 1, read(ini, keys::QuelleLdap::ldap_rawtel1_list_count));
}

void ReadSourceKeys(const IniFile& ini, JobState& job) {
  job.FSourceKeyField = read(ini, keys::Quelle::Schluessel);
  job.FSourceKeyField2 = read(ini, keys::Quelle::Schluessel2);
  job.FSourceKeyField3 = read(ini, keys::Quelle::Schluessel3);
  job.FSourceKeyField4 = read(ini, keys::Quelle::Schluessel4);
  job.FKeyDigitsOnly = read(ini, keys::Quelle::Schluessel_convert);
}

void ReadTemplateSettings(const IniFile& ini, JobState& job) {
  namespace t = keys::WendrixTemplate;
  job.FTemplateName = read(ini, t::template_Name);
  job.FTemplateLineField = read(ini, t::line_field);
  // The line and buero prefixes pass through TemplatePrefix, so they are trimmed and the phone
  // label gets its separating blank.
  job.FTemplateLinePrefix = TemplatePrefix(ini, t::line_prefix);
  job.FTemplateTabField = read(ini, t::tab_field);
  job.FTemplateBueroPrefix = TemplatePrefix(ini, t::buero_prefix);
  job.FTemplateNameField1 = read(ini, t::name_field1);
  job.FTemplateNameField2 = read(ini, t::name_field2);
  job.FTemplateBueroField = read(ini, t::buero_field);
  job.FTemplateOrderBy = read(ini, t::order_by);
  job.FTemplateLineSize = read(ini, t::line_size);
  job.FTemplateBueroSize = read(ini, t::buero_size);
  job.FTemplateTabCount = read(ini, t::tab_count);
  job.FTemplateLineDigitsOnly = read(ini, t::line_onlynumbers);
  job.FTemplateBueroDigitsOnly = read(ini, t::buero_onlynumbers);
  job.FTemplateAllRestTab = read(ini, t::all_rest_tab);
}

std::vector<std::string> TemplateProblems(const JobState& job) {
  // One message per missing required field. The tab field is required only when a positive tab
  // count asks for tabs.
  std::vector<std::string> problems;
  if (job.FTemplateNameField1.empty()) problems.emplace_back("[WendrixTemplate] name_field is not defined");
  if (job.FTemplateLineField.empty()) problems.emplace_back("[WendrixTemplate] line_field is not defined");
  if (job.FTemplateBueroField.empty()) problems.emplace_back("[WendrixTemplate] buero_field is not defined");
  if (job.FTemplateName.empty()) problems.emplace_back("[WendrixTemplate] template_name is is not defined");
  if (job.FTemplateTabCount > 0 && job.FTemplateTabField.empty()) {
    problems.emplace_back("[WendrixTemplate] tab_field_field is not defined");
  }
  return problems;
}

void ReadCommonKeys(const IniFile& ini, JobState& job) {
  // These keys are read for every source and destination kind, without checks.
  job.FDestKeyField = read(ini, keys::Ziel::Schluessel);
  job.FDestIdField = read(ini, keys::Ziel::ID);
  job.FMarkerField = read(ini, keys::Ziel::Merkerfeld);
  job.FAskOnDuplicates = read(ini, keys::Defaults::Frage_bei_Mehreren);
  job.FVisibleKeyField = read(ini, keys::Ziel::sichtbares_schluesselfeld);
  job.FSourceNameField = read(ini, keys::Ziel::Quellenfeld);
  job.FSourceNameInKey = read(ini, keys::Quelle::Quellenname_in_Schluessel);
}

std::vector<std::string> SummaryLines(const IniFile& ini, const JobState& job) {
  std::vector<std::string> lines;
  // An active Excel import is named before CSV, and both are named before the configured source
  // kind, matching the import taking over the source.
  if (read(ini, keys::Excel::aktiv)) {
    lines.emplace_back("Source data is Excel");
  } else if (read(ini, keys::CSV::aktiv)) {
    lines.emplace_back("Source data is CSV");
  } else {
    switch (SourceKindOf(job)) {
      case TSourceKind::skNotes: lines.emplace_back("Notes is source"); break;
      case TSourceKind::skLdap: lines.emplace_back("LDAP is source"); break;
      case TSourceKind::skOutlook: lines.emplace_back("Outlook is source"); break;
      case TSourceKind::skTobit: lines.emplace_back("Tobit is source"); break;
      case TSourceKind::skGroupwise: lines.emplace_back("Groupwise is source"); break;
      case TSourceKind::skTable: lines.emplace_back("dbase, Excel or CSV is source"); break;
      case TSourceKind::skOdbc: lines.emplace_back("Database is source"); break;
    }
  }
  // The summary is logged at start-up, before the opening makes the destination object: it names the kind.
  switch (job.FDestinationKind) {
    case TDestinationKind::dkTurboDb: lines.emplace_back("TurboDB is destination"); break;
    case TDestinationKind::dkPostgres: lines.emplace_back("postgreSQL is destination"); break;
    case TDestinationKind::dkOdbc: lines.emplace_back("ODBC database is destination"); break;
    case TDestinationKind::dkDbase: lines.emplace_back("dbase is destination"); break;
  }
  // The template line always comes last, after the source and destination lines.
  if (job.FTemplateMode) lines.emplace_back("Wendrix template will be created");
  return lines;
}

}  // namespace harvelo::engine
