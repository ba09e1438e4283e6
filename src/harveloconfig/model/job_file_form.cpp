/*
 * Moves a job file's values into the form's controls and back. Each control's key bindings come
 * from the EditorControls table, grouped by block. LoadForm walks the blocks in a fixed order, and
 * FormLoader covers the cases that no single binding can: the fallback source, the destination
 * kinds, the shared user and password, and the program's default table names. SaveForm mirrors
 * this with FormSaver. Field-map counts are written using the snapshot RememberFieldMaps took
 * after the load, so an untouched map keeps the count the file had. HoldsAJob separates a new job
 * from a real one, and that choice picks which default a missing key shows.
 */
#include "harveloconfig/model/job_file_form.h"

#include <algorithm>
#include <tuple>
#include <string_view>

#include "common/cipher/stored_password.h"
#include "common/ini/ini_file.h"
#include "common/ini/ini_value_rules.h"
#include "common/ini/job_file_keys.h"
#include "harveloconfig/model/control_table.h"
#include "harveloconfig/model/selection_rules.h"

namespace harvelo::editor {
namespace {

namespace k = jobfile::keys;

// A binding with the control that holds it.
struct Bound {
  const ControlSpec* control;
  const KeyBinding* binding;
};

// The bindings of a block, in table order.
const std::vector<Bound>& BlockBindings(Block block) {
  // Built once, on the first call, with one slot per Block value up to Block::Lds, so Lds must
  // stay the last block or indexing runs past the end. Within a block, bindings keep the table's
  // order, control by control.
  static const auto byBlock = [] {
    std::vector<std::vector<Bound>> lists(static_cast<std::size_t>(Block::Lds) + 1);
    for (const auto& spec : EditorControls()) {
      for (const auto& binding : spec.bindings) {
        lists[static_cast<std::size_t>(binding.block)].push_back({&spec, &binding});
      }
    }
    return lists;
  }();
  return byBlock[static_cast<std::size_t>(block)];
}

// Only a leading kProgramFolder marker is replaced; other text comes back unchanged. Because
// ProgramFolder ends in "/", the marker followed by "logs" becomes "<folder>/logs".
std::string WithProgramFolder(const std::string& text, const std::string& programFolder) {
  if (!text.starts_with(kProgramFolder)) return text;
  return programFolder + text.substr(kProgramFolder.size());
}

// The largest N of the keys <prefix>N of a section, -1 when there is none: list loads never look further, so
// a damaged count cannot make them run for ever.
int HighestNumberedKey(const IniFile& ini, std::string_view section, std::string_view prefix) {
  // Key names are compared folded, so "Folder3" and "FOLDER3" both count for the prefix "folder".
  const std::string folded = ini_detail::foldName(prefix);
  int highest = -1;
  for (const auto& key : ini.readSectionKeys(section)) {
    const std::string name = ini_detail::foldName(key);
    // Skips the bare prefix and any suffix longer than nine characters, so stoi gets at most nine
    // digits and cannot overflow an int. With prefix "Folder", "Folder12" gives 12, while "Folder"
    // and "FolderX" are ignored.
    if (!name.starts_with(folded) || name.size() == folded.size() || name.size() > folded.size() + 9) continue;
    const std::string_view digits = std::string_view(name).substr(folded.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) continue;
    highest = std::max(highest, std::stoi(std::string(digits)));
  }
  return highest;
}

// --- Loading

void LoadFolderList(const IniFile& ini, ControlSet& c, const ControlSpec& spec, const KeyBinding& b) {
  // An Outlook list also fills ListBox7 and ListBox8 with the entry and store IDs, kept in step
  // with the names by position.
  const bool outlook = b.conversion == Conversion::OutlookFolderList;
  std::vector<std::string> names, entryIds, storeIds;
  const int count = ini.readInteger(b.section, b.key, 0);
  // Folder keys are numbered from 0, so the last index is count-1, capped by the highest key
  // present. Count 5 with keys only up to 2 reads indices 0..2, and a count of 0 or less reads
  // nothing.
  const int last = std::min(count - 1, HighestNumberedKey(ini, b.section, b.listPrefix));
  for (int i = 0; i <= last; ++i) {
    std::string name = ini.readString(b.section, jobfile::numberedKeyName(b.listPrefix, i), "");
    // An empty name is skipped before its IDs are read, so all three lists keep the same
    // positions.
    if (name.empty()) continue;
    names.push_back(std::move(name));
    if (outlook) {
      entryIds.push_back(ini.readString(b.section, jobfile::numberedKeyName(k::OutlookShared::entryID.prefix, i), ""));
      storeIds.push_back(ini.readString(b.section, jobfile::numberedKeyName(k::OutlookShared::storeID.prefix, i), ""));
    }
  }
  c.SetItems(spec.name, std::move(names));
  if (outlook) {
    c.SetItems("ListBox7", std::move(entryIds));
    c.SetItems("ListBox8", std::move(storeIds));
  }
}

void LoadMemoList(const IniFile& ini, ControlSet& c, const ControlSpec& spec, const KeyBinding& b) {
  std::vector<std::string> lines;
  const int count = ini.readInteger(b.section, b.key, 0);
  const int last = std::min(count, HighestNumberedKey(ini, b.section, b.listPrefix));
  for (int i = 1; i <= last; ++i) {
    std::string line = ini.readString(b.section, jobfile::numberedKeyName(b.listPrefix, i), "");
    if (!line.empty()) lines.push_back(std::move(line));
  }
  c.SetItems(spec.name, std::move(lines));
}

// The value shown for a key that the file lacks: the new job's, or what the program reads for it.
const std::string& MissingKeyValue(const KeyBinding& b, bool newJob) { return newJob ? b.loadDefault : b.fileDefault; }

void LoadBinding(const IniFile& ini, ControlSet& c, const Bound& bound, const std::string& programFolder,
                 TVaroEncryption& decrypt, bool newJob) {
  const ControlSpec& spec = *bound.control;
  const KeyBinding& b = *bound.binding;
  // The default is worked out once per binding, with the program-folder marker already resolved.
  const std::string fallback = WithProgramFolder(MissingKeyValue(b, newJob), programFolder);
  switch (b.conversion) {
    case Conversion::Box: {
      // The default means "off" only when its text is exactly "0"; any other text, including an
      // empty one, defaults the box to checked.
      const bool on = ini.readBool(b.section, b.key, fallback != "0");
      c.SetChecked(spec.name, on);
      break;
    }
    case Conversion::Text:
    case Conversion::TextSavedAsInt:
      c.SetText(spec.name, ini.readString(b.section, b.key, fallback));
      break;
    case Conversion::TrimmedText:
      c.SetText(spec.name, std::string(ini_detail::trimBlanks(ini.readString(b.section, b.key, fallback))));
      break;
    case Conversion::Int:
      // An Int binding's default text must parse as an integer, because the optional is
      // dereferenced without a check.
      c.SetText(spec.name, std::to_string(ini.readInteger(b.section, b.key, *ini_detail::parseIniInteger(fallback))));
      break;
    case Conversion::Password:
      // Passwords have no table default: a missing key is decrypted from empty text.
      c.SetText(spec.name, DecryptStoredPassword(decrypt, ini.readString(b.section, b.key, "")));
      break;
    case Conversion::LdsPassword:
      c.SetText(spec.name, DecryptLdsPassword(decrypt, ini.readString(b.section, b.key, "")));
      break;
    case Conversion::FolderList:
    case Conversion::OutlookFolderList:
      LoadFolderList(ini, c, spec, b);
      break;
    case Conversion::MemoList:
      LoadMemoList(ini, c, spec, b);
      break;
    case Conversion::GridCell:
      // Values go into column 1 of the grid, beside the captions that ResetTobitGrid put in column
      // 0.
      c.SetCell(spec.name, 1, b.gridRow, ini.readString(b.section, b.key, fallback));
      break;
  }
}

class FormLoader {
 public:
  FormLoader(const IniFile& ini, ControlSet& c, const std::string& programFolder, TVaroEncryption& decrypt)
      : ini_(ini), c_(c), programFolder_(programFolder), decrypt_(decrypt), newJob_(!HoldsAJob(ini)) {}

