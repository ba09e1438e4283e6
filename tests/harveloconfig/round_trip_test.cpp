// Across programs: a job made in the editor, one per source and destination kind, saved and read by the
// synchronisation program's start-up to the job state the editor's form showed.
#include <gtest/gtest.h>

#include <functional>

#include "editor_fixture.h"
#include "engine_job_reader.h"
#include "harvelo/engine/job_kinds.h"
#include "harveloconfig/model/control_table.h"

namespace harvelo::editor {
namespace {

using engine::TDestinationKind;
using engine::TSourceKind;
using test::EditorFixture;

// The literal is split because \x9f followed directly by 'e' would be read as one longer hex
// escape. The non-ASCII UTF-8 text checks that a password survives the editor's save and the
// synchronisation program's read byte for byte.
const std::string kPassword = "Gr\xc3\xbc\xc3\x9f" "e-\xe2\x82\xac";  // "Grüße-€"

// Fills several edits by name in the order given, so a later pair for the same edit overrides an
// earlier one.
void Set(ControlSet& c, std::initializer_list<std::pair<const char*, const char*>> texts) {
  for (const auto& [edit, text] : texts) c.SetText(edit, text);
}

// The destination's own settings, as the editor would be filled for it.
void FillPostgres(ControlSet& c) {
  // The port is entered as text; CheckPostgres expects these four values back in PSQLDatabase1,
  // with the database name coming from FillDestinationTable.
  Set(c, {{"Edit233", "writer"}, {"Edit234", kPassword.c_str()}, {"Edit8", "db.example"}, {"Edit9", "5433"}});
}
// Only database and table vary per case; the fixed key, marker and source-name values are the ones
// CheckSourceTableMap expects as FDestKeyField, FMarkerField and FSourceNameField.
void FillDestinationTable(ControlSet& c, const char* database, const char* table) {
  Set(c, {{"Edit176", database}, {"Edit177", table}, {"Edit178", "id"}, {"Edit179", "id"}, {"Edit180", "merker"},
          {"Edit182", "sourcefield"}});
}
void FillSourceTable(ControlSet& c) {
  // The first case's check shows where these land: the path, table and index in Table1, and PERSNR
  // and ABT as the two source key fields.
  Set(c, {{"Edit138", "/srv/in"}, {"Edit139", "people.dbf"}, {"Edit140", "ID"}, {"Edit141", "PERSNR"},
          {"Edit142", "ABT"}});
  c.SetChecked("CheckBox36", true);
  // Clearing field 2 while filling field 31 checks that an empty slot inside the map survives as
  // an empty string and that the field count still reaches 31.
  c.SetText(SourceFieldEdit(2), "");
  c.SetText(SourceFieldEdit(31), "extra");
  c.SetText(DestinationFieldEdit(31), "info4");
  // Only marker 17 is set, so the checks expect FAddAkz[17] true and its neighbour 18 false.
  c.SetChecked(SourceAkzBox(17), true);
}

// One round-trip scenario: make fills the editor's controls, source and destination are the kinds
// the read job must report, and check adds the scenario's own expectations.
struct Case {
  const char* name;
  std::function<void(ControlSet&)> make;
  TSourceKind source;
  TDestinationKind destination;
  std::function<void(const engine::Job&)> check;
};

void CheckSourceTableMap(const engine::Job& job) {
  EXPECT_EQ(job.FFieldCount, 31);
  EXPECT_EQ(job.FSourceFields[1], "name");
  EXPECT_EQ(job.FSourceFields[2], "");
  EXPECT_EQ(job.FSourceFields[31], "extra");
  EXPECT_EQ(job.FDestFields[31], "info4");
  EXPECT_TRUE(job.FAddAkz[17]);
  EXPECT_FALSE(job.FAddAkz[18]);
  EXPECT_EQ(job.FSourceKeyField, "PERSNR");
  EXPECT_EQ(job.FSourceKeyField2, "ABT");
  EXPECT_TRUE(job.FSourceNameInKey);
  EXPECT_EQ(job.FDestKeyField, "id");
  EXPECT_EQ(job.FMarkerField, "merker");
  EXPECT_EQ(job.FSourceNameField, "sourcefield");
}

void CheckPostgres(const engine::Job& job, const char* database) {
  EXPECT_EQ(job.PSQLDatabase1.host, "db.example");
  EXPECT_EQ(job.PSQLDatabase1.port, "5433");
  EXPECT_EQ(job.PSQLDatabase1.user, "writer");
  EXPECT_EQ(job.PSQLDatabase1.password, kPassword);
  EXPECT_EQ(job.PSQLDatabase1.database, database);
}

// Built once on first call and shared by every later call.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {"dBase table into PostgreSQL",
       [](ControlSet& c) {
         FillSourceTable(c);
         FillPostgres(c);
         FillDestinationTable(c, "morvane", "phone5");
         Set(c, {{"Edit2", "0711"}, {"Edit3", "9"}});
       },
       TSourceKind::skTable, TDestinationKind::dkPostgres,
       [](const engine::Job& job) {
         EXPECT_EQ(job.Table1.DatabaseName, "/srv/in");
         EXPECT_EQ(job.Table1.TableName, "people.dbf");
         EXPECT_EQ(job.Table1.IndexName, "ID");
         CheckPostgres(job, "morvane");
         CheckSourceTableMap(job);
         EXPECT_EQ(job.FAreaCode, "0711");
         EXPECT_EQ(job.FAkz, "9");
       }},
      {"ODBC query into ODBC",
       [](ControlSet& c) {
         c.SetChecked("CheckBox11", true);
         c.SetChecked("CheckBox8", true);
         FillSourceTable(c);
         // Must follow FillSourceTable, which writes "/srv/in" into Edit138; this replaces it with
         // the data source name that Hdbc1.DataSource is then expected to hold.
         Set(c, {{"Edit138", "PersonnelDSN"}, {"Edit4", "reader"}, {"Edit5", kPassword.c_str()}});
         c.SetChecked("CheckBox21", true);
         c.SetChecked("CheckBox10", true);
         FillDestinationTable(c, "PhoneDSN", "phonebook");
       },
       TSourceKind::skOdbc, TDestinationKind::dkOdbc,
       [](const engine::Job& job) {
         EXPECT_EQ(job.Hdbc1.DataSource, "PersonnelDSN");
         // The two connections are expected to differ: cursor library 2 and an uncached query on
         // the source side, 1 and a cached query on the destination side.
         EXPECT_EQ(job.Hdbc1.CursorLibrary, 2);
         EXPECT_FALSE(job.Query1.Cached);
         EXPECT_EQ(job.Hdbc2.DataSource, "PhoneDSN");
         EXPECT_EQ(job.Hdbc2.CursorLibrary, 1);
         EXPECT_TRUE(job.Query2.Cached);
         CheckSourceTableMap(job);
       }},
      {"Notes into TurboDB",
       [](ControlSet& c) {
         c.SetChecked("CheckBox12", true);
         c.SetChecked("CheckBox6", true);
         Set(c, {{"Edit17", "notes01/Acme"}, {"Edit215", kPassword.c_str()}});
         FillDestinationTable(c, "/srv/phone", "phone1.dat");
         c.SetText(NotesFieldEdit(26), "comment");
         c.SetChecked("CheckBox33", false);  // q18
       },
       TSourceKind::skNotes, TDestinationKind::dkTurboDb,
       [](const engine::Job& job) {
         EXPECT_EQ(job.Table4.DatabaseName, "/srv/phone");
         EXPECT_EQ(job.Table4.TableName, "phone1.dat");
         EXPECT_EQ(job.Table4.IndexName, "id");
         EXPECT_EQ(job.FFieldCount, 26);  // [Quelle] Anzahl is the Notes map's count for a Notes job
         EXPECT_EQ(job.FSourceFields[1], "lastname");
         EXPECT_EQ(job.FSourceFields[26], "comment");
         EXPECT_TRUE(job.FAddAkz[17]);
         EXPECT_FALSE(job.FAddAkz[18]);
       }},
      {"CSV import into dBase",
       [](ControlSet& c) {
         c.SetChecked("CheckBox17", true);
         c.SetChecked("CheckBox15", true);
         c.SetText("Edit12", "/srv/import/people.csv");
         FillSourceTable(c);
         FillDestinationTable(c, "/srv/phone", "standard.dbf");
       },
       TSourceKind::skTable, TDestinationKind::dkDbase,
       [](const engine::Job& job) {
         EXPECT_EQ(job.Table2.DatabaseName, "/srv/phone");
         EXPECT_EQ(job.Table2.TableName, "standard.dbf");
         // The destination goes to Table2 while Table1 still carries the source table from
         // FillSourceTable.
         EXPECT_EQ(job.Table1.TableName, "people.dbf");
       }},
      {"LDAP into the ldap layout",
       [](ControlSet& c) {
         c.SetChecked("CheckBox13", true);
         FillPostgres(c);
         // Edit183's "5" is expected as FRawTel1MinLength, and the two Memo3 lines as
         // FRawTel1Prefixes, in order.
         Set(c, {{"Edit176", "morvane"}, {"Edit177", "ldap"}, {"Edit182", "sourcefield"}, {"Edit183", "5"}});
         c.SetItems("Memo3", {"0711", "089"});
       },
       TSourceKind::skLdap, TDestinationKind::dkPostgres,
       [](const engine::Job& job) {
         CheckPostgres(job, "morvane");
         EXPECT_FALSE(job.FTemplateMode);
         EXPECT_EQ(job.FRawTel1MinLength, 5);
         EXPECT_EQ(job.FRawTel1Prefixes, (std::vector<std::string>{"0711", "089"}));
       }},
      {"LDAP into a Wendrix template",
       [](ControlSet& c) {
         c.SetChecked("CheckBox13", true);
         c.SetChecked("CheckBox70", true);
         FillPostgres(c);
         // Edit216 names the template database, which CheckPostgres then expects instead of
         // "morvane"; the leading space in Edit221 is expected to be gone in FTemplateLinePrefix.
         Set(c, {{"Edit176", "morvane"}, {"Edit177", "ldap"}, {"Edit216", "wxdb"}, {"Edit218", "tpl2"},
                 {"Edit220", "12"}, {"Edit221", " IP Office Phone: "}});
         // Three lines here are expected to give FTemplateTabCount 3.
         c.SetItems("Memo2", {"A-F", "G-M", "N-Z"});
       },
       TSourceKind::skLdap, TDestinationKind::dkPostgres,
       [](const engine::Job& job) {
         EXPECT_TRUE(job.FTemplateMode);
         CheckPostgres(job, "wxdb");
         EXPECT_EQ(job.FTemplateName, "tpl2");
         EXPECT_EQ(job.FTemplateLineSize, 12);
         EXPECT_EQ(job.FTemplateLinePrefix, "IP Office Phone: ");
         EXPECT_EQ(job.FTemplateTabCount, 3);
         EXPECT_EQ(job.FTemplateNameField1, "displayname");
       }},
      {"Outlook into the outlook_shared layout",
       [](ControlSet& c) {
         c.SetChecked("CheckBox69", true);
         c.SetItems("ListBox6", {"Contacts"});
         c.SetItems("ListBox7", {"E1"});
         c.SetItems("ListBox8", {"S1"});
         FillPostgres(c);
         Set(c, {{"Edit176", "morvane"}, {"Edit177", "outlook_shared"}});
       },
       TSourceKind::skOutlook, TDestinationKind::dkPostgres,
       [](const engine::Job& job) { CheckPostgres(job, "morvane"); }},
      {"Tobit into TurboDB",
       [](ControlSet& c) {
         c.SetChecked("CheckBox6", true);
         c.SetChecked("CheckBox82", true);
         Set(c, {{"Edit176", "/srv/phone"}, {"Edit177", "phone1.dat"}});
       },
       TSourceKind::skTobit, TDestinationKind::dkTurboDb,
       [](const engine::Job& job) { EXPECT_EQ(job.Table4.TableName, "phone1.dat"); }},
      {"GroupWise into PostgreSQL",
       [](ControlSet& c) {
         c.SetChecked("CheckBox83", true);
         FillPostgres(c);
         Set(c, {{"Edit176", "morvane"}, {"Edit177", "phone7"}});
       },
       TSourceKind::skGroupwise, TDestinationKind::dkPostgres,
       [](const engine::Job& job) { CheckPostgres(job, "morvane"); }},
  };
  return cases;
}

