// The job editor's load and save of job files: defaults, conversions, computed, forced, conditional and
// stale keys, hand-written files, read-only files and atomic writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <set>

#include "common/cipher/stored_password.h"
#include "common/ini/ini_file.h"
#include "common/ini/job_file_catalogue.h"
#include "common/text/utf8.h"
#include "editor_fixture.h"
#include "harveloconfig/model/control_table.h"

namespace harvelo::editor {
namespace {

using test::EditorFixture;
using test::kValidTableJob;

void SetTexts(ControlSet& c, std::initializer_list<std::pair<const char*, const char*>> texts) {
  for (const auto& [edit, text] : texts) c.SetText(edit, text);
}

// A new job in the editor's design: dBase source, PostgreSQL destination, filled so that every check passes.
void FillDbaseToPostgres(ControlSet& c) {
  SetTexts(c, {{"Edit234", "pg-secret"},
               {"Edit138", "/srv/data"},
               {"Edit139", "input.dbf"},
               {"Edit140", "ID"},
               {"Edit141", "ID"},
               {"Edit176", "morvane"},
               {"Edit177", "phone5"},
               {"Edit178", "id"},
               {"Edit179", "id"},
               {"Edit180", "merker"}});
}

std::string Read(const std::filesystem::path& file, const std::string& section, const std::string& key) {
  return IniFile(file).readString(section, key, "<missing>");
}

TEST(JobFileLoad, NewFileShowsTheEditorDefaultsAndSavesTheCompleteKeySet) {
  EditorFixture f;
  const auto file = f.loadNew("new.ini");
  ASSERT_EQ(f.dialogs().questions.size(), 1u);
  EXPECT_EQ(f.dialogs().questions[0], file.string() + " does not exist. Create a new one?");
  auto& c = f.controls();
  EXPECT_TRUE(c.Checked("CheckBox14"));  // no source flag: the dBase source
  EXPECT_TRUE(c.Checked("CheckBox7"));   // no destination flag: PostgreSQL
  EXPECT_TRUE(c.Checked("CheckBox3"));
  EXPECT_FALSE(c.Checked("CheckBox2"));
  EXPECT_EQ(c.Text("Edit235"), "1");
  EXPECT_EQ(c.Text("Edit137"), f.editor().ProgramFolder() + "query.sql");
  EXPECT_EQ(c.Text("Edit252"), f.editor().ProgramFolder() + "LDSldap.sql");
  EXPECT_EQ(c.Text("Edit233"), "morvane");
  EXPECT_EQ(c.Text("Edit238"), "3");  // [Tobit] extern_ab loads 3
  EXPECT_EQ(c.Text("Edit145"), "name");
  EXPECT_EQ(c.Text("Edit175"), "");
  EXPECT_EQ(c.Cell("StringGrid3", 0, 0), "Ovanti");
  EXPECT_EQ(c.Cell("StringGrid3", 0, 25), "Market Segment");
  EXPECT_EQ(c.Cell("StringGrid3", 1, 28), "_id");
  EXPECT_EQ(c.Text("Edit1"), file.string());
  // Nothing is written before the first save; the new job becomes the last file then.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(f.settings().LastJobFile(""), "");

  FillDbaseToPostgres(c);
  f.save();
  EXPECT_EQ(f.settings().LastJobFile(""), file);
  EXPECT_EQ(f.fileText("new.ini").rfind("[Dummy]\r\nDummy=\r\n", 0), 0u);
  IniFile ini(file);
  EXPECT_EQ(ini.readString("Quelle", "Anzahl", ""), "29");
  EXPECT_EQ(ini.readString("QuelleNotes", "Anzahl", ""), "22");
  EXPECT_EQ(ini.readString("Defaults", "location_index", ""), "1");
  EXPECT_EQ(ini.readString("Defaults", "DESTINATION_postgres", ""), "1");
  EXPECT_EQ(ini.readString("Defaults", "DESTINATION_DBUSER", ""), "morvane");
  EXPECT_EQ(DecryptStoredPassword(ini.readString("Defaults", "DESTINATION_DBPW", "")), "pg-secret");
  EXPECT_EQ(ini.readString("Tobit", "a_info3", ""), "_id");
  EXPECT_EQ(ini.readString("OutlookShared", "folder_count", ""), "0");
  EXPECT_EQ(ini.readString("WendrixTemplate", "tab_count", ""), "0");
  // The sections in the save order, after [Dummy]; every key the editor owns is present.
  EXPECT_EQ(ini.readSections(),
            (std::vector<std::string>{"Dummy", "Defaults", "Excel", "CSV", "QuelleNotes", "OutlookShared", "Tobit",
                                      "Groupwise", "QuelleLdap", "Quelle", "Ziel", "WendrixNames", "WendrixTemplate",
                                      "LDS"}));
  for (const auto& spec : EditorControls()) {
    for (const auto& binding : spec.bindings) {
      EXPECT_TRUE(ini.valueExists(binding.section, binding.key)) << binding.section << " " << binding.key;
    }
  }
  EXPECT_EQ(f.dialogs().errors, std::vector<std::string>{});
}

// The control table and the job-file catalogue describe the same keys: every key the catalogue gives the
// editor a default for has its control (or is computed), and every control's key is in the catalogue.
TEST(ControlTable, SharesTheKeysOfTheJobFileCatalogue) {
  std::set<std::string> bound;
  const auto fold = [](std::string section, std::string key) {
    std::string text = section + "/" + key;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
  };
  for (const auto& spec : EditorControls()) {
    for (const auto& binding : spec.bindings) {
      EXPECT_TRUE(jobfile::findJobFileKey(binding.section, binding.key)) << binding.section << " " << binding.key;
      EXPECT_TRUE(bound.insert(fold(binding.section, binding.key)).second || binding.key.starts_with("DESTINATION_DB"))
          << "bound twice: " << binding.section << " " << binding.key;
    }
  }
  const std::set<std::string> computed{"dummy/dummy", "quelle/anzahl", "quellenotes/anzahl"};
  for (const auto& key : jobfile::jobFileKeys()) {
    if (!key.editorDefault || computed.count(fold(key.section, key.key))) continue;
    EXPECT_TRUE(bound.count(fold(key.section, key.key))) << "no control for " << key.section << " " << key.key;
  }
}

TEST(JobFileLoad, DecliningToCreateChangesNothing) {
  EditorFixture f;
  const auto first = f.loadText("first.ini", "[Defaults]\nVorwahl=0711\n");
  f.dialogs().clear();
  EXPECT_FALSE(f.editor().LoadJobFile(f.path("missing.ini")));
  EXPECT_EQ(f.dialogs().questions.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(f.path("missing.ini")));
  EXPECT_EQ(f.editor().JobFile(), first);
  EXPECT_EQ(f.controls().Text("Edit1"), first.string());
  EXPECT_EQ(f.controls().Text("Edit2"), "0711");
  EXPECT_EQ(f.settings().LastJobFile(""), first);
}

// Keys the editor reads with rules of their own.
TEST(JobFileLoad, ConversionsOnTheWayIn) {
  EditorFixture f;
  f.loadText("job.ini",
             "[Defaults]\nlocation_index=abc\nGenerische=1\nlog=x\nFrage_bei_Mehreren=0\n"
             "[Tobit]\nextern_ab=0x10\n[WendrixNames]\nwxnames_line_prefix=\"  +49 \"\n[LDS]\nport=seven\n"
             "[OutlookShared]\nextern_ab=letters\n");
  auto& c = f.controls();
  EXPECT_EQ(c.Text("Edit235"), "abc");        // text, saved as an integer
  EXPECT_TRUE(c.Checked("CheckBox5"));        // not a number: the default
  EXPECT_FALSE(c.Checked("CheckBox3"));
  EXPECT_EQ(c.Text("Edit238"), "16");         // int: hexadecimal accepted, shown in decimal
  EXPECT_EQ(c.Text("Edit44"), "+49");         // trimmed
  EXPECT_EQ(c.Text("Edit248"), "389");        // int default
  EXPECT_EQ(c.Text("Edit232"), "3");          // what the synchronisation program reads for it
}

// A key a job file lacks is loaded as what the synchronisation program reads for it, so that the untouched
// form saves a job that does the same; the new-job defaults are a new file's.
TEST(JobFileLoad, KeysAHandWrittenJobLacksLoadAsTheProgramReadsThem) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", "[Defaults]\nLoesche_nicht_vorhandene=1\n[Quelle]\nDataBaseName=/srv/in\n"
                                          "TableName=people.dbf\nIndexName=ID\nSchluessel=ID\nAnzahl=2\nq1=NAME\n"
                                          "q2=BUERO\n[Ziel]\nTableName=phone5\nindexName=id\nSchluessel=id\n"
                                          "Merkerfeld=merker\nz1=name\nz2=buero\n");
  auto& c = f.controls();
  EXPECT_EQ(c.Text(SourceFieldEdit(3)), "");
  EXPECT_EQ(c.Text(DestinationFieldEdit(6)), "");
  EXPECT_TRUE(c.Checked("CheckBox2"));       // Bestaetige_Loeschen: the program confirms each delete
  EXPECT_FALSE(c.Checked("CheckBox32"));     // [QuelleNotes] AKZ17
  EXPECT_FALSE(c.Checked("CheckBox73"));     // [OutlookShared] save_as
  EXPECT_EQ(c.Text(NotesFieldEdit(1)), "");
  EXPECT_EQ(c.Text("Edit233"), "morvane");   // the PostgreSQL destination's user
  EXPECT_EQ(c.Text("Edit6"), "");            // the ODBC destination's login
  EXPECT_EQ(c.Text("Edit176"), "morvane");   // [Ziel] DataBaseName of a PostgreSQL destination
  EXPECT_EQ(c.Text("Edit2"), "");            // Vorwahl: empty reads as the program's "999"
  EXPECT_EQ(c.Text("Edit46"), "");           // [Excel] VORNAME: empty reads as the program's -1
  c.SetText("Edit234", "pw");
  f.save();
  IniFile ini(file);
  EXPECT_EQ(ini.readString("Quelle", "Anzahl", ""), "2");
  EXPECT_EQ(ini.readString("Defaults", "Bestaetige_Loeschen", ""), "1");
  EXPECT_EQ(ini.readString("Ziel", "DataBaseName", ""), "morvane");
  EXPECT_EQ(ini.readString("Defaults", "DESTINATION_DBUSER", ""), "morvane");