  void load(Block block) {
    for (const auto& bound : BlockBindings(block)) LoadBinding(ini_, c_, bound, programFolder_, decrypt_, newJob_);
  }
  void load(std::initializer_list<Block> blocks) {
    for (Block block : blocks) load(block);
  }

  void sourceFlags() {
    load(Block::SourceFlags);
    bool any = false;
    for (auto box : {"CheckBox11", "CheckBox12", "CheckBox69", "CheckBox82", "CheckBox83", "CheckBox13"}) {
      any = any || c_.Checked(box);
    }
    // When the file checks none of these source boxes, CheckBox14 is checked, so the form always
    // shows a source.
    if (!any) c_.SetChecked("CheckBox14", true);
  }

  void destinationKinds() {
    namespace d = k::Defaults;
    c_.SetChecked("CheckBox6", ini_.readBool(d::kSection, d::DESTINATION_TurboDB.key, false));
    const bool ldap = ini_.readBool(d::kSection, d::ldap.key, false);
    const bool outlook = ini_.readBool(d::kSection, d::outlook.key, false);
    // The PostgreSQL flag is read only when neither the LDAP nor the Outlook flag is set, since
    // those sources are saved as PostgreSQL (see FormSaver::destinationFlags).
    if (!ldap && !outlook) {
      c_.SetChecked("CheckBox7", ini_.readBool(d::kSection, d::DESTINATION_postgres.key, false));
    } else {
      // Checked again (its rule runs when a later box turned it off): the source rule chooses the
      // LDAP-structure or Outlook-structure destination.
      c_.SetChecked(ldap ? "CheckBox13" : "CheckBox69", true);
    }
    c_.SetChecked("CheckBox8", ini_.readBool(d::kSection, d::DESTINATION_SQL.key, false));
    c_.SetChecked("CheckBox15", ini_.readBool(d::kSection, d::DESTINATION_dbase.key, false));
    // With no destination checked and neither CheckBox82 nor CheckBox83 set, one default follows
    // the source: CheckBox68 for CheckBox69, CheckBox19 for CheckBox13, otherwise CheckBox7.
    if (!AnyDestinationChecked(c_) && !c_.Checked("CheckBox82") && !c_.Checked("CheckBox83")) {
      if (c_.Checked("CheckBox69")) {
        c_.SetChecked("CheckBox68", true);
      } else if (c_.Checked("CheckBox13")) {
        c_.SetChecked("CheckBox19", true);
      } else {
        c_.SetChecked("CheckBox7", true);
      }
    }
  }

