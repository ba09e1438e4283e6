#include "common/ini/job_file_catalogue.h"

#include <string>
#include <unordered_map>

#include "common/ini/ini_value_rules.h"
#include "common/ini/job_file_keys.h"

namespace harvelo::jobfile {
namespace {

namespace k = keys;

constexpr unsigned S = kAtStartup, R = kAtReload, O = kAtOpening, C = kAtConnection, J = kAtRun, I = kAtImport,
                   T = kAtScheduleCheck, L = kAtLogLine, E = 0;

using Spellings = std::vector<std::string>;
using Text = std::optional<std::string>;
const Text kNever = std::nullopt;

class CatalogueBuilder {
 public:
  KeyDescriptor& add(std::string_view section, std::string_view key, ValueType type, Text program, Text editor,
                     unsigned moments) {
    KeyDescriptor d;
    d.section = section;
    d.key = key;
    d.type = type;
    d.programDefault = std::move(program);
    d.editorDefault = std::move(editor);
    d.readMoments = moments;
    keys_.push_back(std::move(d));
    return keys_.back();
  }
  KeyDescriptor& add(const StringKey& key, Text editor, unsigned moments) {
    return add(key.section, key.key, ValueType::String, std::string(key.programDefault), std::move(editor), moments);
  }
  KeyDescriptor& add(const IntKey& key, Text editor, unsigned moments) {
    return add(key.section, key.key, ValueType::Integer, std::to_string(key.programDefault), std::move(editor),
               moments);
  }
  KeyDescriptor& add(const BoolKey& key, Text editor, unsigned moments) {
    return add(key.section, key.key, ValueType::Bool, key.programDefault ? "1" : "0", std::move(editor), moments);
  }
  KeyDescriptor& add(const PasswordKey& key, unsigned moments) {
    return add(key.section, key.key, key.withMarker ? ValueType::Password : ValueType::PasswordWithoutMarker, "", "",
               moments);
  }
  // The members first .. last of a fixed-size map; editorDefault(n) gives each member's editor default.
  template <typename EditorDefault>
  void addMembers(std::string_view section, std::string_view prefix, ValueType type, int first, int last,
                  Text program, EditorDefault editorDefault, unsigned moments) {
    for (int n = first; n <= last; ++n) {
      auto& d = add(section, numberedKeyName(prefix, n), type, program, editorDefault(n), moments);
      d.listPrefix = prefix;
      d.listNumber = n;
    }
  }
  void addList(NumberedListDescriptor list) { lists_.push_back(std::move(list)); }