  // Hand-written LDAP and Notes jobs: the destination table the program takes, the Notes map's count.
  EditorFixture ldap;
  ldap.loadText("ldap.ini", "[Defaults]\nldap=1\nDESTINATION_SQL=1\n");
  EXPECT_EQ(ldap.controls().Text("Edit177"), "ldap");
  EXPECT_EQ(ldap.controls().Text("Edit176"), "");  // not the PostgreSQL destination
  EditorFixture notes;
  const auto notesFile = notes.loadText("notes.ini", "[Defaults]\nnotes=1\nDESTINATION_TurboDB=1\n[Quelle]\nAnzahl=3\n"
                                                     "[QuelleNotes]\nq1=lastname\nq3=mail\n[Ziel]\n"
                                                     "DataBaseName=/srv/phone\nTableName=phone1\nindexName=id\n"
                                                     "Schluessel=id\nMerkerfeld=merker\nz1=name\nz3=email\n");
  notes.save();
  EXPECT_EQ(Read(notesFile, "Quelle", "Anzahl"), "3");
  EXPECT_EQ(Read(notesFile, "QuelleNotes", "AKZ17"), "0");
}

// A box in use whose text is not a valid number for its key stops the save with the field's label; nothing
// is replaced in silence. Empty boxes save their key's default.
TEST(JobFileSave, NumbersThatAreNotValidAreReported) {
  const struct {
    const char* edit;
    const char* text;
    const char* page;
    const char* message;
  } cases[] = {
      {"Edit235", "abc", "TabSheet1",
       "Telephony location index for the run (0: keep the current location): \"abc\" is not a whole number"},
      {"Edit248", "port389", "TabSheet6", "Port: \"port389\" is not a port number from 1 to 65535"},
      {"Edit9", "99999999999", "TabSheet3", "Port: \"99999999999\" is not a port number from 1 to 65535"},
      {"Edit3", "12345678901234567890", "TabSheet1",
       "Outside line code: \"12345678901234567890\" is not an outside-line code (digits only, at most 10)"},
      {"Edit43", "-1", "TabSheet5", "Size of the phone field: \"-1\" is not a whole number of 0 or more"},
  };
  for (const auto& testCase : cases) {
    EditorFixture f;
    const auto file = f.loadNew("job.ini");
    auto& c = f.controls();
    FillDbaseToPostgres(c);
    if (std::string(testCase.edit) == "Edit43") {  // the names group is in use while its option is on
      c.SetChecked("CheckBox20", true);
      SetTexts(c, {{"Edit39", "wx"}, {"Edit40", "name"}, {"Edit42", "buero"}});
    }
    c.SetText(testCase.edit, testCase.text);
    const std::string before = f.fileText("job.ini");
    EXPECT_FALSE(f.editor().SaveJobFile(false)) << testCase.edit;
    EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{testCase.message});
    EXPECT_EQ(f.editor().CurrentPage(), testCase.page) << testCase.edit;
    EXPECT_EQ(f.fileText("job.ini"), before);
  }
}