  // One value into both login groups; a missing user reads differently for the ODBC login (empty) and the
  // PostgreSQL destination (morvane) in a job file.
  void destinationUser() {
    namespace d = k::Defaults;
    // Both edits read the same stored key; only the default differs, taken from each edit's first
    // binding.
    for (const char* edit : {"Edit6", "Edit233"}) {
      c_.SetText(edit, ini_.readString(d::kSection, d::DESTINATION_DBUSER.key,
                                       MissingKeyValue(FindControl(edit)->bindings.front(), newJob_)));
    }
    c_.SetText("Edit7", DecryptStoredPassword(decrypt_, ini_.readString(d::kSection, d::DESTINATION_DBPW.key, "")));
    // The PostgreSQL group gets the password already decrypted for the ODBC group, so both groups
    // always start equal.
    c_.SetText("Edit234", c_.Text("Edit7"));
  }

  // The destination database and table that the program takes for a job file without them.
  void destinationTableOfTheKinds() {
    // A new job keeps the defaults of its own bindings; only an existing file gets the program's
    // fallbacks.
    if (newJob_) return;
    namespace z = k::Ziel;
    // Runs after the Ziel block, so it replaces whatever that block put into Edit176 for a missing
    // key.
    if (!ini_.valueExists(z::kSection, z::DataBaseName.key) && ProgramDestinationIsPostgres()) {
      c_.SetText("Edit176", std::string(z::DataBaseName_postgres.programDefault));
    }
    if (!ini_.valueExists(z::kSection, z::TableName.key)) {
      if (c_.Checked("CheckBox13")) c_.SetText("Edit177", std::string(z::TableName_ldap.programDefault));
      // When both boxes are checked, the Outlook table name is written last and wins.
      if (c_.Checked("CheckBox69")) c_.SetText("Edit177", std::string(z::TableName_outlook.programDefault));
    }
  }

