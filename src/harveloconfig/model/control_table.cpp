/*
 * Builds the one table of every control in the job editor. Each row gives the control's designer
 * name, kind, parent, caption and layout hints, and the job-file keys it is bound to. The Add*
 * helpers fill a TableBuilder page by page and group by group, in the order the controls are
 * shown. Each Bind call looks its key up in the job-file catalogue to get three values: the load
 * default, the value shown when a file lacks the key, and the integer used on save. EditorControls
 * builds the table once, FindControl looks rows up by name, and AddDesignControls copies the rows
 * into a ControlSet in their design state.
 */
#include "harveloconfig/model/control_table.h"

#include <stdexcept>
#include <unordered_map>

#include "common/ini/ini_value_rules.h"
#include "common/ini/job_file_catalogue.h"
#include "common/ini/job_file_keys.h"

namespace harvelo::editor {
namespace {

namespace k = jobfile::keys;
using K = ControlKind;

// The editor's default of a catalogue key. A key the catalogue does not know, or does not give the editor a
// default for, is a fault of this table.
std::string EditorDefault(std::string_view section, std::string_view key) {
  // Both a key missing from the catalogue and a key without an editorDefault throw
  // std::logic_error. A bad entry in this table therefore shows up when EditorControls first
  // builds it.
  const auto descriptor = jobfile::findJobFileKey(section, key);
  if (!descriptor || !descriptor->editorDefault) {
    throw std::logic_error("the job-file catalogue has no editor default for [" + std::string(section) + "] " +
                           std::string(key));
  }
  return *descriptor->editorDefault;
}

// What a control shows for a key that a job file lacks (KeyBinding::fileDefault): `programDefault` is the
// synchronisation program's default for it; `emptyGivesDefault`: the program reads an empty value as that default.
std::string FileDefault(const jobfile::KeyDescriptor& descriptor, const std::string& editorDefault,
                        const std::optional<std::string>& programDefault, bool emptyGivesDefault) {
  // Editor-only keys, and paths in the program folder (the editor's stands for the program's).
  if (descriptor.readMoments == 0 || !programDefault || editorDefault.find(kProgramFolder) != std::string::npos) {
    return editorDefault;
  }
  // In every other case the control should show what the program would use for a missing key. The
  // editor default is kept only when it means the same as the program's default; otherwise the
  // program's default is shown.
  switch (descriptor.type) {
    case jobfile::ValueType::Integer:
    case jobfile::ValueType::Bool: {
      // Integer and bool values are compared as numbers. For example, editor "0" against program
      // "1" gives "1", and editor "3" against program "3" keeps "3". An editor default that does
      // not parse becomes the program's number through value_or, so it is kept.
      const auto number = ini_detail::parseIniInteger(*programDefault);
      // The program default of an integer or bool key has to parse as an integer; if it does not,
      // the table is faulty and building it throws.
      if (!number) throw std::logic_error("no integer default for " + descriptor.key);
      return ini_detail::parseIniInteger(editorDefault).value_or(*number) == *number ? editorDefault : *programDefault;
    }
    case jobfile::ValueType::String:
      // Equal strings keep the editor's text. An empty editor default is also kept when the
      // program reads empty as its default. For example, editor "" with emptyGivesDefault true
      // stays "", while editor "" against program "abc" with the flag false gives "abc".
      return editorDefault == *programDefault || (editorDefault.empty() && emptyGivesDefault) ? editorDefault
                                                                                               : *programDefault;
    case jobfile::ValueType::Password:
    case jobfile::ValueType::PasswordWithoutMarker:
      break;
  }
  return editorDefault;  // no password either way
}

// `programDefault` nothing: the catalogue's (members of the numbered maps).
KeyBinding Bind(Block block, std::string_view section, std::string_view key, Conversion conversion,
                SaveRule rule = SaveRule::Always, std::optional<std::string> programDefault = std::nullopt,
                bool emptyGivesDefault = false) {
  const auto descriptor = jobfile::findJobFileKey(section, key);
  KeyBinding b;
  b.block = block;
  b.section = section;
  b.key = key;
  b.conversion = conversion;
  // EditorDefault throws for a key the catalogue lacks. That is why descriptor can be dereferenced
  // on the next lines without a check of its own.
  b.loadDefault = EditorDefault(section, key);
  // The catalogue's program default is used only when the caller gave none. The typed overloads
  // below always pass their key's own default.
  if (!programDefault) programDefault = descriptor->programDefault;
  b.fileDefault = FileDefault(*descriptor, b.loadDefault, programDefault, emptyGivesDefault);
  b.saveRule = rule;
  // Int and TextSavedAsInt bindings need a number to save when the control's text is not one, and
  // it is taken from the load default. For example, a load default of "3" gives saveFallback 3; a
  // default that is not a number throws.
  if (conversion == Conversion::Int || conversion == Conversion::TextSavedAsInt) {
    const auto number = ini_detail::parseIniInteger(b.loadDefault);
    if (!number) throw std::logic_error("integer key without integer default: " + std::string(key));
    b.saveFallback = *number;
  }
  return b;
}
KeyBinding Bind(Block block, const jobfile::StringKey& key, Conversion conversion = Conversion::Text,
                SaveRule rule = SaveRule::Always) {
  // StringKey carries its own program default and its empty-means-default flag, and both are
  // passed on to FileDefault.
  return Bind(block, key.section, key.key, conversion, rule, std::string(key.programDefault), key.emptyGivesDefault);
}
KeyBinding Bind(Block block, const jobfile::IntKey& key, Conversion conversion = Conversion::Text) {
  // The IntKey default becomes decimal text so that FileDefault can parse it back for the integer
  // comparison. The save rule is fixed at Always, so keys that need another rule use the section
  // and key overload.
  return Bind(block, key.section, key.key, conversion, SaveRule::Always, std::to_string(key.programDefault));
}
KeyBinding Bind(Block block, const jobfile::BoolKey& key) {
  // A bool default becomes "1" or "0", which FileDefault compares as an integer against the editor
  // default.
  return Bind(block, key.section, key.key, Conversion::Box, SaveRule::Always, key.programDefault ? "1" : "0");
}
KeyBinding Bind(Block block, const jobfile::PasswordKey& key) {
  // withMarker picks the conversion: Password with the marker, LdsPassword without it. Either way
  // FileDefault returns the editor default for these keys.
  return Bind(block, key.section, key.key, key.withMarker ? Conversion::Password : Conversion::LdsPassword);
}
KeyBinding BindList(Block block, std::string_view section, std::string_view countKey, std::string_view prefix,
                    Conversion conversion) {
  // The count key supplies the defaults, and the real list conversion replaces Text afterwards.
  // listPrefix names the numbered member keys that hold the entries.
  KeyBinding b = Bind(block, section, countKey, Conversion::Text);
  b.conversion = conversion;
  b.listPrefix = prefix;
  return b;
}
KeyBinding BindMember(Block block, std::string_view section, std::string_view prefix, int n, Conversion conversion) {
  // numberedKeyName builds the key name from prefix and n. No programDefault is passed, so Bind
  // takes the one in the catalogue.
  return Bind(block, section, jobfile::numberedKeyName(prefix, n), conversion);
}

// 29 entries, the same count as kTobitCaptions.
const std::vector<std::string> kPhoneBookFields{
    "name",   "vorname", "anrede",     "abteilung", "standort", "funktion", "vertreter", "firma",
    "firma2", "plz",     "bes_plz",    "ort",       "ortsteil", "strasse",  "postfach",  "land",
    "buero",  "mobil",   "alternativ", "privat",    "telefax",  "email",    "email2",    "stichwort",
    "branche", "info1",  "info2",      "info3",     "info4"};

// AddImportColumns and TobitGridCaptions use these captions by index.
const std::vector<std::string> kTobitCaptions{
    "Name",   "Firstname", "Salutation", "Department", "Location", "Function", "Deputy", "Company",
    "Company2", "Postcode", "Vis. Postcode", "Town", "County", "Street", "P.O. Box", "Country",
    "Office", "Mobile",    "Alternative", "Private",   "Telefax",  "Email",    "Email2", "Keyword",
    "Market Segment", "Info1", "Info2", "Info3", "Info4"};

// The two captions of the AKZ<n> boxes ("add ext. dial code" on the source map, "add ext. line code" on the
// Notes map) mean the same.
constexpr const char* kAkzHint = "Puts the outside line code (General settings) in front of this field's number";

// Value 1 of the two cursor-library keys makes the ODBC connection use the driver's cursors.
constexpr const char* kDriverCursorsCaption = "Use the driver's own cursors (not the ODBC cursor library)";

// Collects ControlSpec rows in the order they are created. Each helper returns a reference to the
// new row so callers can set layout fields inline. Every such reference is used before the next
// row is added, because a later push_back may reallocate rows and leave it dangling.
class TableBuilder {
 public:
  ControlSpec& add(std::string name, ControlKind kind, std::string parent, std::string caption) {
    ControlSpec spec;
    spec.name = std::move(name);
    spec.kind = kind;
    spec.parent = std::move(parent);
    spec.caption = std::move(caption);
    rows.push_back(std::move(spec));
    // Callers may change the row through this reference only until the next add.
    return rows.back();
  }
  // Controls marked neverShown are hidden at design.
  void finish() {
    // finish runs after every row exists, so neverShown overrides any designVisible set while
    // building. For example, Edit236 is hidden at design even though edit() left it visible.
    for (auto& row : rows) {
      if (row.neverShown) row.designVisible = false;
    }
  }
  // Every page has PageControl1 as its parent.
  ControlSpec& page(std::string name, std::string caption) {
    return add(std::move(name), K::Page, "PageControl1", std::move(caption));
  }
  // Groups are visible at design unless shown is false; most source and destination groups pass
  // false and start hidden.
  ControlSpec& group(std::string name, std::string parent, std::string caption, bool shown = true) {
    auto& g = add(std::move(name), K::Group, std::move(parent), std::move(caption));
    g.designVisible = shown;
    return g;
  }
  // Without a binding the edit is tied to no job-file key; Edit181 is added this way.
  ControlSpec& edit(std::string name, std::string parent, std::string label, std::optional<KeyBinding> binding = {}) {
    auto& e = add(std::move(name), K::Edit, std::move(parent), std::move(label));
    if (binding) e.bindings.push_back(std::move(*binding));
    return e;
  }
  // An edit with its password flag set; the binding is required here, unlike for edit().
  ControlSpec& password(std::string name, std::string parent, std::string label, KeyBinding binding) {
    auto& e = edit(std::move(name), std::move(parent), std::move(label), std::move(binding));
    e.password = true;
    return e;
  }
  ControlSpec& box(std::string name, std::string parent, std::string caption, std::optional<KeyBinding> binding = {}) {
    auto& b = add(std::move(name), K::CheckBox, std::move(parent), std::move(caption));
    if (binding) b.bindings.push_back(std::move(*binding));
    return b;
  }
  ControlSpec& button(std::string name, std::string parent, std::string caption) {
    return add(std::move(name), K::Button, std::move(parent), std::move(caption));
  }
  // A "Set defaults" button, on a line of its own at the end of its group.
  ControlSpec& defaultsButton(std::string name, std::string parent,
                              std::string caption = "Set defaults for selected source") {
    auto& b = button(std::move(name), std::move(parent), std::move(caption));
    b.fullLine = true;
    return b;
  }