// Boxes that the chosen source does not use keep the conversions of the job file: their text is not checked.
TEST(JobFileSave, IntegerBoxesNotInUseSaveTheirFallbackForText) {
  EditorFixture f;
  const auto file = f.loadNew("job.ini");
  auto& c = f.controls();
  FillDbaseToPostgres(c);
  c.SetText("Edit24", "letters");   // [QuelleLdap] extern_ab
  c.SetText("Edit238", "letters");  // [Tobit] extern_ab: loads 3, saves 0
  c.SetText("Edit235", "");         // [Defaults] location_index
  c.SetText("Edit43", "12");
  c.SetText("Edit44", "  +49 ");
  f.save();
  EXPECT_EQ(Read(file, "QuelleLdap", "extern_ab"), "0");
  EXPECT_EQ(Read(file, "Tobit", "extern_ab"), "0");
  EXPECT_EQ(Read(file, "Defaults", "location_index"), "1");
  EXPECT_EQ(Read(file, "WendrixNames", "wxnames_line_size"), "12");
  // Saved as typed: quoted, so that harvelo reads the blanks too (and trims them itself).
  EXPECT_NE(f.fileText("job.ini").find("wxnames_line_prefix=\"  +49 \"\r\n"), std::string::npos);
  EXPECT_EQ(Read(file, "WendrixNames", "wxnames_line_prefix"), "  +49 ");
  f.editor().LoadJobFile(file);
  EXPECT_EQ(c.Text("Edit44"), "+49");
}

TEST(JobFileLoad, LastSourceFlagWinsAndSavesAlone) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", "[Defaults]\nsource_sql=1\nldap=1\nDESTINATION_TurboDB=0\n[Ziel]\n"
                                          "DataBaseName=morvane\nTableName=ldap\n");
  auto& c = f.controls();
  EXPECT_TRUE(c.Checked("CheckBox13"));
  EXPECT_FALSE(c.Checked("CheckBox11"));
  EXPECT_TRUE(c.Checked("CheckBox19"));  // LDAP structure
  c.SetText("Edit234", "pw");
  f.save();
  EXPECT_EQ(Read(file, "Defaults", "source_sql"), "0");
  EXPECT_EQ(Read(file, "Defaults", "ldap"), "1");
  EXPECT_EQ(Read(file, "Defaults", "DESTINATION_postgres"), "1");
  for (const char* key : {"DESTINATION_TurboDB", "DESTINATION_SQL", "DESTINATION_dbase"}) {
    EXPECT_EQ(Read(file, "Defaults", key), "0") << key;
  }
  for (const char* key : {"sql", "DataBaseName", "TableName", "IndexName"}) {
    EXPECT_EQ(Read(file, "Quelle", key), "") << key;
  }
  f.editor().LoadJobFile(file);
  EXPECT_TRUE(c.Checked("CheckBox19"));
  EXPECT_FALSE(c.Checked("CheckBox7"));
}