  std::vector<KeyDescriptor> keys_;
  std::vector<NumberedListDescriptor> lists_;
};

// Default of the editor for the 29 phone-book field names of the [Quelle] and [Ziel] maps.
const char* const kPhoneBookFields[] = {"name",     "vorname", "anrede",     "abteilung", "standort", "funktion",
                                        "vertreter", "firma",   "firma2",     "plz",       "bes_plz",  "ort",
                                        "ortsteil", "strasse", "postfach",   "land",      "buero",    "mobil",
                                        "alternativ", "privat", "telefax",    "email",     "email2",   "stichwort",
                                        "branche",  "info1",   "info2",      "info3",     "info4"};

Text phoneBookField(int n) { return n >= 1 && n <= 29 ? Text(kPhoneBookFields[n - 1]) : Text(""); }

Text notesItem(int n) {
  static const std::unordered_map<int, std::string> items{
      {1, "lastname"},        {2, "firstname"},        {4, "department"},  {5, "city"},
      {6, "jobtitle"},        {7, "assistent"},        {8, "company"},     {11, "officezip"},
      {12, "location"},       {14, "officestreetaddress"}, {16, "country"}, {17, "officephonenumber"},
      {18, "cellphonenumber"}, {20, "phonenumber"},    {21, "officefaxnumber"}, {22, "mailaddress"}};
  const auto it = items.find(n);
  return it == items.end() ? Text("") : Text(it->second);
}

void addDefaults(CatalogueBuilder& b) {
  namespace d = k::Defaults;
  const Spellings sectionSpellings{"defaults", "DEFAULTS"};
  const auto first = b.keys_.size();
  b.add(d::Loesche_nicht_vorhandene, "0", S);
  b.add(d::Bestaetige_Loeschen, "0", S);
  b.add(d::Frage_bei_Mehreren, "1", S | R);
  b.add(d::log, "1", L);
  b.add(d::Generiere_KPX, "1", J);
  b.add(d::Vorwahl, "", S | R);
  b.add(d::AKZ, "0", S | R | J);
  b.add(d::location_index, "1", J);
  b.add(d::source_sql, "0", S | R).otherSpellings = {"SOURCE_SQL"};
  b.add(d::notes, "0", S | R | O).otherSpellings = {"NOTES"};
  b.add(d::ldap, "0", S | R).otherSpellings = {"LDAP"};
  b.add(d::outlook, "0", S | R);
  b.add(d::tobit, "0", S | R);
  b.add(d::groupwise, "0", S | R);
  b.add(d::Source_SQL_CursorLib_Driver, "0", S | R).otherSpellings = {"SOURCE_SQL_CursorLib_Driver"};
  b.add(d::SOURCE_SQL_Query_cached, "0", S | R);
  b.add(d::DBUser, "", C).otherSpellings = {"DBUSER"};
  b.add(d::DBPW, C);
  b.add(d::DESTINATION_TurboDB, "0", S | R);
  b.add(d::DESTINATION_postgres, "0", S | R);
  b.add(d::DESTINATION_SQL, "0", S | R);
  b.add(d::DESTINATION_dbase, "0", S | R);
  b.add(d::DESTINATION_SQL_CursorLib_Driver, "0", S);
  b.add(d::DESTINATION_SQL_Query_cached, "0", S);
  b.add(d::DESTINATION_postgres_host, "localhost", S | R);
  b.add(d::DESTINATION_postgres_port, "5432", S | R);
  b.add(d::DESTINATION_DBUSER, "morvane", S | R | C).programDefault =
      "morvane for the PostgreSQL destination, empty for the ODBC destination login";
  b.add(d::DESTINATION_DBPW, S | R | C);
  b.add(d::Auto, kNever, S | R | T);
  for (auto i = first; i < b.keys_.size(); ++i) b.keys_[i].otherSectionSpellings = sectionSpellings;
}

void addImportColumns(CatalogueBuilder& b, std::string_view section) {
  for (const auto column : k::kImportColumnKeys) {
    b.add(k::importColumnKey(section, column), column == "NAME" ? "1" : "", I);
  }
}

void addExcelAndCsv(CatalogueBuilder& b) {
  namespace x = k::Excel;
  b.add(x::aktiv, "0", S | R | I);
  b.add(x::pfad, "", S | I);
  b.add(x::sheet, "", S | I);
  b.add(x::start_zeile, "1", I);
  b.add(x::CONTINUE, "1", I).otherSpellings = {"continue"};
  addImportColumns(b, x::kSection);
  for (const auto* key : {&x::kanonisch_buero, &x::kanonisch_mobil, &x::kanonisch_privat, &x::kanonisch_alternativ}) {
    b.add(*key, "0", I);
  }
  b.add(x::kopfnummer, "", I);
  b.add(x::AKZ, "", I);

  namespace c = k::CSV;
  b.add(c::aktiv, "0", S | R | I);
  b.add(c::pfad, "", S | I);
  b.add(c::delimiter, ";", I);
  b.add(c::textmarker, "", I);
  b.add(c::start_zeile, "1", I).otherSectionSpellings = {"csv"};
  b.add(c::count, "1", I);
  addImportColumns(b, c::kSection);
  for (const auto* key : {&c::kanonisch_buero, &c::kanonisch_mobil, &c::kanonisch_privat, &c::kanonisch_alternativ}) {
    b.add(*key, "0", I);
  }
  b.add(c::kopfnummer, "", I);
  b.add(c::AKZ, "", I);
  b.add(c::LKZ, "49", I);
  b.add(c::AREA, "", I);
}

void addQuelleNotes(CatalogueBuilder& b) {
  namespace n = k::QuelleNotes;
  b.add(n::NotesServer, "", R | O | J);
  b.add(n::NotesDatabase, "names.nsf", R | O | J).otherSpellings = {"NotesDataBase"};
  b.add(n::NotesView, "People", R | O | J);
  b.add(n::NotesPassword, R | O);
  b.add(n::photo, "", R | O);
  b.addMembers(n::kSection, "q", ValueType::String, 1, n::kMapSize, "", notesItem, S | R);
  b.addMembers(n::kSection, "convert", ValueType::Bool, 1, n::kMapSize, "0", [](int) { return kNever; }, S | R);
  b.addMembers(n::kSection, "AKZ", ValueType::Bool, 1, n::kMapSize, "0",
               [](int i) { return i >= 17 && i <= 20 ? Text("1") : kNever; }, S | R);
  b.add(n::Anzahl, "0", E).programDefault.reset();
  for (const char* prefix : {"q", "convert", "AKZ"}) {
    b.addList({std::string(n::kSection), prefix, std::string(prefix) == "q" ? ValueType::String : ValueType::Bool, 1,
               n::kMapSize, std::string(k::Quelle::kSection), "Anzahl", std::string(prefix) == "q" ? "" : "0",
               std::nullopt, S | R, {}, {}});
  }
}

void addOutlook(CatalogueBuilder& b) {
  namespace o = k::OutlookShared;
  b.add(o::save_as, "1", J);
  b.add(o::assistant, "0", J);
  b.add(o::picture, "0", J);
  b.add(o::LKZ, "49", J);
  b.add(o::extern_id, "0", J);
  b.add(o::extern_ab, "0", J);
  b.add(o::Profile, "", O);
  b.add(o::folder_count, "0", J);
  for (const auto* list : {&o::folder, &o::entryID, &o::storeID}) {
    b.addList({std::string(o::kSection), std::string(list->prefix), ValueType::String, 0, 0, std::string(o::kSection),
               "folder_count", "", "", J, {}, {}});
  }
}

void addTobit(CatalogueBuilder& b) {
  namespace t = k::Tobit;
  b.add(t::personal, "0", J);
  b.add(t::global, "1", J);
  b.add(t::empty, "0", J);
  b.add(t::LKZ, "49", J);
  b.add(t::extern_id, "0", J);
  b.add(t::extern_ab, "3", J);
  b.add(t::tobit_pictures, "1", J).otherSpellings = {"Tobit_pictures"};
  b.add(t::folder_count, "0", J).otherSectionSpellings = {"tobit"};
  b.addList({std::string(t::kSection), "folder", ValueType::String, 0, 0, std::string(t::kSection), "folder_count",
             std::string(t::folder.programDefault), "", J, {}, {"tobit"}});
  for (const auto& field : t::kFieldKeys) {
    auto& d = b.add(field, std::string(field.programDefault), J);
    if (field.key == "a_info3") {
      d.programDefault.reset();
      d.readMoments = E;
    }
  }
}

void addGroupwise(CatalogueBuilder& b) {
  namespace g = k::Groupwise;
  b.add(g::User, "", O).otherSpellings = {"user"};
  b.add(g::Passwort, O);
  b.add(g::personal, "0", E).programDefault.reset();
  b.add(g::global, "1", J);
  b.add(g::delete_, "0", J);
  b.add(g::multilogin, "0", O);
  b.add(g::LKZ, "49", J);
  b.add(g::extern_id, "0", J);
  b.add(g::extern_ab, "0", J);
  b.add(g::folder_count, "0", J);
  b.addList({std::string(g::kSection), "folder", ValueType::String, 0, 0, std::string(g::kSection), "folder_count", "",
             "", J, {}, {}});
}

void addQuelleLdap(CatalogueBuilder& b) {
  namespace l = k::QuelleLdap;
  const auto first = b.keys_.size();
  b.add(l::User, "", R | O).otherSpellings = {"user"};
  b.add(l::Passwort, R | O);
  b.add(l::Suchbasis, std::string(l::Suchbasis.programDefault), R | O);
  b.add(l::Suchstring, std::string(l::Suchstring.programDefault), R | O);
  for (const auto* key : {&l::name, &l::info1, &l::info2, &l::info3, &l::tel1, &l::tel2, &l::tel3, &l::tel4, &l::tel5,
                          &l::tel6, &l::tel7, &l::mail, &l::fax, &l::refcode, &l::image}) {
    b.add(*key, std::string(key->programDefault), R | O);
  }
  b.add(l::Bloecke_Anfangsbuchstaben, "0", R | O);
  b.add(l::LKZ, "49", R | O);
  b.add(l::extern_ab, "0", R | O);
  b.add(l::ldap_rawtel1_length, "0", S | R);
  b.add(l::ldap_rawtel1_list_count, "0", S | R);
  for (auto i = first; i < b.keys_.size(); ++i) b.keys_[i].otherSectionSpellings = {"QuelleLDAP"};
  b.addList({std::string(l::kSection), "ldap_rawtel1_list_", ValueType::String, 1, 0, std::string(l::kSection),
             "ldap_rawtel1_list_count", "", "", S | R, {}, {"QuelleLDAP"}});
}

void addQuelle(CatalogueBuilder& b) {
  namespace q = k::Quelle;
  b.add(q::sql, "{editor folder}query.sql", R | O).programDefault = "{program folder}query.sql";
  b.keys_.back().otherSpellings = {"SQL"};
  b.add(q::DataBaseName, "", S | R).otherSpellings = {"DatabaseName"};
  b.add(q::TableName, "", S | R);
  b.add(q::IndexName, "", S | R | O | I);
  for (const auto* key : {&q::Schluessel, &q::Schluessel2, &q::Schluessel3, &q::Schluessel4}) b.add(*key, "", S | R);
  b.add(q::Schluessel_convert, kNever, S | R);
  b.add(q::Quellenname_in_Schluessel, "0", S | R);
  b.addMembers(q::kSection, "q", ValueType::String, 1, q::kMapSize, "", phoneBookField, S | R);
  b.addMembers(q::kSection, "convert", ValueType::Bool, 1, q::kMapSize, "0", [](int) { return kNever; }, S | R);
  b.addMembers(q::kSection, "AKZ", ValueType::Bool, 1, q::kMapSize, "0", [](int) { return Text("0"); }, S | R);
  b.add(q::Anzahl, "{highest n of 1 .. 31 whose q key is not empty}", S | R);
  for (const char* prefix : {"q", "convert", "AKZ"}) {
    b.addList({std::string(q::kSection), prefix, std::string(prefix) == "q" ? ValueType::String : ValueType::Bool, 1,
               q::kMapSize, std::string(q::kSection), "Anzahl", std::string(prefix) == "q" ? "" : "0", std::nullopt,
               S | R, {}, {}});
  }
}

void addZiel(CatalogueBuilder& b) {
  namespace z = k::Ziel;
  const auto first = b.keys_.size();
  b.add(z::DataBaseName, "", S | R).programDefault = "morvane for a PostgreSQL destination, else empty";
  b.add(z::TableName, "", S | R | O | J).otherSpellings = {"Tablename"};
  b.keys_.back().programDefault =
      "empty; ldap in the opening and run of an LDAP source, outlook_shared in those of an Outlook source";
  b.add(z::indexName, "", S | R | O | J).otherSpellings = {"IndexName"};
  b.add(z::Schluessel, "", S | R | J);
  b.add(z::ID, kNever, S | R);
  b.add(z::Merkerfeld, "", S | R);
  b.add(z::sichtbares_schluesselfeld, kNever, S | R);
  b.add(z::Quellenfeld, "", S | R);
  b.addMembers(z::kSection, "z", ValueType::String, 1, z::kMapSize, "", phoneBookField, S | R);
  for (auto i = first; i < b.keys_.size(); ++i) b.keys_[i].otherSectionSpellings = {"ziel"};
  b.keys_[first].otherSpellings = {"DatabaseName"};
  b.addList({std::string(z::kSection), "z", ValueType::String, 1, z::kMapSize, std::string(k::Quelle::kSection),
             "Anzahl", "", std::nullopt, S | R, {}, {"ziel"}});
}

void addWendrix(CatalogueBuilder& b) {
  namespace w = k::WendrixNames;
  b.add(w::aktiv, "0", J);
  b.add(w::ininame, "", J);
  b.add(w::wxnames_name1, "", J);
  b.add(w::wxnames_name2, "", J);
  b.add(w::wxnames_line, "", J);
  b.add(w::wxnames_line_size, "0", J);
  b.add(w::wxnames_line_prefix, "", J);
  b.add(w::wxnames_line_onlynumbers, "1", J);
  b.add(w::wxnames_wxpicture, "1", J);

  namespace t = k::WendrixTemplate;
  b.add(t::aktiv, "0", S | R);
  b.add(t::dest_DatabaseName, "morvane", S | R);
  b.add(t::dest_TableName, "wendrixtemplate", R | O | J);
  b.add(t::template_Name, "wx_template1", S | R).otherSpellings = {"template_name"};
  b.add(t::line_field, "telephonenumber", S | R);
  b.add(t::line_size, "0", S | R);
  b.add(t::line_prefix, "", S | R);
  b.add(t::line_onlynumbers, "1", S | R);
  b.add(t::tab_field, "department", S | R);
  b.add(t::name_field1, "displayname", S | R);
  b.add(t::name_field2, "", S | R);
  b.add(t::buero_field, "telephonenumber", S | R);
  b.add(t::buero_size, "0", S | R);
  b.add(t::buero_onlynumbers, "1", S | R);
  b.add(t::buero_prefix, kNever, S | R);
  b.add(t::order_by, "displayname", S | R);
  b.add(t::tab_count, "0", S | R);
  b.add(t::all_rest_tab, "", S | R);
  b.addList({std::string(t::kSection), "tab", ValueType::String, 1, 0, std::string(t::kSection), "tab_count", "", "",
             J, {"Tab"}, {}});
}

void addLds(CatalogueBuilder& b) {
  namespace l = k::LDS;
  b.add(l::aktiv, "0", S | R | J);
  for (const auto* key : {&l::host, &l::user, &l::path, &l::CNprefix, &l::CNcolumn, &l::objectClass, &l::merker,
                          &l::entryCN}) {
    b.add(*key, std::string(key->programDefault), E).programDefault.reset();
  }
  b.add(l::port, "389", E).programDefault.reset();
  b.add(l::password, E).programDefault.reset();
  b.add(l::SQLQueryFile, "{editor folder}LDSldap.sql", E).programDefault.reset();
}

CatalogueBuilder buildCatalogue() {
  CatalogueBuilder b;
  b.add(k::Dummy::Dummy, "", E).programDefault.reset();
  addDefaults(b);
  addExcelAndCsv(b);
  addQuelleNotes(b);
  addOutlook(b);
  addTobit(b);
  addGroupwise(b);
  addQuelleLdap(b);
  addQuelle(b);
  addZiel(b);
  addWendrix(b);
  addLds(b);
  return b;
}

const CatalogueBuilder& catalogue() {
  static const CatalogueBuilder built = buildCatalogue();
  return built;
}

}  // namespace

const std::vector<KeyDescriptor>& jobFileKeys() { return catalogue().keys_; }

const std::vector<NumberedListDescriptor>& jobFileNumberedLists() { return catalogue().lists_; }

std::optional<KeyDescriptor> findJobFileKey(std::string_view section, std::string_view key) {
  using ini_detail::foldName;
  const std::string foldedSection = foldName(section);
  const std::string foldedKey = foldName(key);
  for (const auto& d : jobFileKeys()) {
    if (foldName(d.section) == foldedSection && foldName(d.key) == foldedKey) return d;
  }
  // Open-ended lists: prefix followed by a number.
  for (const auto& list : jobFileNumberedLists()) {
    if (list.lastNumber != 0 || foldName(list.section) != foldedSection) continue;
    const std::string prefix = foldName(list.prefix);
    if (!foldedKey.starts_with(prefix) || foldedKey.size() == prefix.size()) continue;
    const std::string_view digits = std::string_view(foldedKey).substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    KeyDescriptor member;
    member.section = list.section;
    member.key = list.prefix + std::string(digits);
    member.type = list.type;
    member.programDefault = list.programDefault;
    member.editorDefault = list.editorDefault;
    member.readMoments = list.readMoments;
    for (const auto& spelling : list.otherSpellings) member.otherSpellings.push_back(spelling + std::string(digits));
    member.otherSectionSpellings = list.otherSectionSpellings;
    member.listPrefix = list.prefix;
    member.listNumber = std::stoi(std::string(digits.substr(0, 9)));
    return member;
  }
  return std::nullopt;
}

std::vector<std::string> jobFileSections() {
  std::vector<std::string> sections;
  for (const auto& d : jobFileKeys()) {
    if (sections.empty() || sections.back() != d.section) sections.push_back(d.section);
  }
  for (const auto& list : jobFileNumberedLists()) {
    bool known = false;
    for (const auto& s : sections) known = known || s == list.section;
    if (!known) sections.push_back(list.section);
  }
  return sections;
}

std::string readMomentCodes(unsigned moments) {
  static constexpr std::pair<unsigned, char> kCodes[] = {{S, 'S'}, {R, 'R'}, {O, 'O'}, {C, 'C'},
                                                         {J, 'J'}, {I, 'I'}, {T, 'T'}, {L, 'L'}};
  std::string text;
  for (const auto& [bit, code] : kCodes) {
    if ((moments & bit) == 0) continue;
    if (!text.empty()) text += ' ';
    text += code;
  }
  return text.empty() ? "E" : text;
}

}  // namespace harvelo::jobfile