 private:
  // The program's destination kind from the file's flags (TurboDB, PostgreSQL, ODBC, dBase, PostgreSQL when
  // none is set) is PostgreSQL.
  bool ProgramDestinationIsPostgres() const {
    namespace d = k::Defaults;
    // Checked in the program's order of precedence. TurboDB=1 gives false even with postgres=1,
    // and all four flags unset gives true.
    if (ini_.readBool(d::kSection, d::DESTINATION_TurboDB.key, false)) return false;
    if (ini_.readBool(d::kSection, d::DESTINATION_postgres.key, false)) return true;
    return !ini_.readBool(d::kSection, d::DESTINATION_SQL.key, false) &&
           !ini_.readBool(d::kSection, d::DESTINATION_dbase.key, false);
  }

  const IniFile& ini_;
  ControlSet& c_;
  // Held by reference, so the folder string has to outlive the loader.
  const std::string& programFolder_;
  TVaroEncryption& decrypt_;
  const bool newJob_;
};

// --- Saving

std::vector<std::string> FieldMapText(const ControlSet& c, std::string (*edit)(int), int size) {
  std::vector<std::string> texts;
  // Field edits are numbered from 1 to size, and the result is indexed from 0.
  for (int n = 1; n <= size; ++n) texts.push_back(c.Text(edit(n)));
  return texts;
}

std::optional<int> IntegerOf(const std::string& text) { return ini_detail::parseIniInteger(text); }

void SaveFolderList(IniFile& ini, const ControlSet& c, const ControlSpec& spec, const KeyBinding& b) {
  const bool outlook = b.conversion == Conversion::OutlookFolderList;
  const auto& names = c.Items(spec.name);
  // For a plain folder list these just alias the names and are never read.
  const auto& entryIds = outlook ? c.Items("ListBox7") : names;
  const auto& storeIds = outlook ? c.Items("ListBox8") : names;
  const auto at = [](const std::vector<std::string>& list, std::size_t i) {
    return i < list.size() ? list[i] : std::string();
  };
  int count = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;  // empty entries are dropped, with their IDs
    // Names are renumbered from 0 with no gaps: ["A","","B"] writes keys 0=A and 1=B, then a count
    // of 2.
    ini.writeString(b.section, jobfile::numberedKeyName(b.listPrefix, count), names[i]);
    if (outlook) {
      ini.writeString(b.section, jobfile::numberedKeyName(k::OutlookShared::entryID.prefix, count), at(entryIds, i));
      ini.writeString(b.section, jobfile::numberedKeyName(k::OutlookShared::storeID.prefix, count), at(storeIds, i));
    }
    ++count;
  }
  ini.writeInteger(b.section, b.key, count);
  // Entries of a longer list saved before: removed up to the first that is missing.
  for (int n = count; n <= 1000; ++n) {
    const std::string key = jobfile::numberedKeyName(b.listPrefix, n);
    if (ini.readString(b.section, key, "noname") == "noname") break;
    ini.deleteKey(b.section, key);
    if (outlook) {
      ini.deleteKey(b.section, jobfile::numberedKeyName(k::OutlookShared::entryID.prefix, n));
      ini.deleteKey(b.section, jobfile::numberedKeyName(k::OutlookShared::storeID.prefix, n));
    }
  }
}

void SaveMemoList(IniFile& ini, const ControlSet& c, const ControlSpec& spec, const KeyBinding& b) {
  const auto& lines = c.Items(spec.name);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines are written from 1, empty ones included. Lines above the new count stay in the file,
    // and the load ignores them because it stops at the count.
    ini.writeString(b.section, jobfile::numberedKeyName(b.listPrefix, static_cast<int>(i) + 1), lines[i]);
  }
  ini.writeInteger(b.section, b.key, static_cast<int>(lines.size()));
}