// A hand-written LDAP job into TurboDB loads as the LDAP structure, which the editor stores as PostgreSQL.
TEST(JobFileLoad, DestinationKindsFromTheFile) {
  struct Case {
    const char* text;
    const char* checkedBox;
  };
  const Case cases[] = {
      {"[Defaults]\nDESTINATION_TurboDB=1\n", "CheckBox6"},
      {"[Defaults]\nDESTINATION_SQL=1\n", "CheckBox8"},
      {"[Defaults]\nDESTINATION_dbase=1\nDESTINATION_TurboDB=1\n", "CheckBox15"},  // the last one set wins
      {"[Defaults]\n", "CheckBox7"},
      {"[Defaults]\noutlook=1\n", "CheckBox68"},
      {"[Defaults]\ntobit=1\nDESTINATION_TurboDB=1\n", "CheckBox6"},
      // The file's flags are set as they stand, also on a box the source rule disabled.
      {"[Defaults]\ngroupwise=1\nDESTINATION_SQL=1\n", "CheckBox8"},
      {"[Defaults]\nldap=1\n[Excel]\naktiv=1\n", "CheckBox19"},  // Excel turned LDAP off; it is checked again
  };
  for (const auto& testCase : cases) {
    EditorFixture f;
    f.loadText("job.ini", testCase.text);
    int checked = 0;
    for (const char* box : {"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox15", "CheckBox19", "CheckBox68"}) {
      checked += f.controls().Checked(box) ? 1 : 0;
    }
    EXPECT_EQ(checked, 1) << testCase.text;
    EXPECT_TRUE(f.controls().Checked(testCase.checkedBox)) << testCase.text;
  }
}

TEST(JobFileSave, DestinationLoginOnlyWhileItsGroupIsShown) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", "[Defaults]\nDESTINATION_DBUSER=old\nDESTINATION_DBPW=OLDSTORED\n"
                                          "DESTINATION_TurboDB=1\n");
  auto& c = f.controls();
  EXPECT_EQ(c.Text("Edit6"), "old");
  EXPECT_EQ(c.Text("Edit233"), "old");
  EXPECT_EQ(c.Text("Edit7"), "OLDSTORED");  // not cipher text: the stored value is the password
  c.SetText("Edit6", "new");
  c.SetText("Edit233", "new");
  FillDbaseToPostgres(c);
  c.SetText("Edit9", "5432");
  f.save();
  EXPECT_EQ(Read(file, "Defaults", "DESTINATION_DBUSER"), "old");
  EXPECT_EQ(Read(file, "Defaults", "DESTINATION_DBPW"), "OLDSTORED");

  c.SetChecked("CheckBox8", true);  // ODBC destination: its login group is shown
  f.save();
  EXPECT_EQ(Read(file, "Defaults", "DESTINATION_DBUSER"), "new");
  EXPECT_EQ(DecryptStoredPassword(Read(file, "Defaults", "DESTINATION_DBPW")), "OLDSTORED");
}

TEST(JobFileSave, LdapUserPlaceholderKeepsTheStoredUser) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", "[Defaults]\nldap=1\n[QuelleLdap]\nUser=CN=reader\n[Ziel]\n"
                                          "DataBaseName=morvane\nTableName=ldap\n");
  auto& c = f.controls();
  c.SetText("Edit234", "pw");
  f.editor().Click("Button12");
  EXPECT_EQ(c.Text("Edit20"), std::string(kLdapUserPlaceholder));
  f.save();
  EXPECT_EQ(Read(file, "QuelleLdap", "User"), "CN=reader");
  c.SetText("Edit20", "CN=writer");
  f.save();
  EXPECT_EQ(Read(file, "QuelleLdap", "User"), "CN=writer");
}

TEST(JobFileSave, FieldCountIsTheHighestFilledField) {
  EditorFixture f;
  const auto file = f.loadNew("job.ini");
  auto& c = f.controls();
  FillDbaseToPostgres(c);
  for (int n = 1; n <= 31; ++n) c.SetText(SourceFieldEdit(n), "");
  c.SetText(SourceFieldEdit(3), "firma");
  for (int n = 1; n <= 26; ++n) c.SetText(NotesFieldEdit(n), "");
  f.save();
  EXPECT_EQ(Read(file, "Quelle", "Anzahl"), "3");
  EXPECT_EQ(Read(file, "QuelleNotes", "Anzahl"), "0");
}

