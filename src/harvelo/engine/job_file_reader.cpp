#include "job_file_reader.h"

#include <algorithm>

#include "common/ini/ini_file.h"
#include "job_state.h"
#if __has_include("common/cipher/stored_password.h")
#include "common/cipher/stored_password.h"
#define HARVELO_HAVE_CIPHER 1
#endif
#include "text_rules.h"

namespace harvelo::engine {

namespace {

std::string NumberedKey(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }

#ifndef HARVELO_HAVE_CIPHER
std::string DecryptStoredPassword(const std::string& stored) { return stored; }
#endif

bool UpperEquals(std::string_view text, std::string_view upper) { return UpperAscii(text) == upper; }

// A folder from the job file: empty means the program folder; one trailing separator is removed.
std::string TableFolder(std::string folder, const std::filesystem::path& programFolder) {
  if (folder.empty()) folder = programFolder.string();
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

void ReadTable(const IniFile& ini, std::string_view section, const std::filesystem::path& programFolder,
               TableComponent& table) {
  table.DatabaseName = TableFolder(ini.readString(section, "DatabaseName", ""), programFolder);
  table.TableName = ini.readString(section, "TableName", "");
  table.IndexName = ini.readString(section, "IndexName", "");
}

// A prefix value of the template: trimmed; "IP Office Phone:" in any case gets one blank appended.
std::string TemplatePrefix(const IniFile& ini, std::string_view key) {
  std::string prefix = TrimBlanks(ini.readString("WendrixTemplate", key, ""));
  if (UpperEquals(prefix, "IP OFFICE PHONE:")) prefix += ' ';
  return prefix;
}

}  // namespace

KindSwitches ReadKindSwitches(const IniFile& ini) {
  KindSwitches s;
  s.notes = ini.readBool("Defaults", "NOTES", false);
  s.ldap = ini.readBool("Defaults", "LDAP", false);
  s.outlook = ini.readBool("Defaults", "outlook", false);
  s.tobit = ini.readBool("Defaults", "tobit", false);
  s.groupwise = ini.readBool("Defaults", "groupwise", false);
  s.sourceSql = ini.readBool("Defaults", "SOURCE_SQL", false);
  s.sourceTableNameHasDot = ini.readString("Quelle", "TableName", "").find('.') != std::string::npos;
  s.templateActive = ini.readBool("WendrixTemplate", "aktiv", false);
  s.destTurboDb = ini.readBool("Defaults", "DESTINATION_TurboDB", false);
  s.destPostgres = ini.readBool("Defaults", "DESTINATION_postgres", false);
  s.destSql = ini.readBool("Defaults", "DESTINATION_SQL", false);
  s.destDbase = ini.readBool("Defaults", "DESTINATION_dbase", false);
  return s;
}

void ReadTableOrOdbcSource(const IniFile& ini, const std::filesystem::path& programFolder, JobState& job) {
  job.Hdbc1.CursorLibrary = ini.readBool("Defaults", "SOURCE_SQL_CursorLib_Driver", false) ? 2 : 1;
  job.Query1.Cached = ini.readBool("Defaults", "SOURCE_SQL_Query_cached", false);
  if (!job.FSourceOdbc) {
    ReadTable(ini, "Quelle", programFolder, job.Table1);
    job.Database1.DatabaseName = job.Table1.DatabaseName;
    job.FSourceView = SourceView::Table1;
  } else {
    job.Hdbc1.DataSource = ini.readString("Quelle", "DatabaseName", "");
    job.FSourceView = SourceView::Query1;
  }
}

void ReadOdbcDestinationOptions(const IniFile& ini, JobState& job) {
  job.Hdbc2.CursorLibrary = ini.readBool("Defaults", "DESTINATION_SQL_CursorLib_Driver", false) ? 2 : 1;
  job.Query2.Cached = ini.readBool("Defaults", "DESTINATION_SQL_Query_cached", false);
}

void ReadDestinationSettings(const IniFile& ini, const std::filesystem::path& programFolder, JobState& job) {
  switch (DestinationKindOf(job)) {
    case TDestinationKind::dkPostgres: {
      PostgresConnectionComponent& pg = job.PSQLDatabase1;
      pg.Host = ini.readString("Defaults", "DESTINATION_postgres_host", "localhost");
      pg.User = ini.readString("Defaults", "DESTINATION_DBUSER", "morvane");
      pg.Password = DecryptStoredPassword(ini.readString("DEFAULTS", "DESTINATION_DBPW", ""));
      pg.DatabaseName = job.FTemplateMode ? ini.readString("WendrixTemplate", "dest_DatabaseName", "morvane")
                                          : ini.readString("Ziel", "DatabaseName", "morvane");
      pg.Port = ini.readInteger("Defaults", "DESTINATION_postgres_port", 5432);
      job.FDestinationView = DestinationView::PSQLQuery1;
      break;
    }
    case TDestinationKind::dkOdbc:
      job.Hdbc2.DataSource = ini.readString("Ziel", "DatabaseName", "");
      job.FDestinationView = DestinationView::Query2;
      break;
    case TDestinationKind::dkTurboDb:
      ReadTable(ini, "Ziel", programFolder, job.Table4);
      job.FDestinationView = DestinationView::Table4;
      break;
    case TDestinationKind::dkDbase:
      ReadTable(ini, "Ziel", programFolder, job.Table2);
      job.FDestinationView = DestinationView::Table2;
      break;
  }
}

void ReadAreaCodes(const IniFile& ini, JobState& job) {
  job.FAreaCode = ini.readString("Defaults", "Vorwahl", kNoAreaCode);
  if (job.FAreaCode.empty()) job.FAreaCode = kNoAreaCode;
  job.FAkz = ini.readString("Defaults", "AKZ", "0");
}

std::vector<std::string> ReadFieldCount(const IniFile& ini, JobState& job) {
  std::vector<std::string> problems;
  const int count = ini.readInteger("Quelle", "Anzahl", 0);
  job.FFieldCount = std::clamp(count, 0, kMaxFieldMappings);
  if (count != job.FFieldCount) {
    problems.push_back("[Quelle] Anzahl " + std::to_string(count) + " is outside 0.." +
                       std::to_string(kMaxFieldMappings) + "; " + std::to_string(job.FFieldCount) +
                       " field mappings are used");
  }
  const std::string_view mapSection = ini.readBool("Defaults", "NOTES", false) ? "QuelleNotes" : "Quelle";
  job.FAkzMapped = false;
  for (int n = 1; n <= job.FFieldCount && !job.FAkzMapped; ++n) {
    job.FAkzMapped = ini.readBool(mapSection, NumberedKey("AKZ", n), false);
  }
  return problems;
}

void ReadFieldMap(const IniFile& ini, JobState& job) {
  std::string_view section;
  if (job.FSourceNotes) {
    section = "QuelleNotes";
  } else if (!HasDirectoryOrGroupwareSource(job)) {
    section = "Quelle";
  } else {
    return;
  }
  for (int n = 1; n <= job.FFieldCount; ++n) {
    job.FSourceFields[n] = FieldName(ini.readString(section, NumberedKey("q", n), ""));
    job.FConvertDigits[n] = ini.readBool(section, NumberedKey("convert", n), false);
    job.FAddAkz[n] = ini.readBool(section, NumberedKey("AKZ", n), false);
    job.FDestFields[n] = FieldName(ini.readString("Ziel", NumberedKey("z", n), ""));
  }
}

void ReadRawTel1Rule(const IniFile& ini, JobState& job) {
  job.FRawTel1Prefixes.clear();
  job.FRawTel1MinLength = ini.readInteger("QuelleLDAP", "ldap_rawtel1_length", 0);
  if (job.FRawTel1MinLength <= 0) return;
  const int count = ini.readInteger("QuelleLDAP", "ldap_rawtel1_list_count", 0);
  for (int n = 1; n <= count; ++n) {
    std::string prefix = ini.readString("QuelleLDAP", NumberedKey("ldap_rawtel1_list_", n), "");
    if (!prefix.empty()) job.FRawTel1Prefixes.push_back(std::move(prefix));
  }
}

void ReadSourceKeys(const IniFile& ini, JobState& job) {
  job.FSourceKeyField = FieldName(ini.readString("Quelle", "Schluessel", ""));
  job.FSourceKeyField2 = FieldName(ini.readString("Quelle", "Schluessel2", ""));
  job.FSourceKeyField3 = FieldName(ini.readString("Quelle", "Schluessel3", ""));
  job.FSourceKeyField4 = FieldName(ini.readString("Quelle", "Schluessel4", ""));
  job.FKeyDigitsOnly = ini.readBool("Quelle", "Schluessel_convert", false);
}

void ReadTemplateSettings(const IniFile& ini, JobState& job) {
  constexpr std::string_view s = "WendrixTemplate";
  job.FTemplateName = ini.readString(s, "template_name", "wendrixtemplate");
  job.FTemplateLineField = ini.readString(s, "line_field", "telephonenumber");
  job.FTemplateLinePrefix = TemplatePrefix(ini, "line_prefix");
  job.FTemplateTabField = ini.readString(s, "tab_field", "department");
  job.FTemplateBueroPrefix = TemplatePrefix(ini, "buero_prefix");
  job.FTemplateNameField1 = ini.readString(s, "name_field1", "displayname");
  job.FTemplateNameField2 = ini.readString(s, "name_field2", "");
  job.FTemplateBueroField = ini.readString(s, "buero_field", "telephonenumber");
  job.FTemplateOrderBy = ini.readString(s, "order_by", "displayname");
  job.FTemplateLineSize = ini.readInteger(s, "line_size", 0);
  job.FTemplateBueroSize = ini.readInteger(s, "buero_size", 0);
  job.FTemplateTabCount = ini.readInteger(s, "tab_count", 0);
  job.FTemplateLineDigitsOnly = ini.readBool(s, "line_onlynumbers", true);
  job.FTemplateBueroDigitsOnly = ini.readBool(s, "buero_onlynumbers", true);
  job.FTemplateAllRestTab = ini.readInteger(s, "all_rest_tab", 0);
}

std::vector<std::string> TemplateProblems(const JobState& job) {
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
  job.FDestKeyField = FieldName(ini.readString("Ziel", "Schluessel", ""));
  job.FDestIdField = ini.readString("Ziel", "ID", "uid");
  job.FMarkerField = ini.readString("Ziel", "Merkerfeld", "");
  job.FAskOnDuplicates = ini.readBool("Defaults", "Frage_bei_Mehreren", true);
  job.FVisibleKeyField = ini.readString("Ziel", "sichtbares_schluesselfeld", "");
  job.FSourceNameField = ini.readString("Ziel", "Quellenfeld", "");
  job.FSourceNameInKey = ini.readBool("Quelle", "Quellenname_in_Schluessel", false);
}

std::vector<std::string> SummaryLines(const IniFile& ini, const JobState& job) {
  std::vector<std::string> lines;
  if (ini.readBool("Excel", "aktiv", false)) {
    lines.emplace_back("Source data is Excel");
  } else if (ini.readBool("CSV", "aktiv", false)) {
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
  switch (DestinationKindOf(job)) {
    case TDestinationKind::dkTurboDb: lines.emplace_back("TurboDB is destination"); break;
    case TDestinationKind::dkPostgres: lines.emplace_back("postgreSQL is destination"); break;
    case TDestinationKind::dkOdbc: lines.emplace_back("ODBC database is destination"); break;
    case TDestinationKind::dkDbase: lines.emplace_back("dbase is destination"); break;
  }
  if (job.FTemplateMode) lines.emplace_back("Wendrix template will be created");
  return lines;
}

}  // namespace harvelo::engine
