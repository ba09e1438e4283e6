#pragma once
// The job file's vocabulary: every section and key with its type and the synchronisation program's default,
// as typed constants, plus typed reads and writes over an IniFile. The catalogue (job_file_catalogue.h) adds
// the editor's defaults, the read moments and the other spellings of each key.
//
// Names compare without regard to case, so the other spellings of a key (SOURCE_SQL for source_sql, the
// section DEFAULTS for Defaults, ...) are the same entry; the constants carry one spelling.
//
// Constants are named after the key; a key that the program reads with a different default depending on the
// context has one constant per context (suffix after "_").
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini/ini_file.h"

namespace harvelo::jobfile {

struct StringKey {
  std::string_view section;
  std::string_view key;
  std::string_view programDefault;
  std::size_t maxLength = 0;       // > 0: the value read is cut to this many characters
  bool emptyGivesDefault = false;  // a present but empty value gives the default
};

struct IntKey {
  std::string_view section;
  std::string_view key;
  int programDefault;
};

struct BoolKey {
  std::string_view section;
  std::string_view key;
  bool programDefault;
};

// An encrypted password value. The default is always empty (no password).
struct PasswordKey {
  std::string_view section;
  std::string_view key;
  bool withMarker = true;  // false only for [LDS] password
};

// Numbered keys: prefix followed by the number in decimal (q1, folder0, ...).
struct StringListKey {
  std::string_view section;
  std::string_view prefix;
  std::string_view programDefault;
  std::size_t maxLength = 0;
  bool skipEmpty = false;  // an empty value is left out of the list
};

struct BoolListKey {
  std::string_view section;
  std::string_view prefix;
  bool programDefault;
};

std::string numberedKeyName(std::string_view prefix, int number);

// Longest source and destination field names of the key and map settings.
inline constexpr std::size_t kFieldNameLength = 50;

namespace keys {

namespace Dummy {
inline constexpr std::string_view kSection = "Dummy";
inline constexpr StringKey Dummy{kSection, "Dummy", ""};
}  // namespace Dummy

namespace Defaults {
inline constexpr std::string_view kSection = "Defaults";
inline constexpr BoolKey Loesche_nicht_vorhandene{kSection, "Loesche_nicht_vorhandene", false};
inline constexpr BoolKey Bestaetige_Loeschen{kSection, "Bestaetige_Loeschen", true};
inline constexpr BoolKey Frage_bei_Mehreren{kSection, "Frage_bei_Mehreren", true};
inline constexpr BoolKey log{kSection, "log", true};
inline constexpr BoolKey Generiere_KPX{kSection, "Generiere_KPX", true};
inline constexpr StringKey Vorwahl{kSection, "Vorwahl", "999", 0, true};
inline constexpr StringKey AKZ{kSection, "AKZ", "0"};
inline constexpr IntKey location_index{kSection, "location_index", 1};
inline constexpr BoolKey source_sql{kSection, "source_sql", false};
inline constexpr BoolKey notes{kSection, "notes", false};
inline constexpr BoolKey ldap{kSection, "ldap", false};
inline constexpr BoolKey outlook{kSection, "outlook", false};
inline constexpr BoolKey tobit{kSection, "tobit", false};
inline constexpr BoolKey groupwise{kSection, "groupwise", false};
inline constexpr BoolKey Source_SQL_CursorLib_Driver{kSection, "Source_SQL_CursorLib_Driver", false};
inline constexpr BoolKey SOURCE_SQL_Query_cached{kSection, "SOURCE_SQL_Query_cached", false};
inline constexpr StringKey DBUser{kSection, "DBUser", ""};
inline constexpr PasswordKey DBPW{kSection, "DBPW"};
inline constexpr BoolKey DESTINATION_TurboDB{kSection, "DESTINATION_TurboDB", false};
inline constexpr BoolKey DESTINATION_postgres{kSection, "DESTINATION_postgres", false};
inline constexpr BoolKey DESTINATION_SQL{kSection, "DESTINATION_SQL", false};
inline constexpr BoolKey DESTINATION_dbase{kSection, "DESTINATION_dbase", false};
inline constexpr BoolKey DESTINATION_SQL_CursorLib_Driver{kSection, "DESTINATION_SQL_CursorLib_Driver", false};
inline constexpr BoolKey DESTINATION_SQL_Query_cached{kSection, "DESTINATION_SQL_Query_cached", false};
inline constexpr StringKey DESTINATION_postgres_host{kSection, "DESTINATION_postgres_host", "localhost"};
inline constexpr IntKey DESTINATION_postgres_port{kSection, "DESTINATION_postgres_port", 5432};
// PostgreSQL destination (start-up, reload) and ODBC destination login (every connection).
inline constexpr StringKey DESTINATION_DBUSER{kSection, "DESTINATION_DBUSER", "morvane"};
inline constexpr StringKey DESTINATION_DBUSER_odbc{kSection, "DESTINATION_DBUSER", ""};
inline constexpr PasswordKey DESTINATION_DBPW{kSection, "DESTINATION_DBPW"};
inline constexpr StringKey Auto{kSection, "Auto", ""};
}  // namespace Defaults

// The phone-book fields of the Excel and CSV column keys, in the job file's order.
inline constexpr std::array<std::string_view, 30> kImportColumnKeys{
    "NAME",   "VORNAME",  "ANREDE",  "ABTEILUNG", "STANDORT", "FUNKTION",  "VERTRETER", "FIRMA",
    "FIRMA2", "PLZ",      "BES_PLZ", "ORT",       "ORTSTEIL", "STRASSE",   "POSTFACH",  "LAND",
    "BUERO",  "MOBIL",    "ALTERNATIV", "PRIVAT", "TELEFAX",  "EMAIL",     "EMAIL2",    "STICHWORT",
    "BRANCHE", "INFO1",   "INFO2",   "INFO3",     "INFO4",    "ID"};
// Column key of a phone-book field (one of kImportColumnKeys) in [Excel] or [CSV]: NAME defaults to 1,
// every other column to -1 (not imported).
IntKey importColumnKey(std::string_view section, std::string_view column);

namespace Excel {
inline constexpr std::string_view kSection = "Excel";
inline constexpr BoolKey aktiv{kSection, "aktiv", false};
inline constexpr StringKey pfad{kSection, "pfad", ""};
inline constexpr StringKey sheet{kSection, "sheet", ""};
inline constexpr IntKey start_zeile{kSection, "start_zeile", 1};
inline constexpr IntKey CONTINUE{kSection, "CONTINUE", 1};
inline constexpr BoolKey kanonisch_buero{kSection, "kanonisch_buero", false};
inline constexpr BoolKey kanonisch_mobil{kSection, "kanonisch_mobil", false};
inline constexpr BoolKey kanonisch_privat{kSection, "kanonisch_privat", false};
inline constexpr BoolKey kanonisch_alternativ{kSection, "kanonisch_alternativ", false};
inline constexpr StringKey kopfnummer{kSection, "kopfnummer", ""};
inline constexpr StringKey AKZ{kSection, "AKZ", ""};
}  // namespace Excel

namespace CSV {
inline constexpr std::string_view kSection = "CSV";
inline constexpr BoolKey aktiv{kSection, "aktiv", false};
inline constexpr StringKey pfad{kSection, "pfad", ""};
inline constexpr StringKey delimiter{kSection, "delimiter", ";"};
inline constexpr StringKey textmarker{kSection, "textmarker", ""};
inline constexpr IntKey start_zeile{kSection, "start_zeile", 1};
inline constexpr IntKey count{kSection, "count", 1};
inline constexpr BoolKey kanonisch_buero{kSection, "kanonisch_buero", false};
inline constexpr BoolKey kanonisch_mobil{kSection, "kanonisch_mobil", false};
inline constexpr BoolKey kanonisch_privat{kSection, "kanonisch_privat", false};
inline constexpr BoolKey kanonisch_alternativ{kSection, "kanonisch_alternativ", false};
inline constexpr StringKey kopfnummer{kSection, "kopfnummer", ""};
inline constexpr StringKey AKZ{kSection, "AKZ", ""};
inline constexpr StringKey LKZ{kSection, "LKZ", "49"};
inline constexpr StringKey AREA{kSection, "AREA", ""};
}  // namespace CSV

namespace QuelleNotes {
inline constexpr std::string_view kSection = "QuelleNotes";
inline constexpr int kMapSize = 26;
inline constexpr StringKey NotesServer{kSection, "NotesServer", ""};
inline constexpr StringKey NotesDatabase{kSection, "NotesDatabase", "names.nsf"};
inline constexpr StringKey NotesView{kSection, "NotesView", "People"};
inline constexpr PasswordKey NotesPassword{kSection, "NotesPassword"};
inline constexpr StringKey photo{kSection, "photo", ""};
inline constexpr StringListKey q{kSection, "q", "", kFieldNameLength};  // read for 1 .. [Quelle] Anzahl
inline constexpr BoolListKey convert{kSection, "convert", false};
inline constexpr BoolListKey AKZ{kSection, "AKZ", false};
inline constexpr IntKey Anzahl{kSection, "Anzahl", 0};  // written by the editor only
}  // namespace QuelleNotes

namespace OutlookShared {
inline constexpr std::string_view kSection = "OutlookShared";
inline constexpr BoolKey save_as{kSection, "save_as", false};
inline constexpr BoolKey assistant{kSection, "assistant", false};
inline constexpr BoolKey picture{kSection, "picture", false};
inline constexpr StringKey LKZ{kSection, "LKZ", "49"};
inline constexpr StringKey extern_id{kSection, "extern_id", "0"};
inline constexpr IntKey extern_ab{kSection, "extern_ab", 3};
inline constexpr StringKey Profile{kSection, "Profile", ""};
inline constexpr IntKey folder_count{kSection, "folder_count", 0};
inline constexpr StringListKey folder{kSection, "folder", ""};  // 0 .. folder_count - 1
inline constexpr StringListKey entryID{kSection, "entryID", ""};
inline constexpr StringListKey storeID{kSection, "storeID", ""};
}  // namespace OutlookShared

namespace Tobit {
inline constexpr std::string_view kSection = "Tobit";
inline constexpr BoolKey personal{kSection, "personal", false};
inline constexpr BoolKey global{kSection, "global", true};
inline constexpr BoolKey empty{kSection, "empty", false};
inline constexpr StringKey LKZ{kSection, "LKZ", "49"};
inline constexpr StringKey extern_id{kSection, "extern_id", "0"};
inline constexpr IntKey extern_ab{kSection, "extern_ab", 3};
inline constexpr BoolKey tobit_pictures{kSection, "tobit_pictures", true};
inline constexpr IntKey folder_count{kSection, "folder_count", 0};
inline constexpr StringListKey folder{kSection, "folder", "noname"};  // 0 .. folder_count - 1
// Tobit field passed for each phone-book field, in phone-book field order. a_info3 is written by the editor
// only (the program fills info3 itself); a_firma2 and a_plz are tested by the program with the default
// "company" before they are fetched with the default below.
inline constexpr std::array<StringKey, 29> kFieldKeys{{
    {kSection, "a_name", "lastname"},      {kSection, "a_vorname", "firstname"},
    {kSection, "a_anrede", "salutation"},  {kSection, "a_abteilung", "department"},
    {kSection, "a_standort", ""},          {kSection, "a_funktion", "title"},
    {kSection, "a_vertreter", ""},         {kSection, "a_firma", "company"},
    {kSection, "a_firma2", ""},            {kSection, "a_plz", ""},
    {kSection, "a_bes_plz", "zipcode"},    {kSection, "a_ort", "city"},
    {kSection, "a_ortsteil", ""},          {kSection, "a_strasse", "street"},
    {kSection, "a_postfach", ""},          {kSection, "a_land", "country"},
    {kSection, "a_buero", "phoneoffice"},  {kSection, "a_mobil", "phonemobile"},
    {kSection, "a_alternativ", ""},        {kSection, "a_privat", "phoneprivate"},
    {kSection, "a_telefax", "faxnumber"},  {kSection, "a_email", "email"},
    {kSection, "a_email2", "altemail"},    {kSection, "a_stichwort", ""},
    {kSection, "a_branche", ""},           {kSection, "a_info1", "website"},
    {kSection, "a_info2", ""},             {kSection, "a_info3", "_id"},
    {kSection, "a_info4", ""},
}};
// The default with which the program tests a_firma2 and a_plz before fetching them.
inline constexpr std::string_view kFieldTestDefault = "company";
}  // namespace Tobit

namespace Groupwise {
inline constexpr std::string_view kSection = "Groupwise";
inline constexpr StringKey User{kSection, "User", ""};
inline constexpr PasswordKey Passwort{kSection, "Passwort"};
inline constexpr BoolKey personal{kSection, "personal", false};  // written by the editor only
inline constexpr BoolKey global{kSection, "global", true};
inline constexpr BoolKey delete_{kSection, "delete", false};
inline constexpr BoolKey multilogin{kSection, "multilogin", false};
inline constexpr StringKey LKZ{kSection, "LKZ", "49"};
inline constexpr StringKey extern_id{kSection, "extern_id", "0"};
inline constexpr IntKey extern_ab{kSection, "extern_ab", 3};
inline constexpr IntKey folder_count{kSection, "folder_count", 0};
inline constexpr StringListKey folder{kSection, "folder", ""};  // 0 .. folder_count - 1
}  // namespace Groupwise

namespace QuelleLdap {
inline constexpr std::string_view kSection = "QuelleLdap";
inline constexpr StringKey User{kSection, "User", ""};
inline constexpr PasswordKey Passwort{kSection, "Passwort"};
inline constexpr StringKey Suchbasis{kSection, "Suchbasis", "LDAP://CN=Users,DC=example,DC=com"};
inline constexpr StringKey Suchstring{kSection, "Suchstring", "WHERE objectCategory = 'person'"};
inline constexpr StringKey name{kSection, "name", "displayname"};
inline constexpr StringKey info1{kSection, "info1", "l"};
inline constexpr StringKey info2{kSection, "info2", ""};
inline constexpr StringKey info3{kSection, "info3", "department"};
inline constexpr StringKey tel1{kSection, "tel1", "telephonenumber"};
inline constexpr StringKey tel2{kSection, "tel2", "othertelephone"};
inline constexpr StringKey tel3{kSection, "tel3", "mobile"};
inline constexpr StringKey tel4{kSection, "tel4", "othermobile"};
inline constexpr StringKey tel5{kSection, "tel5", "homephone"};
inline constexpr StringKey tel6{kSection, "tel6", "otherhomephone"};
inline constexpr StringKey tel7{kSection, "tel7", ""};
inline constexpr StringKey mail{kSection, "mail", "mail"};
inline constexpr StringKey fax{kSection, "fax", "facsimiletelephonenumber"};
inline constexpr StringKey refcode{kSection, "refcode", "cn"};
inline constexpr StringKey image{kSection, "image", ""};
inline constexpr BoolKey Bloecke_Anfangsbuchstaben{kSection, "Bloecke_Anfangsbuchstaben", false};
inline constexpr StringKey LKZ{kSection, "LKZ", "49"};
inline constexpr IntKey extern_ab{kSection, "extern_ab", 0};
inline constexpr IntKey ldap_rawtel1_length{kSection, "ldap_rawtel1_length", 0};
inline constexpr IntKey ldap_rawtel1_list_count{kSection, "ldap_rawtel1_list_count", 0};
inline constexpr StringListKey ldap_rawtel1_list_{kSection, "ldap_rawtel1_list_", "", 0, true};  // 1 .. count
}  // namespace QuelleLdap

namespace Quelle {
inline constexpr std::string_view kSection = "Quelle";
inline constexpr int kMapSize = 31;
// The default is "query.sql" in the program folder: read it with sourceQueryFile().
inline constexpr StringKey sql{kSection, "sql", "query.sql"};
inline constexpr StringKey DataBaseName{kSection, "DataBaseName", ""};
inline constexpr StringKey TableName{kSection, "TableName", ""};
inline constexpr StringKey IndexName{kSection, "IndexName", ""};
inline constexpr StringKey Schluessel{kSection, "Schluessel", "", kFieldNameLength};
inline constexpr StringKey Schluessel2{kSection, "Schluessel2", "", kFieldNameLength};
inline constexpr StringKey Schluessel3{kSection, "Schluessel3", "", kFieldNameLength};
inline constexpr StringKey Schluessel4{kSection, "Schluessel4", "", kFieldNameLength};
inline constexpr BoolKey Schluessel_convert{kSection, "Schluessel_convert", false};
inline constexpr BoolKey Quellenname_in_Schluessel{kSection, "Quellenname_in_Schluessel", false};
inline constexpr StringListKey q{kSection, "q", "", kFieldNameLength};  // 1 .. Anzahl
inline constexpr BoolListKey convert{kSection, "convert", false};
inline constexpr BoolListKey AKZ{kSection, "AKZ", false};
inline constexpr IntKey Anzahl{kSection, "Anzahl", 0};
}  // namespace Quelle

namespace Ziel {
inline constexpr std::string_view kSection = "Ziel";
inline constexpr int kMapSize = 31;
// The destination database: "morvane" for a PostgreSQL destination, empty otherwise.
inline constexpr StringKey DataBaseName{kSection, "DataBaseName", ""};
inline constexpr StringKey DataBaseName_postgres{kSection, "DataBaseName", "morvane"};
// The destination table: empty at start-up, reload and in the run's common statements; "ldap" and
// "outlook_shared" in the opening and the run of an LDAP and an Outlook source.
inline constexpr StringKey TableName{kSection, "TableName", ""};
inline constexpr StringKey TableName_ldap{kSection, "TableName", "ldap"};
inline constexpr StringKey TableName_outlook{kSection, "TableName", "outlook_shared"};
inline constexpr StringKey indexName{kSection, "indexName", ""};
inline constexpr StringKey Schluessel{kSection, "Schluessel", "", kFieldNameLength};
inline constexpr StringKey ID{kSection, "ID", "uid"};
inline constexpr StringKey Merkerfeld{kSection, "Merkerfeld", ""};
inline constexpr StringKey sichtbares_schluesselfeld{kSection, "sichtbares_schluesselfeld", ""};
inline constexpr StringKey Quellenfeld{kSection, "Quellenfeld", ""};
inline constexpr StringListKey z{kSection, "z", "", kFieldNameLength};  // 1 .. [Quelle] Anzahl
}  // namespace Ziel

namespace WendrixNames {
inline constexpr std::string_view kSection = "WendrixNames";
inline constexpr BoolKey aktiv{kSection, "aktiv", false};
inline constexpr StringKey ininame{kSection, "ininame", ""};
inline constexpr StringKey wxnames_name1{kSection, "wxnames_name1", ""};
inline constexpr StringKey wxnames_name2{kSection, "wxnames_name2", ""};
inline constexpr StringKey wxnames_line{kSection, "wxnames_line", ""};
inline constexpr IntKey wxnames_line_size{kSection, "wxnames_line_size", 0};
inline constexpr StringKey wxnames_line_prefix{kSection, "wxnames_line_prefix", ""};
inline constexpr BoolKey wxnames_line_onlynumbers{kSection, "wxnames_line_onlynumbers", true};
inline constexpr BoolKey wxnames_wxpicture{kSection, "wxnames_wxpicture", true};
}  // namespace WendrixNames

namespace WendrixTemplate {
inline constexpr std::string_view kSection = "WendrixTemplate";
inline constexpr BoolKey aktiv{kSection, "aktiv", false};
inline constexpr StringKey dest_DatabaseName{kSection, "dest_DatabaseName", "morvane"};
inline constexpr StringKey dest_TableName{kSection, "dest_TableName", ""};
inline constexpr StringKey template_Name{kSection, "template_Name", "wendrixtemplate"};
inline constexpr StringKey line_field{kSection, "line_field", "telephonenumber"};
inline constexpr IntKey line_size{kSection, "line_size", 0};
inline constexpr StringKey line_prefix{kSection, "line_prefix", ""};
inline constexpr BoolKey line_onlynumbers{kSection, "line_onlynumbers", true};
inline constexpr StringKey tab_field{kSection, "tab_field", "department"};
inline constexpr StringKey name_field1{kSection, "name_field1", "displayname"};
inline constexpr StringKey name_field2{kSection, "name_field2", ""};
inline constexpr StringKey buero_field{kSection, "buero_field", "telephonenumber"};
inline constexpr IntKey buero_size{kSection, "buero_size", 0};
inline constexpr BoolKey buero_onlynumbers{kSection, "buero_onlynumbers", true};
inline constexpr StringKey buero_prefix{kSection, "buero_prefix", ""};
inline constexpr StringKey order_by{kSection, "order_by", "displayname"};
inline constexpr IntKey tab_count{kSection, "tab_count", 0};
inline constexpr StringListKey tab{kSection, "tab", ""};  // 1 .. tab_count
inline constexpr IntKey all_rest_tab{kSection, "all_rest_tab", 0};
}  // namespace WendrixTemplate

// The domain components of the placeholder directory domain in the LDAP and directory-export defaults.
inline constexpr std::string_view kDefaultDirectoryDomain = "DC=example,DC=com";
static_assert(QuelleLdap::Suchbasis.programDefault.ends_with(kDefaultDirectoryDomain));

// Read by the directory-export program; the synchronisation program reads only aktiv. The other defaults are
// the editor's (job_file_catalogue.h).
namespace LDS {
inline constexpr std::string_view kSection = "LDS";
inline constexpr BoolKey aktiv{kSection, "aktiv", false};
inline constexpr StringKey host{kSection, "host", "localhost"};
inline constexpr IntKey port{kSection, "port", 389};
inline constexpr StringKey user{kSection, "user", "CN=writer,CN=User,DC=example,DC=com"};
inline constexpr PasswordKey password{kSection, "password", false};
inline constexpr StringKey path{kSection, "path", "OU=(destination tablename),OU=phonebooks,DC=example,DC=com"};
inline constexpr StringKey SQLQueryFile{kSection, "SQLQueryFile", "LDSldap.sql"};
inline constexpr StringKey CNprefix{kSection, "CNprefix", "(destination tablename)"};
inline constexpr StringKey CNcolumn{kSection, "CNcolumn", "uid"};
inline constexpr StringKey objectClass{kSection, "objectClass", "mvPbEntry"};
inline constexpr StringKey merker{kSection, "merker", "mvPbMerker"};
inline constexpr StringKey entryCN{kSection, "entryCN", "cn"};
static_assert(user.programDefault.ends_with(kDefaultDirectoryDomain));
static_assert(path.programDefault.ends_with(kDefaultDirectoryDomain));
}  // namespace LDS

}  // namespace keys

// Typed reads: each goes to the file at that moment (IniFile rules) and applies the key's default.
std::string read(const IniFile& ini, const StringKey& key);
int read(const IniFile& ini, const IntKey& key);
bool read(const IniFile& ini, const BoolKey& key);
std::string read(const IniFile& ini, const StringListKey& key, int number);
bool read(const IniFile& ini, const BoolListKey& key, int number);

// The raw stored text of a password key (empty when missing).
std::string readStoredPassword(const IniFile& ini, const PasswordKey& key);
// The password of a password key: the stored value decrypted by the stored-password rules (marker keys), or
// the plain cipher result ([LDS] password). Empty when missing or empty. Never logged by this module.
std::string readPassword(const IniFile& ini, const PasswordKey& key);

// [Quelle] sql with its default "query.sql" in the program folder.
std::filesystem::path sourceQueryFile(const IniFile& ini, const std::filesystem::path& programFolder);

// The values of a numbered list: numbers first .. first + count - 1, empty values left out when the list
// says so.
std::vector<std::string> readList(const IniFile& ini, const StringListKey& key, int first, int count);

// Typed writes (IniWriteError on failure).
void write(IniFile& ini, const StringKey& key, std::string_view value);
void write(IniFile& ini, const IntKey& key, int value);
void write(IniFile& ini, const BoolKey& key, bool value);
void write(IniFile& ini, const StringListKey& key, int number, std::string_view value);
void write(IniFile& ini, const BoolListKey& key, int number, bool value);
// Stores the password encrypted by the stored-password rules of the key.
void writePassword(IniFile& ini, const PasswordKey& key, std::string_view password);

}  // namespace harvelo::jobfile