// The program maps the rows up to [Quelle] Anzahl. A map saved untouched keeps the file's count: a file may
// count fewer rows than it fills (rows kept for later) or rows beyond the form's 31 (up to the program's 39,
// kept as the keys the editor does not show are kept). An edited map is counted again, rows beyond the form's
// still counted.
TEST(JobFileSave, UntouchedMapKeepsTheFilesFieldCount) {
  const std::string job =
      "[Defaults]\nDESTINATION_TurboDB=1\n[Quelle]\nDataBaseName=/srv/in\nTableName=people.dbf\nIndexName=ID\n"
      "Schluessel=ID\nq1=NAME\nq2=VORNAME\nq3=FIRMA\nq4=BUERO\nq5=MOBIL\n[Ziel]\nDataBaseName=/srv\n"
      "TableName=phonebook\nindexName=id\nSchluessel=id\nMerkerfeld=merker\nz1=name\nz2=vorname\nz3=firma\n"
      "z4=buero\nz5=mobil\n";
  const struct {
    const char* count;
    const char* more;  // further keys of [Quelle] and [Ziel]
    const char* edited;
  } cases[] = {{"3", "", "5"}, {"32", "q32=FIRMA", "32"}, {"0", "", "5"}};
  for (const auto& testCase : cases) {
    std::string text = job;
    text.replace(text.find("q1="), 0, std::string("Anzahl=") + testCase.count + "\n" + testCase.more + "\n");
    if (*testCase.more != '\0') text += "z32=info1\n";
    for (const bool edit : {false, true}) {
      EditorFixture f;
      const auto file = f.loadText("job.ini", text);
      if (edit) f.controls().SetText(SourceFieldEdit(1), "NACHNAME");
      f.save();
      EXPECT_EQ(Read(file, "Quelle", "Anzahl"), edit ? testCase.edited : testCase.count) << text << edit;
      if (*testCase.more != '\0') {
        EXPECT_EQ(Read(file, "Quelle", "q32"), "FIRMA");
        EXPECT_EQ(Read(file, "Ziel", "z32"), "info1");
      }
    }
  }
}

// Values are kept whole, however long (the runner's readers cut at 2,047 characters; HarveloLDS and the next
// version of a reader may not).
TEST(JobFileSave, LongValuesAreKeptWhole) {
  EditorFixture f;
  const std::string path(3000, 'p');
  const auto file = f.loadText("job.ini", "[LDS]\npath=OU=" + path + "\nunknown=" + path + "\n");
  EXPECT_EQ(f.controls().Text("Edit251"), "OU=" + path);
  FillDbaseToPostgres(f.controls());
  f.save();
  const std::string saved = f.fileText("job.ini");
  EXPECT_NE(saved.find("\npath=OU=" + path + "\n"), std::string::npos);
  EXPECT_NE(saved.find("\nunknown=" + path + "\n"), std::string::npos);
}

// Values whose meaning depends on their quotes (blanks or a tab at an end, quotes that belong to the value), read
// by harvelo's reader (the INI engine as harvelo opens a job file): a job opened and saved untouched, or saved
// under another name, reads each as it did and keeps its line as written; a value typed into the form reads
// back as typed.
TEST(JobFileSave, ValuesWhoseQuotesMatterKeepTheirMeaning) {
  struct Quoted {
    const char* section;
    const char* key;
    const char* edit;
    std::string line;   // as written by hand
    std::string value;  // as harvelo reads it
  };
  const Quoted values[] = {
      {"CSV", "delimiter", "Edit13", "delimiter=\" \"", " "},
      {"CSV", "delimiter", "Edit13", "delimiter=\"\t\"", "\t"},
      {"CSV", "kopfnummer", "Edit107", "kopfnummer=\" 0711\"", " 0711"},
      {"Excel", "kopfnummer", "Edit75", "kopfnummer = '0711 '", "0711 "},
      {"QuelleLdap", "Suchstring", "Edit23", "Suchstring=\"'person'\"", "'person'"},
  };
  for (const auto& quoted : values) {
    const std::string job = std::string(kValidTableJob) + "[" + quoted.section + "]\n" + quoted.line + "\n";
    for (const bool saveAs : {false, true}) {
      EditorFixture f;
      const auto file = f.loadText("job.ini", job);
      ASSERT_EQ(IniFile(file).readString(quoted.section, quoted.key, "<missing>"), quoted.value) << quoted.line;
      EXPECT_EQ(f.controls().Text(quoted.edit), quoted.value) << quoted.line;
      const auto saved = saveAs ? f.path("copy.ini") : file;
      if (saveAs) {
        ASSERT_TRUE(f.editor().SaveJobFileAs(saved));
      } else {
        f.save();
      }
      EXPECT_EQ(IniFile(saved).readString(quoted.section, quoted.key, "<missing>"), quoted.value)
          << quoted.line << (saveAs ? " (save as)" : "");
      EXPECT_NE(test::ReadFile(saved).find("\n" + quoted.line + "\n"), std::string::npos) << test::ReadFile(saved);
    }
    EditorFixture f;
    const auto file = f.loadText("job.ini", kValidTableJob);
    f.controls().SetText(quoted.edit, quoted.value);
    f.save();
    EXPECT_EQ(IniFile(file).readString(quoted.section, quoted.key, "<missing>"), quoted.value) << "typed " << quoted.line;
    EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged) << quoted.line;
  }
}