void SaveBinding(IniFile& ini, const ControlSet& c, const Bound& bound, TVaroEncryption& encrypt) {
  const ControlSpec& spec = *bound.control;
  const KeyBinding& b = *bound.binding;
  std::string text;
  switch (b.conversion) {
    case Conversion::Box:
      ini.writeBool(b.section, b.key, c.Checked(spec.name));
      return;
    case Conversion::Text:
    case Conversion::TrimmedText:
      text = c.Text(spec.name);
      // The placeholder writes nothing at all, so the file keeps whatever value it had.
      if (b.saveRule == SaveRule::UnlessLdapUserPlaceholder && text == kLdapUserPlaceholder) return;
      if (b.saveRule == SaveRule::EmptyForDirectorySource && IsDirectorySourceWithoutTable(c)) text.clear();
      if (b.saveRule == SaveRule::DefaultWhenEmpty && text.empty()) text = b.fileDefault;
      ini.writeString(b.section, b.key, text);
      return;
    case Conversion::Int:
    case Conversion::TextSavedAsInt:
      // Text that does not parse as an integer is saved as the binding's saveFallback.
      ini.writeInteger(b.section, b.key, IntegerOf(c.Text(spec.name)).value_or(b.saveFallback));
      return;
    case Conversion::Password:
      ini.writeString(b.section, b.key, EncryptStoredPassword(encrypt, c.Text(spec.name)));
      return;
    case Conversion::LdsPassword:
      ini.writeString(b.section, b.key, EncryptLdsPassword(encrypt, c.Text(spec.name)));
      return;
    case Conversion::FolderList:
    case Conversion::OutlookFolderList:
      SaveFolderList(ini, c, spec, b);
      return;
    case Conversion::MemoList:
      SaveMemoList(ini, c, spec, b);
      return;
    case Conversion::GridCell:
      ini.writeString(b.section, b.key, c.Cell(spec.name, 1, b.gridRow));
      return;
  }
}

class FormSaver {
 public:
  FormSaver(IniFile& ini, const ControlSet& c, TVaroEncryption& encrypt) : ini_(ini), c_(c), encrypt_(encrypt) {}

  void save(Block block) {
    for (const auto& bound : BlockBindings(block)) SaveBinding(ini_, c_, bound, encrypt_);
  }
  void save(std::initializer_list<Block> blocks) {
    for (Block block : blocks) save(block);
  }

  // The LDAP and Outlook sources are stored as the PostgreSQL destination, except an LDAP job into TurboDB
  // (a job file that says so; the template needs PostgreSQL).
  void destinationFlags() {
    namespace d = k::Defaults;
    save(Block::DestinationKinds);
    // LDAP into TurboDB needs CheckBox13 and CheckBox6 checked with CheckBox70 off; in that case
    // the flags the boxes wrote stay as they are.
    const bool ldapIntoTurboDb = c_.Checked("CheckBox13") && c_.Checked("CheckBox6") && !c_.Checked("CheckBox70");
    if ((c_.Checked("CheckBox13") || c_.Checked("CheckBox69")) && !ldapIntoTurboDb) {
      for (const auto* key : {&d::DESTINATION_TurboDB, &d::DESTINATION_postgres, &d::DESTINATION_SQL,
                              &d::DESTINATION_dbase}) {
        ini_.writeBool(key->section, key->key, false);
      }
      // All four flags are cleared first and then PostgreSQL is set, so exactly one destination
      // flag ends up true.
      ini_.writeBool(d::kSection, d::DESTINATION_postgres.key, true);
    }
  }