  std::vector<ControlSpec> rows;
};

// Edit1 starts disabled. PageControl1 has no parent and is the parent named by every page() row.
void AddTopPanel(TableBuilder& t) {
  t.add("Panel1", K::Panel, "", "");
  t.edit("Edit1", "Panel1", "harvelo.ini").designEnabled = false;
  t.button("Button1", "Panel1", "open");
  t.button("Button6", "Panel1", "new");
  t.button("Button2", "Panel1", "save");
  t.button("Button5", "Panel1", "save as");
  t.button("Button3", "Panel1", "Close");
  t.add("PageControl1", K::PageControl, "", "");
}

void AddGeneralPage(TableBuilder& t) {
  namespace d = k::Defaults;
  constexpr Block B = Block::DefaultsGeneral;
  // Memo1 is read-only and has no binding, so loading and saving leave it alone.
  t.page("TabSheet1", "General settings");
  auto& help = t.add("Memo1", K::Memo, "TabSheet1", "");
  help.readOnly = true;
  help.fullLine = true;
  t.group("GroupBox1", "TabSheet1", "General").cellsPerLine = 1;
  t.box("CheckBox1", "GroupBox1", "Delete records that no longer exist in the source", Bind(B, d::Loesche_nicht_vorhandene));
  t.box("CheckBox2", "GroupBox1", "Confirm every delete (TurboDB and dBase destinations)", Bind(B, d::Bestaetige_Loeschen));
  t.box("CheckBox3", "GroupBox1", "Ask when a key matches more than one destination record", Bind(B, d::Frage_bei_Mehreren));
  t.box("CheckBox5", "GroupBox1", "Write log files", Bind(B, d::log));
  t.box("CheckBox4", "GroupBox1", "Generate KPX numbers (caller identification)", Bind(B, d::Generiere_KPX));
  // Edit2 starts a layout of one cell per line within the group.
  t.edit("Edit2", "GroupBox1", "Own area code (cut off numbers; empty: none)", Bind(B, d::Vorwahl)).cellsPerLine = 1;
  t.edit("Edit3", "GroupBox1", "Outside line code", Bind(B, d::AKZ)).number = NumberKind::OutsideLineCode;
  // TextSavedAsInt makes Bind require an integer editor default for location_index and keep it as
  // saveFallback.
  t.edit("Edit235", "GroupBox1", "Telephony location index for the run (0: keep the current location)",
         Bind(B, d::location_index, Conversion::TextSavedAsInt))
      .number = NumberKind::Integer;
}

// The 30 column boxes of the Excel or CSV import, first designer number `first`.
void AddImportColumns(TableBuilder& t, const std::string& parent, std::string_view section, int first, Block block) {
  // Edit names count on from `first`. With 30 keys, the Excel columns are Edit45..Edit74 and the
  // CSV columns Edit77..Edit106, which is why the next Excel and CSV edits are Edit75 and Edit107.
  for (std::size_t i = 0; i < k::kImportColumnKeys.size(); ++i) {
    // There is one caption fewer than import columns, so the 30th column is captioned "ID column".
    const std::string caption = i < kTobitCaptions.size() ? kTobitCaptions[i] : "ID";
    auto& e = t.edit("Edit" + std::to_string(first + static_cast<int>(i)), parent, caption + " column",
                     Bind(block, section, k::kImportColumnKeys[i], Conversion::Text));
    e.number = NumberKind::Integer;  // below 1: not imported
    // The first column starts a layout of five edits per line.
    if (i == 0) e.cellsPerLine = 5;
  }
}

void AddSourceSelection(TableBuilder& t) {
  namespace d = k::Defaults;
  constexpr Block B = Block::SourceFlags;
  t.page("TabSheet2", "Source");
  t.group("GroupBox2", "TabSheet2", "Select Source").cellsPerLine = 1;
  t.box("CheckBox11", "GroupBox2", "Source is ODBC", Bind(B, d::source_sql));
  t.box("CheckBox12", "GroupBox2", "Source is Notes (Notes client required)", Bind(B, d::notes));
  t.box("CheckBox13", "GroupBox2", "Source is LDAP", Bind(B, d::ldap));
  t.box("CheckBox69", "GroupBox2", "Source is Outlook (Outlook Client required)", Bind(B, d::outlook));
  t.box("CheckBox82", "GroupBox2", "Source is Tobit (Tobit David Client required)", Bind(B, d::tobit));
  t.box("CheckBox83", "GroupBox2", "Source is Groupwise (Groupwise Client required)", Bind(B, d::groupwise));
  // CheckBox14 has no binding, so no key is loaded or saved for it.
  t.box("CheckBox14", "GroupBox2", "Source is dBase (must be used also for CSV and Excel source as temporary table)");
  // The Excel and CSV boxes bind blocks and keys of their own sections, not of the Defaults keys
  // like the boxes above.
  t.box("CheckBox16", "GroupBox2", "Source is Excel XLS/XLSX (Excel required)", Bind(Block::ExcelActive, k::Excel::aktiv));
  t.box("CheckBox17", "GroupBox2", "Source is CSV File", Bind(Block::CsvActive, k::CSV::aktiv));
}

void AddOdbcAndImportGroups(TableBuilder& t) {
  namespace d = k::Defaults;
  // The ODBC group starts hidden and lays its controls out two per line.
  t.group("GroupBox4", "TabSheet2", "ODBC Properties", false).cellsPerLine = 2;
  t.box("CheckBox21", "GroupBox4", kDriverCursorsCaption, Bind(Block::SourceOdbc, d::Source_SQL_CursorLib_Driver));
  t.box("CheckBox22", "GroupBox4", "Query cached", Bind(Block::SourceOdbc, d::SOURCE_SQL_Query_cached));
  t.edit("Edit4", "GroupBox4", "User", Bind(Block::SourceOdbc, d::DBUser));
  t.password("Edit5", "GroupBox4", "Password", Bind(Block::SourceOdbc, d::DBPW));

  namespace x = k::Excel;
  constexpr Block X = Block::ExcelSettings;
  t.group("GroupBox6", "TabSheet2", "Excel (will be moved to source table)", false).cellsPerLine = 2;
  t.edit("Edit10", "GroupBox6", "Path of the workbook (.xls, .xlsx)", Bind(X, x::pfad)).fullLine = true;
  t.edit("Edit11", "GroupBox6", "Worksheet", Bind(X, x::sheet));
  // Positive marks a number rule for the row; the key binding itself stays Text.
  t.edit("Edit15", "GroupBox6", "First row", Bind(X, x::start_zeile)).number = NumberKind::Positive;
  t.edit("Edit16", "GroupBox6", "Continue while this column is not empty", Bind(X, x::CONTINUE))
      .number = NumberKind::Positive;
  AddImportColumns(t, "GroupBox6", x::kSection, 45, X);
  t.box("CheckBox24", "GroupBox6", "Office number to canonical", Bind(X, x::kanonisch_buero)).cellsPerLine = 4;
  t.box("CheckBox25", "GroupBox6", "Mobile number to canonical", Bind(X, x::kanonisch_mobil));
  t.box("CheckBox26", "GroupBox6", "Private number to canonical", Bind(X, x::kanonisch_privat));
  t.box("CheckBox27", "GroupBox6", "Alternative number to canonical", Bind(X, x::kanonisch_alternativ));
  t.edit("Edit75", "GroupBox6", "PBX number prefix", Bind(X, x::kopfnummer)).cellsPerLine = 2;
  t.edit("Edit76", "GroupBox6", "Outside line code", Bind(X, x::AKZ)).number = NumberKind::OutsideLineCode;

  namespace c = k::CSV;
  constexpr Block C = Block::CsvSettings;
  t.group("GroupBox7", "TabSheet2", "CSV (will be moved to source table)", false).cellsPerLine = 2;
  t.edit("Edit12", "GroupBox7", "Path of the CSV file", Bind(C, c::pfad)).fullLine = true;
  // maxLength 1 limits the delimiter and the text marker to a single character each.
  t.edit("Edit13", "GroupBox7", "Delimiter (one character)", Bind(C, c::delimiter)).maxLength = 1;
  t.edit("Edit14", "GroupBox7", "Text marker (one character)", Bind(C, c::textmarker)).maxLength = 1;
  t.edit("Edit109", "GroupBox7", "First row", Bind(C, c::start_zeile)).number = NumberKind::Positive;
  t.edit("Edit110", "GroupBox7", "Number of columns", Bind(C, c::count)).number = NumberKind::Positive;
  AddImportColumns(t, "GroupBox7", c::kSection, 77, C);
  // GroupBox22 is nested inside GroupBox7 and fills a line of its own, with four boxes per line.
  auto& canonical = t.group("GroupBox22", "GroupBox7", "Convert to canonical");
  canonical.fullLine = true;
  canonical.cellsPerLine = 4;
  t.box("CheckBox28", "GroupBox22", "Office number", Bind(C, c::kanonisch_buero));
  t.box("CheckBox29", "GroupBox22", "Mobile number", Bind(C, c::kanonisch_mobil));
  t.box("CheckBox30", "GroupBox22", "Private number", Bind(C, c::kanonisch_privat));
  t.box("CheckBox31", "GroupBox22", "Alternative number", Bind(C, c::kanonisch_alternativ));
  t.edit("Edit107", "GroupBox22", "PBX number prefix", Bind(C, c::kopfnummer)).cellsPerLine = 2;
  t.edit("Edit108", "GroupBox22", "Outside line code", Bind(C, c::AKZ)).number = NumberKind::OutsideLineCode;
  t.edit("Edit258", "GroupBox22", "Country code", Bind(C, c::LKZ));
  t.edit("Edit259", "GroupBox22", "Area code", Bind(C, c::AREA));
}

void AddNotesAndLdapGroups(TableBuilder& t) {
  namespace n = k::QuelleNotes;
  t.group("Groupbox8", "TabSheet2", "Notes (will be copied directly to destination table)", false).cellsPerLine = 2;
  t.edit("Edit17", "Groupbox8", "Notes server (empty: local)", Bind(Block::NotesLogin, n::NotesServer));
  t.edit("Edit18", "Groupbox8", "Database", Bind(Block::NotesLogin, n::NotesDatabase));
  t.edit("Edit19", "Groupbox8", "View", Bind(Block::NotesLogin, n::NotesView));
  t.password("Edit215", "Groupbox8", "Password", Bind(Block::NotesLogin, n::NotesPassword));

  namespace l = k::QuelleLdap;
  constexpr Block L = Block::LdapLogin;
  t.group("GroupBox9", "TabSheet2", "LDAP (will be copied directly to destination table)", false).cellsPerLine = 2;
  // The LDAP user alone gets the UnlessLdapUserPlaceholder save rule; every other binding in this
  // group saves Always.
  t.edit("Edit20", "GroupBox9", "User", Bind(L, l::User, Conversion::Text, SaveRule::UnlessLdapUserPlaceholder));
  t.password("Edit21", "GroupBox9", "Password", Bind(L, l::Passwort));
  t.edit("Edit22", "GroupBox9", "Search base", Bind(L, l::Suchbasis)).fullLine = true;
  t.edit("Edit23", "GroupBox9", "Search string", Bind(L, l::Suchstring)).fullLine = true;
  // Conversion::Int makes Bind set an integer saveFallback from the editor default of extern_ab.
  t.edit("Edit24", "GroupBox9", "Minimum length of external numbers", Bind(L, l::extern_ab, Conversion::Int))
      .number = NumberKind::NotNegative;
  // The country code uses Block::LdapCountry, not L, although it sits in the same group.
  t.edit("Edit229", "GroupBox9", "Country code", Bind(Block::LdapCountry, l::LKZ));
  t.box("CheckBox18", "GroupBox9", "Loop in blocks for every character (a-b-c...z)", Bind(L, l::Bloecke_Anfangsbuchstaben));
  t.edit("Edit183", "GroupBox9", "Minimum length of rawtel1", Bind(Block::LdapPrefixLength, l::ldap_rawtel1_length))
      .number = NumberKind::NotNegative;
  auto& prefixes = t.add("Memo3", K::Memo, "GroupBox9", "Prefixes of rawtel1 (one per line)");
  prefixes.fullLine = true;
  // Memo3 keeps one prefix per line, bound to the count key plus its numbered members.
  prefixes.bindings.push_back(BindList(Block::LdapPrefixes, l::kSection, l::ldap_rawtel1_list_count.key,
                                       l::ldap_rawtel1_list_.prefix, Conversion::MemoList));
  t.defaultsButton("Button12", "GroupBox9");
}

void AddGroupwareGroups(TableBuilder& t) {
  namespace o = k::OutlookShared;
  constexpr Block O = Block::OutlookOptions;
  t.group("GroupBox15", "TabSheet2", "Outlook (will be copied directly to destination table)", false).cellsPerLine = 2;
  auto& folders = t.add("ListBox6", K::ListBox, "GroupBox15", "Contact folders");
  folders.fullLine = true;
  // The Outlook folder list uses OutlookFolderList, while the Tobit and Groupwise lists use
  // FolderList.
  folders.bindings.push_back(BindList(Block::OutlookFolders, o::kSection, o::folder_count.key, o::folder.prefix,
                                      Conversion::OutlookFolderList));
  for (const char* ids : {"ListBox7", "ListBox8"}) {
    auto& list = t.add(ids, K::ListBox, "GroupBox15", "");
    // Both hidden list boxes are neverShown, so finish() hides them as well.
    list.designVisible = false;
    list.neverShown = true;
  }
  t.button("Button11", "GroupBox15", "Add Contact Folder");
  t.button("Button20", "GroupBox15", "Remove Contact Folder");
  t.box("CheckBox73", "GroupBox15", "Save records with fileas as name", Bind(O, o::save_as)).cellsPerLine = 3;
  t.box("CheckBox74", "GroupBox15", "Import the assistant's phone number", Bind(O, o::assistant));
  t.box("CheckBox75", "GroupBox15", "Import contact pictures", Bind(O, o::picture));
  t.edit("Edit230", "GroupBox15", "Country code", Bind(O, o::LKZ)).cellsPerLine = 2;
  t.edit("Edit231", "GroupBox15", "External prefix", Bind(O, o::extern_id));
  t.edit("Edit232", "GroupBox15", "Minimum length of external numbers", Bind(O, o::extern_ab, Conversion::Int))
      .number = NumberKind::NotNegative;
  t.edit("Edit246", "GroupBox15", "Outlook Profile (leave empty for default profile)", Bind(O, o::Profile));
  t.defaultsButton("Button13", "GroupBox15");

  namespace b = k::Tobit;
  constexpr Block T = Block::TobitOptions;
  t.group("GroupBox18", "TabSheet2", "Tobit (will be copied directly to destination table)", false).cellsPerLine = 2;
  t.box("CheckBox160", "GroupBox18", "Personal address book", Bind(T, b::personal));
  t.box("CheckBox161", "GroupBox18", "Global address book", Bind(T, b::global));
  auto& archives = t.add("ListBox3", K::ListBox, "GroupBox18", "Other archives (IDs)");
  archives.fullLine = true;
  archives.bindings.push_back(
      BindList(Block::TobitArchives, b::kSection, b::folder_count.key, b::folder.prefix, Conversion::FolderList));
  t.button("Button10", "GroupBox18", "Add other archives");
  t.button("Button16", "GroupBox18", "Remove archive");
  t.box("CheckBox544", "GroupBox18", "empty destination before import", Bind(T, b::empty));
  // neverShown keeps Edit236 hidden at design, after finish().
  t.edit("Edit236", "GroupBox18", "Country code", Bind(T, b::LKZ)).neverShown = true;
  t.edit("Edit237", "GroupBox18", "External prefix", Bind(T, b::extern_id));
  // The next line overwrites the saveFallback that Bind took from the load default. This is the
  // only row where the load and save fallbacks differ.
  auto& externAb = t.edit("Edit238", "GroupBox18", "Minimum length of external numbers", Bind(T, b::extern_ab, Conversion::Int));
  externAb.bindings.front().saveFallback = 0;  // loads 3 when missing, saves 0 for a text that is not a number
  externAb.number = NumberKind::NotNegative;
  t.defaultsButton("Button17", "GroupBox18");

  namespace g = k::Groupwise;
  constexpr Block G = Block::GroupwiseOptions;
  t.group("GroupBox19", "TabSheet2", "Groupwise (will be copied directly to destination table)", false).cellsPerLine = 2;
  // CheckBox173 and Edit239 are neverShown, so they start hidden after finish().
  t.box("CheckBox173", "GroupBox19", "Personal address book", Bind(G, g::personal)).neverShown = true;
  t.box("CheckBox174", "GroupBox19", "Global address book", Bind(G, g::global));
  auto& books = t.add("ListBox9", K::ListBox, "GroupBox19", "Other address books");
  books.fullLine = true;
  books.bindings.push_back(
      BindList(Block::GroupwiseBooks, g::kSection, g::folder_count.key, g::folder.prefix, Conversion::FolderList));
  t.button("Button18", "GroupBox19", "Add other contact folders");
  t.button("Button19", "GroupBox19", "Remove contact folder");
  t.box("CheckBox180", "GroupBox19", "Delete destination records no longer in the address books (backwards check)",
        Bind(G, g::delete_)).fullLine = true;
  t.edit("Edit242", "GroupBox19", "User", Bind(Block::GroupwiseLogin, g::User));
  t.password("Edit243", "GroupBox19", "Password", Bind(Block::GroupwiseLogin, g::Passwort));
  t.box("CheckBox78", "GroupBox19", "Use silent multilogin (user and password required)", Bind(G, g::multilogin));
  t.edit("Edit239", "GroupBox19", "Country code", Bind(G, g::LKZ)).neverShown = true;
  t.edit("Edit240", "GroupBox19", "External prefix", Bind(G, g::extern_id));
  t.edit("Edit241", "GroupBox19", "Minimum length of external numbers", Bind(G, g::extern_ab, Conversion::Int))
      .number = NumberKind::NotNegative;
  t.defaultsButton("Button21", "GroupBox19");
}

void AddDestinationPage(TableBuilder& t) {
  namespace d = k::Defaults;
  constexpr Block B = Block::DestinationKinds;
  t.page("TabSheet3", "Destination");
  t.group("GroupBox3", "TabSheet3", "Destination").cellsPerLine = 1;
  t.box("CheckBox6", "GroupBox3", "Destination is TurboDB .dat (local or shared Ovanti phonebook)", Bind(B, d::DESTINATION_TurboDB));
  t.box("CheckBox7", "GroupBox3", "Destination is postgreSQL table (Ovanti server phonebook)", Bind(B, d::DESTINATION_postgres));
  t.box("CheckBox8", "GroupBox3", "Destination is ODBC table", Bind(B, d::DESTINATION_SQL));
  t.box("CheckBox15", "GroupBox3", "Destination is dBase table (old Ovanti V3 phonebook)", Bind(B, d::DESTINATION_dbase));
  // CheckBox19 and CheckBox68 have no binding and start disabled.
  t.box("CheckBox19", "GroupBox3", "Destination is a Ovanti Morvane table or .dat with Ovanti ldap structure").designEnabled = false;
  t.box("CheckBox68", "GroupBox3", "Destination is a Ovanti Morvane table with Ovanti Outlook structure").designEnabled = false;

  constexpr Block L = Block::DestinationLogin;
  constexpr Block U = Block::DestinationUser;
  t.group("GroupBox5", "TabSheet3", "ODBC", false).cellsPerLine = 2;
  t.box("CheckBox9", "GroupBox5", kDriverCursorsCaption, Bind(L, d::DESTINATION_SQL_CursorLib_Driver));
  t.box("CheckBox10", "GroupBox5", "Query cached", Bind(L, d::DESTINATION_SQL_Query_cached));
  t.edit("Edit6", "GroupBox5", "User", Bind(U, d::DESTINATION_DBUSER_odbc));
  t.password("Edit7", "GroupBox5", "Password", Bind(U, d::DESTINATION_DBPW));
  t.group("GroupBox17", "TabSheet3", "postgreSQL", false).cellsPerLine = 2;
  t.edit("Edit233", "GroupBox17", "User", Bind(U, d::DESTINATION_DBUSER));
  t.password("Edit234", "GroupBox17", "Password", Bind(U, d::DESTINATION_DBPW));
  t.edit("Edit8", "GroupBox17", "Host", Bind(L, d::DESTINATION_postgres_host));
  // Section and key are passed instead of the IntKey object, so Bind takes the program default
  // from the catalogue. This also lets the row use the DefaultWhenEmpty rule, which the IntKey
  // overload cannot pass.
  t.edit("Edit9", "GroupBox17", "Port",
         Bind(L, d::DESTINATION_postgres_port.section, d::DESTINATION_postgres_port.key, Conversion::Text,
              SaveRule::DefaultWhenEmpty))
      .number = NumberKind::Port;
}

void AddSourceTableGroup(TableBuilder& t) {
  namespace q = k::Quelle;
  constexpr Block B = Block::QuelleTable;
  // The four source-table edits below share the EmptyForDirectorySource save rule; the key fields
  // do not.
  constexpr SaveRule Empty = SaveRule::EmptyForDirectorySource;
  t.page("TabSheet4", "Field Mapping and more properties");
  t.group("GroupBox11", "TabSheet4", "Source table", false).cellsPerLine = 2;
  // Edit137 starts hidden and takes a full line.
  auto& sql = t.edit("Edit137", "GroupBox11", "Path of the SQL file (query)", Bind(B, q::sql, Conversion::Text, Empty));
  sql.designVisible = false;
  sql.fullLine = true;
  t.edit("Edit138", "GroupBox11", "Database name (dBase folder or ODBC DSN)", Bind(B, q::DataBaseName, Conversion::Text, Empty));
  t.edit("Edit139", "GroupBox11", "Table name", Bind(B, q::TableName, Conversion::Text, Empty));
  t.edit("Edit140", "GroupBox11", "Index name", Bind(B, q::IndexName, Conversion::Text, Empty));
  t.edit("Edit141", "GroupBox11", "Key field", Bind(Block::QuelleKeys, q::Schluessel));
  t.edit("Edit142", "GroupBox11", "Key field 2", Bind(Block::QuelleKeys, q::Schluessel2));
  t.edit("Edit143", "GroupBox11", "Key field 3", Bind(Block::QuelleKeys, q::Schluessel3));
  t.edit("Edit144", "GroupBox11", "Key field 4", Bind(Block::QuelleKeys, q::Schluessel4));
  t.box("CheckBox36", "GroupBox11", "Sourcename as prefix in Key", Bind(Block::QuelleKeys, q::Quellenname_in_Schluessel));
  // Each n adds a field edit and its AKZ box. For example, n = 1 gives Edit145 and CheckBox41, and
  // n = 17 gives Edit161 and CheckBox37.
  for (int n = 1; n <= q::kMapSize; ++n) {
    auto& field = t.edit(SourceFieldEdit(n), "GroupBox11", jobfile::numberedKeyName("q", n),
                         BindMember(Block::QuelleFields, q::kSection, q::q.prefix, n, Conversion::Text));
    // The first field starts a layout of four cells per line.
    if (n == 1) field.cellsPerLine = 4;
    t.box(SourceAkzBox(n), "GroupBox11", "add ext. dial code",
          BindMember(Block::QuelleAkz, q::kSection, q::AKZ.prefix, n, Conversion::Box))
        .hint = kAkzHint;
  }
  t.defaultsButton("Button7", "GroupBox11");
}

void AddDestinationTableGroup(TableBuilder& t) {
  namespace z = k::Ziel;
  constexpr Block B = Block::Ziel;
  t.group("GroupBox12", "TabSheet4", "Destination table").cellsPerLine = 2;
  // The destination rows bind StringKeys of Block::Ziel; Edit181 further down has none.
  t.edit("Edit176", "GroupBox12", "Database name", Bind(B, z::DataBaseName));
  t.edit("Edit177", "GroupBox12", "Table name", Bind(B, z::TableName));
  t.edit("Edit178", "GroupBox12", "Index name", Bind(B, z::indexName)).designVisible = false;
  t.edit("Edit179", "GroupBox12", "Key field", Bind(B, z::Schluessel)).designVisible = false;
  t.edit("Edit180", "GroupBox12", "Reminder field (marker)", Bind(B, z::Merkerfeld)).designVisible = false;
  t.edit("Edit182", "GroupBox12", "Source name field", Bind(B, z::Quellenfeld)).designVisible = false;
  t.edit("Edit181", "GroupBox12", "Country code as prefix for non canonical (e.g. 49)");
  // Panel3 starts hidden and is the parent of the z field edits, which keep their own visible
  // flags.
  auto& panel = t.add("Panel3", K::Panel, "GroupBox12", "");
  panel.designVisible = false;
  panel.fullLine = true;
  // n = 1 gives Edit184, through DestinationFieldEdit.
  for (int n = 1; n <= z::kMapSize; ++n) {
    auto& field = t.edit(DestinationFieldEdit(n), "Panel3", jobfile::numberedKeyName("z", n),
                         BindMember(B, z::kSection, z::z.prefix, n, Conversion::Text));
    if (n == 1) field.cellsPerLine = 4;
  }
  t.defaultsButton("Button4", "GroupBox12");
}

void AddMappingGroups(TableBuilder& t) {
  namespace l = k::QuelleLdap;
  constexpr Block L = Block::LdapAttributes;
  t.group("GroupBox13", "TabSheet4", "Fieldmapping for LDAP source", false).cellsPerLine = 4;
  const std::pair<const jobfile::StringKey*, const char*> ldapColumns[] = {
      {&l::name, "name"}, {&l::info1, "info1"}, {&l::info2, "info2"}, {&l::info3, "info3"}, {&l::tel1, "tel1"},
      {&l::tel2, "tel2"}, {&l::tel3, "tel3"},   {&l::tel4, "tel4"},   {&l::tel5, "tel5"},   {&l::tel6, "tel6"},
      {&l::tel7, "tel7"}, {&l::mail, "mail"},   {&l::fax, "fax"},     {&l::refcode, "refcode"}};
  // The 14 LDAP columns become Edit25..Edit38 in the order of ldapColumns.
  int number = 25;
  for (const auto& [key, column] : ldapColumns) {
    t.edit("Edit" + std::to_string(number++), "GroupBox13", column, Bind(L, *key));
  }
  t.edit("Edit244", "GroupBox13", "image", Bind(L, l::image));
  t.defaultsButton("Button9", "GroupBox13");

  namespace n = k::QuelleNotes;
  t.group("GroupBox14", "TabSheet4", "Fieldmapping for Notes", false).cellsPerLine = 4;
  // Notes field i is Edit(110 + i), so i = 1 gives Edit111.
  for (int i = 1; i <= n::kMapSize; ++i) {
    t.edit(NotesFieldEdit(i), "GroupBox14", jobfile::numberedKeyName("q", i),
           BindMember(Block::NotesFields, n::kSection, n::q.prefix, i, Conversion::Text));
    if (i >= 17 && i <= 20) {
      // Fields 17..20 each get a box numbered 32 + i - 17; for example, i = 17 gives CheckBox32
      // and i = 20 gives CheckBox35.
      t.box("CheckBox" + std::to_string(32 + i - 17), "GroupBox14", "add ext. line code",
            BindMember(Block::NotesAkz, n::kSection, n::AKZ.prefix, i, Conversion::Box));
      // The box just added is the last row, so rows.back() is that box.
      auto& akz = t.rows.back();
      akz.besidePrevious = true;  // the map keeps four fields a line
      akz.hint = kAkzHint;
    }
  }
  t.edit("Edit245", "GroupBox14", "Photo attachment", Bind(Block::NotesPhoto, n::photo)).cellsPerLine = 2;
  t.defaultsButton("Button8", "GroupBox14");

  namespace b = k::Tobit;
  t.group("GroupBox20", "TabSheet4", "Fieldmapping for Tobit", false).cellsPerLine = 2;
  auto& grid = t.add("StringGrid3", K::Grid, "GroupBox20", "");
  grid.fullLine = true;
  for (std::size_t i = 0; i < b::kFieldKeys.size(); ++i) {
    // Key i goes to row i + 1, which leaves row 0 free. AddDesignControls creates the grid with 30
    // rows, so the bound rows must fit into rows 1..29.
    KeyBinding cell = Bind(Block::TobitFields, b::kFieldKeys[i], Conversion::GridCell);
    cell.gridRow = static_cast<int>(i) + 1;
    grid.bindings.push_back(std::move(cell));
  }
  t.add("Label96", K::Label, "GroupBox20", "Mapping Info3 to _id is mandatory").fullLine = true;
  t.box("CheckBox76", "GroupBox20", "Import pictures", Bind(Block::TobitPictures, b::tobit_pictures));
  t.defaultsButton("Button22", "GroupBox20");
}

void AddWendrixPage(TableBuilder& t) {
  namespace w = k::WendrixNames;
  constexpr Block N = Block::WendrixNames;
  t.page("TabSheet5", "Wendrix Template Names/Pictures");
  t.group("GroupBox10", "TabSheet5",
          "This job generates a Wendrix Names table addtional to phonebooks (for caller identification inside Wendrix)")
      .cellsPerLine = 2;
  // fullLine puts the on/off box on a line of its own above the two-per-line fields.
  t.box("CheckBox20", "GroupBox10", "Generate the Wendrix Names table", Bind(N, w::aktiv)).fullLine = true;
  t.edit("Edit39", "GroupBox10", "Row name (wxnames)", Bind(N, w::ininame));
  t.edit("Edit40", "GroupBox10", "Name field 1", Bind(N, w::wxnames_name1));
  t.edit("Edit41", "GroupBox10", "Name field 2", Bind(N, w::wxnames_name2));
  t.edit("Edit42", "GroupBox10", "Phone field", Bind(N, w::wxnames_line));
  t.edit("Edit43", "GroupBox10", "Size of the phone field", Bind(N, w::wxnames_line_size, Conversion::Int))
      .number = NumberKind::NotNegative;
  // The phone prefix alone uses TrimmedText; the other Wendrix names edits are bound as Text.
  t.edit("Edit44", "GroupBox10", "Prefix of the phone field", Bind(N, w::wxnames_line_prefix, Conversion::TrimmedText));
  t.box("CheckBox23", "GroupBox10", "Use only digits for the office phone field", Bind(N, w::wxnames_line_onlynumbers));
  t.box("CheckBox77", "GroupBox10", "Generate the picture table (wxpictures)", Bind(N, w::wxnames_wxpicture));
  t.defaultsButton("Button14", "GroupBox10");
  t.button("Button15", "GroupBox10", "Outlook fields help");
  auto& help = t.add("Memo4", K::Memo, "GroupBox10", "");
  // Memo4 starts hidden and is read-only, with no binding.
  help.designVisible = false;
  help.readOnly = true;
  help.fullLine = true;

  namespace p = k::WendrixTemplate;
  constexpr Block T = Block::WendrixTemplate;
  t.group("GroupBox16", "TabSheet5",
          "This job generates a Wendrix Template instead of a LDAP phonebook (Auto Config for Wendrix Clients - to "
          "assign with OvantiAdmin)")
      .cellsPerLine = 2;
  t.box("CheckBox70", "GroupBox16", "Destination is Wendrix Template (only if Source is LDAP)", Bind(T, p::aktiv)).fullLine = true;
  t.edit("Edit216", "GroupBox16", "Database name", Bind(T, p::dest_DatabaseName));
  t.edit("Edit217", "GroupBox16", "Table name", Bind(T, p::dest_TableName));
  t.edit("Edit218", "GroupBox16", "Template name", Bind(T, p::template_Name));
  t.edit("Edit219", "GroupBox16", "Line field", Bind(T, p::line_field));
  t.edit("Edit220", "GroupBox16", "Size of the line field", Bind(T, p::line_size, Conversion::Int))
      .number = NumberKind::NotNegative;
  t.edit("Edit221", "GroupBox16", "Prefix of the line field", Bind(T, p::line_prefix));
  t.box("CheckBox72", "GroupBox16", "Use only digits for the line field", Bind(T, p::line_onlynumbers));
  t.edit("Edit222", "GroupBox16", "Tab field", Bind(T, p::tab_field));
  t.edit("Edit223", "GroupBox16", "Name field 1", Bind(T, p::name_field1));
  t.edit("Edit224", "GroupBox16", "Name field 2", Bind(T, p::name_field2));
  t.edit("Edit225", "GroupBox16", "Office number field", Bind(T, p::buero_field));
  t.edit("Edit226", "GroupBox16", "Size of the office number field", Bind(T, p::buero_size, Conversion::Int))
      .number = NumberKind::NotNegative;
  t.box("CheckBox71", "GroupBox16", "Use only digits for the office number field", Bind(T, p::buero_onlynumbers));
  t.edit("Edit227", "GroupBox16", "Sort field", Bind(T, p::order_by));
  auto& tabs = t.add("Memo2", K::Memo, "GroupBox16", "Tabs (max. 40)");
  tabs.fullLine = true;
  // The tab list is bound like Memo3, as a count key plus numbered members.
  tabs.bindings.push_back(BindList(T, p::kSection, p::tab_count.key, p::tab.prefix, Conversion::MemoList));
  // Like Edit9, Edit228 uses the section and key overload, so its program default comes from the
  // catalogue. The edit is marked Integer but bound as Text.
  t.edit("Edit228", "GroupBox16", "Tab number of all others", Bind(T, p::all_rest_tab.section, p::all_rest_tab.key, Conversion::Text))
      .number = NumberKind::Integer;
}

void AddLdsPage(TableBuilder& t) {
  namespace l = k::LDS;
  constexpr Block B = Block::Lds;
  t.page("TabSheet6", "LDS");
  t.group("GroupBox21", "TabSheet6",
          "This job transfers data from the destination table to a Microsoft LDS (LDAP) Server. If the destination "
          "has more than one sources, start LDS transfer with the last job")
      .cellsPerLine = 2;
  t.box("CheckBox79", "GroupBox21",
        "Start the LDS transfer (HarveloLDS) at the end of this job (destination must be a Morvane PostgreSQL "
        "phonebook, ldap or outlook_shared table)",
        Bind(B, l::aktiv))
      .fullLine = true;
  t.edit("Edit247", "GroupBox21", "Host", Bind(B, l::host));
  // The LDS port is bound with Conversion::Int, so it gets an integer saveFallback; the postgreSQL
  // port Edit9 is bound as Text.
  t.edit("Edit248", "GroupBox21", "Port", Bind(B, l::port, Conversion::Int)).number = NumberKind::Port;
  t.edit("Edit249", "GroupBox21", "User", Bind(B, l::user)).fullLine = true;
  t.password("Edit250", "GroupBox21", "Password", Bind(B, l::password));
  t.edit("Edit251", "GroupBox21", "LDAP path", Bind(B, l::path)).fullLine = true;
  t.edit("Edit252", "GroupBox21", "SQL query file", Bind(B, l::SQLQueryFile)).fullLine = true;
  t.edit("Edit253", "GroupBox21", "CNprefix", Bind(B, l::CNprefix));
  t.edit("Edit254", "GroupBox21", "CNcolumn", Bind(B, l::CNcolumn));
  t.edit("Edit255", "GroupBox21", "ObjectClass", Bind(B, l::objectClass));
  t.edit("Edit256", "GroupBox21", "Merker (Reminder)", Bind(B, l::merker));
  t.edit("Edit257", "GroupBox21", "entryCN", Bind(B, l::entryCN));
  t.defaultsButton("Button23", "GroupBox21", "Set defaults for selected option/destination table");
}

// The order of these calls is the order of the rows, and AddDesignControls adds the controls to
// the ControlSet in that same order.
std::vector<ControlSpec> BuildTable() {
  TableBuilder t;
  AddTopPanel(t);
  AddGeneralPage(t);
  AddSourceSelection(t);
  AddOdbcAndImportGroups(t);
  AddNotesAndLdapGroups(t);
  AddGroupwareGroups(t);
  AddDestinationPage(t);
  AddSourceTableGroup(t);
  AddDestinationTableGroup(t);
  AddMappingGroups(t);
  AddWendrixPage(t);
  AddLdsPage(t);
  // The status bar is kept as a Label with no parent.
  t.add("StatusBar1", K::Label, "", "");
  // finish must come after every add so that neverShown applies to all rows.
  t.finish();
  return std::move(t.rows);
}

}  // namespace

const std::vector<ControlSpec>& EditorControls() {
  // The function-local static builds the table on the first call. A logic_error from a faulty
  // entry leaves it unbuilt, and the next call tries to build it again.
  static const std::vector<ControlSpec> table = BuildTable();
  return table;
}

const ControlSpec* FindControl(std::string_view name) {
  // The keys are string_views into spec.name of the static table, which lives until the program
  // ends, so the views stay valid. If a name appeared twice, emplace would keep the first row.
  static const auto index = [] {
    std::unordered_map<std::string_view, const ControlSpec*> byName;
    for (const auto& spec : EditorControls()) byName.emplace(spec.name, &spec);
    return byName;
  }();
  const auto it = index.find(name);
  // An unknown name gives nullptr rather than throwing.
  return it == index.end() ? nullptr : it->second;
}

void AddDesignControls(ControlSet& controls) {
  for (const auto& spec : EditorControls()) {
    if (spec.kind == ControlKind::Grid) {
      // Every grid is made 2 columns by 30 rows, whatever its bindings. Grids take the default
      // visible and enabled flags, not the row's design flags.
      controls.AddGrid(spec.name, 2, 30);
    } else {
      // ControlSet::Add throws on a duplicate name, so a name used twice in the table is caught
      // here.
      controls.Add(spec.name, spec.kind, spec.designVisible, spec.designEnabled);
    }
  }
}

const std::vector<std::string>& PhoneBookFieldNames() { return kPhoneBookFields; }

const std::vector<std::string>& TobitGridCaptions() { return kTobitCaptions; }

std::string SourceAkzBox(int n) {
  // The first two branches use the same formula, so n = 1..16 gives CheckBox41..56. Then n =
  // 17..20 wraps back to CheckBox37..40, for example n = 18 gives CheckBox38, and n = 21 gives
  // CheckBox57.
  if (n <= 10) return "CheckBox" + std::to_string(40 + n);  // AKZ1..10: CheckBox41..50
  if (n <= 16) return "CheckBox" + std::to_string(40 + n);  // AKZ11..16: CheckBox51..56
  if (n <= 20) return "CheckBox" + std::to_string(20 + n);  // AKZ17..20: CheckBox37..40
  return "CheckBox" + std::to_string(36 + n);               // AKZ21..31: CheckBox57..67
}

// n = 1 gives Edit145, so the source fields follow Edit144, the fourth key field.
std::string SourceFieldEdit(int n) { return "Edit" + std::to_string(144 + n); }
// n = 1 gives Edit184.
std::string DestinationFieldEdit(int n) { return "Edit" + std::to_string(183 + n); }
// n = 1 gives Edit111.
std::string NotesFieldEdit(int n) { return "Edit" + std::to_string(110 + n); }

}  // namespace harvelo::editor