TEST(JobFileLists, FolderListsRenumberAndDropStaleKeys) {
  EditorFixture f;
  std::string text = "[Defaults]\noutlook=1\n[Ziel]\nDataBaseName=morvane\nTableName=outlook_shared\n"
                     "[OutlookShared]\nfolder_count=5\n";
  for (int i = 0; i < 5; ++i) {
    text += "folder" + std::to_string(i) + "=F" + std::to_string(i) + "\nentryID" + std::to_string(i) + "=E" +
            std::to_string(i) + "\nstoreID" + std::to_string(i) + "=S" + std::to_string(i) + "\n";
  }
  text += "[Tobit]\nfolder_count=3\nfolder0=A\nfolder2=C\n[Groupwise]\nfolder_count=2\nfolder0=G\nfolder1=\n";
  const auto file = f.loadText("job.ini", text);
  auto& c = f.controls();
  EXPECT_EQ(c.Items("ListBox6").size(), 5u);
  EXPECT_EQ(c.Items("ListBox8")[4], "S4");
  EXPECT_EQ(c.Items("ListBox3"), (std::vector<std::string>{"A", "C"}));  // folder1 missing
  EXPECT_EQ(c.Items("ListBox9"), (std::vector<std::string>{"G"}));

  c.SetItems("ListBox6", {"F0", "", "F4"});  // an empty entry is dropped with its IDs
  c.SetItems("ListBox7", {"E0", "E1", "E4"});
  c.SetItems("ListBox8", {"S0", "S1", "S4"});
  c.SetText("Edit234", "pw");
  f.save();
  IniFile ini(file);
  EXPECT_EQ(ini.readString("OutlookShared", "folder_count", ""), "2");
  EXPECT_EQ(ini.readString("OutlookShared", "folder1", ""), "F4");
  EXPECT_EQ(ini.readString("OutlookShared", "entryID1", ""), "E4");
  EXPECT_EQ(ini.readString("OutlookShared", "storeID1", ""), "S4");
  for (int i = 2; i < 5; ++i) {
    for (const char* prefix : {"folder", "entryID", "storeID"}) {
      EXPECT_FALSE(ini.valueExists("OutlookShared", prefix + std::to_string(i))) << prefix << i;
    }
  }
  EXPECT_EQ(ini.readString("Tobit", "folder_count", ""), "2");
  EXPECT_EQ(ini.readString("Tobit", "folder1", ""), "C");
  EXPECT_FALSE(ini.valueExists("Tobit", "folder2"));
}

TEST(JobFileLists, MemoListsKeepNumberedKeysAboveTheCount) {
  EditorFixture f;
  const auto file = f.loadText("job.ini",
                               "[Defaults]\nldap=1\n[Ziel]\nDataBaseName=morvane\nTableName=ldap\n[WendrixTemplate]\ntab_count=5\ntab1=A\ntab2=B\ntab3=\ntab4=D\n"
                               "tab5=E\n[QuelleLdap]\nldap_rawtel1_list_count=2\nldap_rawtel1_list_1=0711\n"
                               "ldap_rawtel1_list_2=089\n");
  auto& c = f.controls();
  EXPECT_EQ(c.Items("Memo2"), (std::vector<std::string>{"A", "B", "D", "E"}));  // tab3 empty: skipped
  EXPECT_EQ(c.Items("Memo3"), (std::vector<std::string>{"0711", "089"}));
  c.SetItems("Memo2", {"X", "", "Z"});
  c.SetText("Edit234", "pw");
  f.save();
  IniFile ini(file);
  EXPECT_EQ(ini.readString("WendrixTemplate", "tab_count", ""), "3");
  EXPECT_EQ(ini.readString("WendrixTemplate", "tab2", "<missing>"), "");  // empty lines are written
  EXPECT_EQ(ini.readString("WendrixTemplate", "tab3", ""), "Z");
  EXPECT_EQ(ini.readString("WendrixTemplate", "tab4", ""), "D");
  EXPECT_EQ(ini.readString("WendrixTemplate", "tab5", ""), "E");
}

// A damaged count does not make the load run through billions of keys (it would hang here).
TEST(JobFileLists, HugeCountsLoadWhatTheFileHolds) {
  EditorFixture f;
  f.loadText("job.ini",
             "[OutlookShared]\nfolder_count=2147483647\nfolder0=A\n[WendrixTemplate]\ntab_count=2147483647\n"
             "tab1=T\n[Tobit]\nfolder_count=-5\nfolder0=X\n");
  EXPECT_EQ(f.controls().Items("ListBox6"), std::vector<std::string>{"A"});
  EXPECT_EQ(f.controls().Items("Memo2"), std::vector<std::string>{"T"});
  EXPECT_TRUE(f.controls().Items("ListBox3").empty());
}