  // DESTINATION_DBUSER and DESTINATION_DBPW from the ODBC login group, then from the PostgreSQL login group,
  // each only while its group is shown.
  void destinationUser() {
    namespace d = k::Defaults;
    for (const auto& [group, user, password] : {std::tuple{"GroupBox5", "Edit6", "Edit7"},
                                                std::tuple{"GroupBox17", "Edit233", "Edit234"}}) {
      // When both groups are shown, the PostgreSQL group is written second and its values win.
      if (!c_.Visible(group)) continue;
      ini_.writeString(d::kSection, d::DESTINATION_DBUSER.key, c_.Text(user));
      ini_.writeString(d::kSection, d::DESTINATION_DBPW.key, EncryptStoredPassword(encrypt_, c_.Text(password)));
    }
  }

  // `loadedFields` and `loadedCount`: the map and its count as loaded (nothing: a new job, counted afresh).
  void fieldCount(std::string_view section, std::string (*edit)(int), int size,
                  const std::vector<std::string>* loadedFields, int loadedCount) {
    // An unchanged map keeps the loaded count, even when that count covers rows the edits do not
    // show.
    if (loadedFields != nullptr && MapText(edit, size) == *loadedFields) {
      ini_.writeInteger(section, k::Quelle::Anzahl.key, loadedCount);
      return;
    }
    int highest = 0;
    for (int n = 1; n <= size; ++n) {
      // Otherwise the count is the last non-empty edit, gaps included: edits 1 and 4 filled give
      // 4.
      if (!c_.Text(edit(n)).empty()) highest = n;
    }
    // Rows past the shown size that the file counted are kept by never counting lower than the
    // loaded count.
    if (loadedFields != nullptr && loadedCount > size) highest = std::max(highest, loadedCount);  // rows not shown
    ini_.writeInteger(section, k::Quelle::Anzahl.key, highest);
  }

  std::vector<std::string> MapText(std::string (*edit)(int), int size) const { return FieldMapText(c_, edit, size); }

 private:
  IniFile& ini_;
  const ControlSet& c_;
  TVaroEncryption& encrypt_;
};

}  // namespace

// True when any section other than [Dummy], compared folded, has at least one key. A file holding
// only [Dummy] or empty sections counts as a new job.
bool HoldsAJob(const IniFile& ini) {
  for (const auto& section : ini.readSections()) {
    if (ini_detail::foldName(section) != ini_detail::foldName(k::Dummy::kSection) &&
        !ini.readSectionKeys(section).empty()) {
      return true;
    }
  }
  return false;
}

void ResetTobitGrid(ControlSet& c) {
  // Editing is turned off and column 0 is filled with captions; row 0 holds the two headings.
  c.SetGridEditing("StringGrid3", false);
  c.SetCell("StringGrid3", 0, 0, "Ovanti");
  c.SetCell("StringGrid3", 1, 0, "Tobit");
  const auto& captions = TobitGridCaptions();
  for (std::size_t i = 0; i < captions.size(); ++i) c.SetCell("StringGrid3", 0, static_cast<int>(i) + 1, captions[i]);
}

// The order matters. The destination kinds read source boxes set earlier, the Tobit grid is reset
// before its field cells load, and the program's table defaults come after the Ziel block.
void LoadForm(const IniFile& ini, ControlSet& c, const std::string& programFolder, FormCiphers ciphers) {
  FormLoader load(ini, c, programFolder, ciphers.decrypt);
  load.load(Block::DefaultsGeneral);
  load.sourceFlags();
  load.load({Block::ExcelActive, Block::CsvActive, Block::NotesLogin, Block::OutlookOptions, Block::OutlookFolders,
             Block::TobitOptions, Block::TobitPictures, Block::TobitArchives});
  ResetTobitGrid(c);
  load.load({Block::TobitFields, Block::GroupwiseLogin, Block::GroupwiseOptions, Block::GroupwiseBooks,
             Block::LdapLogin, Block::SourceOdbc, Block::ExcelSettings, Block::CsvSettings});
  load.destinationKinds();
  load.load(Block::DestinationLogin);
  load.destinationUser();
  load.load({Block::QuelleTable, Block::QuelleKeys, Block::QuelleFields, Block::QuelleAkz, Block::LdapAttributes,
             Block::LdapCountry, Block::LdapPrefixes, Block::LdapPrefixLength, Block::NotesFields, Block::NotesPhoto,
             Block::NotesAkz, Block::Ziel, Block::WendrixNames, Block::WendrixTemplate, Block::Lds});
  load.destinationTableOfTheKinds();
  UpdateLdsOption(c);
}