// Each case gets a fresh fixture and job file, and SCOPED_TRACE names the case in any failure
// message.
TEST(RoundTrip, EditorJobsReadBySynchronisationProgram) {
  for (const auto& testCase : Cases()) {
    SCOPED_TRACE(testCase.name);
    EditorFixture f;
    const auto file = f.loadNew("job.ini");
    testCase.make(f.controls());
    f.save();
    test::EngineJob started(file);
    const engine::Job& job = started.job();
    // On failure the engine's start-up errors are printed beside the assertion.
    EXPECT_FALSE(started.job().EndRequested()) << started.errors();
    EXPECT_TRUE(engine::CombinationProblems(job).empty());
    EXPECT_EQ(engine::SourceKindOf(job), testCase.source);
    EXPECT_EQ(job.FDestinationKind, testCase.destination);
    EXPECT_EQ(job.FSourceName, "harveloJOB");
    // Only an ODBC source may leave FSourceOdbc set.
    EXPECT_FALSE(job.FSourceOdbc && testCase.source != TSourceKind::skOdbc);
    testCase.check(job);

    // Loaded again, the editor shows what it saved: a second save changes nothing.
    ASSERT_TRUE(f.editor().LoadJobFile(file));
    // Reloading the saved file must leave the form reported as unchanged, so the save loses
    // nothing the form shows.
    EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);
  }
}