// A file written on Windows: Windows-1252 text, CRLF, comments, blank lines, keys and sections the editor does
// not know. Loading and saving changes only the lines of keys the editor owns (and appends missing ones).
TEST(JobFileSave, HandWrittenWindowsFileKeepsWhatTheEditorDoesNotOwn) {
  EditorFixture f;
  const std::string original =
      "; Nachtjob M\xfcnchen\r\n"
      "[Defaults]\r\n"
      "Auto=02:30\r\n"
      "Vorwahl=089\r\n"
      "; Ziel ist der Morvane-Server\r\n"
      "DESTINATION_postgres=1\r\n"
      "DESTINATION_DBPW=plain\r\n"
      "\r\n"
      "[Quelle]\r\n"
      "DataBaseName=C:\\Daten\\Stra\xdf" "e\r\n"
      "TableName=input.dbf\r\n"
      "IndexName=ID\r\n"
      "Schluessel=ID\r\n"
      "convert3=1\r\n"
      "[Ziel]\r\n"
      "DataBaseName=morvane\r\n"
      "TableName=phone5\r\n"
      "indexName=id\r\n"
      "Schluessel=id\r\n"
      "Merkerfeld=merker\r\n"
      "ID=refcode\r\n"
      "[Eigenes]\r\n"
      "Notiz=bitte nicht l\xf6schen\r\n";
  const auto file = f.loadText("job.ini", original);
  EXPECT_EQ(f.controls().Text("Edit138"), "C:\\Daten\\Stra\xc3\x9f" "e");
  EXPECT_EQ(f.controls().Text("Edit234"), "plain");
  f.save();
  const std::string saved = f.fileText("job.ini");
  EXPECT_EQ(saved.find('\n'), saved.find("\r\n") + 1);  // CRLF kept
  EXPECT_EQ(saved.find("\n\n"), std::string::npos);
  for (const char* kept : {"; Nachtjob M\xc3\xbcnchen\r\n[Defaults]\r\nAuto=02:30\r\nVorwahl=089\r\n",
                           "; Ziel ist der Morvane-Server\r\nDESTINATION_postgres=1\r\n", "convert3=1\r\n",
                           "ID=refcode\r\n", "[Eigenes]\r\nNotiz=bitte nicht l\xc3\xb6schen\r\n",
                           "DataBaseName=C:\\Daten\\Stra\xc3\x9f" "e\r\n"}) {
    EXPECT_NE(saved.find(kept), std::string::npos) << kept;
  }
  // Every line of the original is still there in its order, but for the lines of keys the editor owns.
  std::set<std::string> owned;
  for (const auto& spec : EditorControls()) {
    for (const auto& binding : spec.bindings) owned.insert(binding.key);
  }
  std::size_t at = 0;
  std::string utf8;  // the original's letters are all of the Latin-1 part of Windows-1252
  for (const char byte : original) text::appendUtf8(utf8, static_cast<unsigned char>(byte));
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    const std::size_t end = utf8.find("\r\n", begin);
    const std::string line = utf8.substr(begin, end - begin);
    begin = end + 2;
    const std::string key = line.substr(0, line.find('='));
    if (line.find('=') != std::string::npos && owned.count(key)) continue;
    const std::size_t found = saved.find(line + "\r\n", at);
    ASSERT_NE(found, std::string::npos) << "lost or moved: " << line;
    at = found + line.size();
  }
  IniFile ini(file);
  EXPECT_EQ(ini.readString("Defaults", "Auto", ""), "02:30");
  EXPECT_EQ(DecryptStoredPassword(ini.readString("Defaults", "DESTINATION_DBPW", "")), "plain");
  EXPECT_EQ(ini.readString("Eigenes", "Notiz", ""), "bitte nicht l\xc3\xb6schen");
  EXPECT_EQ(ini.readSectionKeys("Ziel").back(), "z31");
}

TEST(JobFileSave, ReadOnlyFileIsRefusedAndStaysAsItWas) {
  EditorFixture f;
  const auto writable = f.loadText("first.ini", "[Defaults]\nVorwahl=0711\n");
  const auto readOnly = f.path("locked.ini");
  test::WriteFile(readOnly, "[Defaults]\nVorwahl=030\n");
  ::chmod(readOnly.c_str(), 0444);
  EXPECT_FALSE(f.editor().LoadJobFile(readOnly));
  ASSERT_EQ(f.dialogs().errors.size(), 1u);
  EXPECT_NE(f.dialogs().errors[0].find("read-only"), std::string::npos);
  EXPECT_EQ(f.editor().JobFile(), writable);
  EXPECT_EQ(f.controls().Text("Edit1"), writable.string());
  EXPECT_EQ(f.controls().Text("Edit2"), "0711");
  EXPECT_EQ(f.settings().LastJobFile(""), writable);
  EXPECT_EQ(f.fileText("locked.ini"), "[Defaults]\nVorwahl=030\n");

  // Made read-only while open: the save is refused and the file is unchanged.
  FillDbaseToPostgres(f.controls());
  ::chmod(writable.c_str(), 0400);
  const std::string before = f.fileText("first.ini");
  EXPECT_FALSE(f.editor().SaveJobFile(false));
  EXPECT_EQ(f.dialogs().errors.size(), 2u);
  EXPECT_EQ(f.fileText("first.ini"), before);
}

// A value that cannot be stored in a job file stops the save before anything reaches the file.
TEST(JobFileSave, FailedWriteLeavesTheWholeFileUnchanged) {
  EditorFixture f;
  const auto file = f.loadNew("job.ini");
  FillDbaseToPostgres(f.controls());
  f.save();
  const std::string before = f.fileText("job.ini");
  f.controls().SetText("Edit2", "0711");
  f.controls().SetText("Edit256", "line\nbreak");  // [LDS] merker, written near the end
  f.dialogs().clear();
  EXPECT_FALSE(f.editor().SaveJobFile(false));
  EXPECT_EQ(f.dialogs().errors.size(), 1u);
  EXPECT_TRUE(f.dialogs().messages.empty());
  EXPECT_EQ(f.fileText("job.ini"), before);
}

constexpr uid_t kNobody = 65534;

// An administrator with sudo saves the service user's job: it keeps owner, group and mode.
TEST(JobFileSave, SaveKeepsTheFilesOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  EditorFixture f;
  const auto file = f.path("job.ini");
  test::WriteFile(file, "[Defaults]\nVorwahl=0711\n");
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(f.editor().LoadJobFile(file));
  FillDbaseToPostgres(f.controls());
  f.save();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(file, "Defaults", "Vorwahl"), "0711");
}