// Meant to be taken right after LoadForm, from the same file and form, because SaveForm compares
// the edits against this snapshot.
LoadedFieldMaps RememberFieldMaps(const IniFile& ini, const ControlSet& c) {
  LoadedFieldMaps maps;
  maps.notesSource = c.Checked("CheckBox12");
  maps.sourceCount = ini.readInteger(k::Quelle::kSection, k::Quelle::Anzahl.key, 0);
  maps.notesCount = ini.readInteger(k::QuelleNotes::kSection, k::QuelleNotes::Anzahl.key, 0);
  maps.sourceFields = FieldMapText(c, &SourceFieldEdit, k::Quelle::kMapSize);
  maps.notesFields = FieldMapText(c, &NotesFieldEdit, k::QuelleNotes::kMapSize);
  return maps;
}

void SaveForm(IniFile& ini, const ControlSet& c, FormCiphers ciphers, const LoadedFieldMaps* loaded) {
  FormSaver save(ini, c, ciphers.encrypt);
  save.save({Block::DefaultsGeneral, Block::SourceFlags, Block::ExcelActive, Block::CsvActive, Block::NotesLogin,
             Block::OutlookOptions, Block::OutlookFolders, Block::TobitOptions, Block::TobitArchives,
             Block::TobitFields, Block::TobitPictures, Block::GroupwiseLogin, Block::GroupwiseOptions,
             Block::GroupwiseBooks, Block::LdapLogin, Block::SourceOdbc, Block::ExcelSettings, Block::CsvSettings});
  save.destinationFlags();
  save.save(Block::DestinationLogin);
  save.destinationUser();
  save.save({Block::QuelleTable, Block::QuelleKeys, Block::QuelleFields});
  // The program takes the count of the Notes map from [Quelle] as well.
  const bool notes = c.Checked("CheckBox12");
  // The loaded count is reused only when the Notes source box is the same as at the load.
  // Switching it makes the count come from the edits.
  const bool sameMap = loaded != nullptr && loaded->notesSource == notes;
  if (notes) {
    save.fieldCount(k::Quelle::kSection, &NotesFieldEdit, k::QuelleNotes::kMapSize,
                    sameMap ? &loaded->notesFields : nullptr, sameMap ? loaded->sourceCount : 0);
  } else {
    save.fieldCount(k::Quelle::kSection, &SourceFieldEdit, k::Quelle::kMapSize,
                    sameMap ? &loaded->sourceFields : nullptr, sameMap ? loaded->sourceCount : 0);
  }
  save.save({Block::QuelleAkz, Block::LdapAttributes, Block::LdapCountry, Block::LdapPrefixes,
             Block::LdapPrefixLength, Block::NotesFields, Block::NotesPhoto});
  // [QuelleNotes] always gets the count of the Notes map, whichever source is checked.
  save.fieldCount(k::QuelleNotes::kSection, &NotesFieldEdit, k::QuelleNotes::kMapSize,
                  loaded != nullptr ? &loaded->notesFields : nullptr, loaded != nullptr ? loaded->notesCount : 0);
  save.save({Block::NotesAkz, Block::Ziel, Block::WendrixNames, Block::WendrixTemplate, Block::Lds});
}

}  // namespace harvelo::editor