// A hand-written LDAP job into TurboDB keeps its destination through a save.
TEST(RoundTrip, HandWrittenLdapJobIntoTurboDbStaysTurboDb) {
  EditorFixture f;
  // Written with CRLF line endings.
  const auto file = f.loadText("job.ini",
                               "[Defaults]\r\nldap=1\r\nDESTINATION_TurboDB=1\r\n[Ziel]\r\nDataBaseName=/srv/phone\r\n"
                               "TableName=ldap.dat\r\nQuellenfeld=sourcefield\r\n");
  auto& c = f.controls();
  // Loading alone must select TurboDB as the destination and hide the PostgreSQL-only controls,
  // while the source-name edit stays visible.
  EXPECT_TRUE(c.Checked("CheckBox6"));
  EXPECT_FALSE(c.Visible("GroupBox17"));  // no PostgreSQL login to fill in
  EXPECT_FALSE(c.Visible("Edit179"));
  EXPECT_TRUE(c.Visible("Edit182"));
  f.save();
  test::EngineJob started(file);
  EXPECT_EQ(engine::SourceKindOf(started.job()), TSourceKind::skLdap);
  EXPECT_EQ(started.job().FDestinationKind, TDestinationKind::dkTurboDb);
  EXPECT_TRUE(engine::CombinationProblems(started.job()).empty());
  EXPECT_EQ(started.job().Table4.TableName, "ldap.dat");

  // Choosing the LDAP source again gives the ldap layout in PostgreSQL.
  c.SetChecked("CheckBox13", false);
  c.SetChecked("CheckBox13", true);
  EXPECT_TRUE(c.Checked("CheckBox19"));
  FillPostgres(c);
  f.save();
  test::EngineJob again(file);
  EXPECT_EQ(again.job().FDestinationKind, TDestinationKind::dkPostgres);
}

}  // namespace
}  // namespace harvelo::editor