// A saver that may not give the file back to its owner saves all the same and says that the owner changed.
TEST(JobFileSave, SaveSaysWhenItCannotKeepTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
  test::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const auto file = dir / "job.ini";
  test::WriteFile(file, "[Defaults]\nVorwahl=0711\n");
  ::chmod(file.c_str(), 0666);
  const pid_t child = ::fork();
  if (child == 0) {  // no test macros in here: the exit status tells
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    test::ScriptedDialogs dialogs;
    JobEditor editor(dialogs, EditorSettings(RegistryStore(RegistryRoot::CurrentUser, dir / "registry")), dir.path());
    if (!editor.LoadJobFile(file)) ::_exit(3);
    FillDbaseToPostgres(editor.Controls());
    if (!editor.SaveJobFile(false)) ::_exit(4);
    const bool said = dialogs.messages.size() == 2 &&
                      dialogs.messages[1].rfind("The job file " + file.string() +
                                                " could not keep its owner: it belonged to root:root and now "
                                                "belongs to nobody:", 0) == 0;
    ::_exit(said ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(file, "Defaults", "Vorwahl"), "0711");
  EXPECT_EQ(Read(file, "Quelle", "TableName"), "input.dbf");
}

// Starts a process that has `file` open (and nothing more) until it is killed; its process id.
pid_t HoldOpen(const std::filesystem::path& file) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t holder = ::fork();
  if (holder == 0) {
    const char byte = ::open(file.c_str(), O_RDONLY) >= 0 ? 'y' : 'n';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  const bool opened = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
  ::close(ready[0]);
  return opened ? holder : -1;
}

// A save stopped at its rename leaves the old file and a temporary copy of the job beside it (passwords
// encrypted); the next start (opening the job) or save removes the copy. Files of the user's whose names
// merely look alike (a hidden backup ".job.ini.backup": a dot, the name, a dot, six characters) stay, and so
// does a file of the temporary name that another process has open without the lock of a running save (a
// backup reading it, a program of its own), until nobody has it open.
TEST(JobFileSave, CopiesLeftByAStoppedSaveAreRemovedAtOpenAndSave) {
  EditorFixture f;
  const auto file = f.path("job.ini");
  test::WriteFile(file, "[Defaults]\nVorwahl=0711\n");
  const auto copy = f.path(".job.ini.harvelo-save-Q7xk2P.tmp");
  test::WriteFile(copy, "[Defaults]\nVorwahl=0711\nDBPW=0A1B2C\n");
  const auto held = f.path(".job.ini.harvelo-save-Hd4pX2.tmp");
  test::WriteFile(held, "another program's data\n");
  const pid_t holder = HoldOpen(held);
  ASSERT_GT(holder, 0);
  const char* users[] = {".job.ini.backup", ".job.ini.Q7xk2P"};
  for (const char* name : users) test::WriteFile(f.path(name), "[Defaults]\nVorwahl=030\n");
  ASSERT_TRUE(f.editor().LoadJobFile(file));
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(f.fileText("job.ini"), "[Defaults]\nVorwahl=0711\n");
  test::WriteFile(copy, "[Defaults]\n");
  FillDbaseToPostgres(f.controls());
  f.save();
  EXPECT_FALSE(std::filesystem::exists(copy));
  for (const char* name : users) EXPECT_EQ(f.fileText(name), "[Defaults]\nVorwahl=030\n") << name;
  EXPECT_EQ(f.fileText(held.filename().string()), "another program's data\n");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(f.editor().LoadJobFile(file));
  EXPECT_FALSE(std::filesystem::exists(held));
}

// Root may take a write lease on any file, so that nobody having it open says nothing about whose it is: a
// file of the temporary name that belongs to another user (nobody has it open) stays through the editor's
// start on the job and a save, while root's own leftover beside it goes.
TEST(JobFileSave, AnotherUsersLeftoverCopyStaysWhenRootStartsAndSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  EditorFixture f;
  const auto file = f.path("job.ini");
  test::WriteFile(file, "[Defaults]\nVorwahl=0711\n");
  const auto own = f.path(".job.ini.harvelo-save-Q7xk2P.tmp");
  const auto others = f.path(".job.ini.harvelo-save-Nb0dY5.tmp");
  test::WriteFile(others, "[Defaults]\nDBPW=0A1B2C\n");
  ASSERT_EQ(::chown(others.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(others.c_str(), 0600), 0);
  test::WriteFile(own, "[Defaults]\n");
  f.settings().SetLastJobFile(file);
  test::ScriptedDialogs dialogs;
  JobEditor started(dialogs, f.settings(), f.path("bin"));
  started.FormCreate();
  ASSERT_EQ(started.JobFile(), file);
  EXPECT_FALSE(std::filesystem::exists(own));
  test::WriteFile(own, "[Defaults]\n");
  FillDbaseToPostgres(started.Controls());
  ASSERT_TRUE(started.SaveJobFile(true));
  EXPECT_FALSE(std::filesystem::exists(own));
  struct stat info {};
  ASSERT_EQ(::stat(others.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(f.fileText(others.filename().string()), "[Defaults]\nDBPW=0A1B2C\n");
}

TEST(JobFileSave, NewFilesAreCreatedForTheOwnerOnly) {
  EditorFixture f;
  const auto file = f.loadNew("job.ini");
  FillDbaseToPostgres(f.controls());
  f.save();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace harvelo::editor
