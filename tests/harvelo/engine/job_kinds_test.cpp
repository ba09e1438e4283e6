#include "harvelo/engine/job_kinds.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "job_fixture.h"
#include "harvelo/engine/job_state.h"

namespace harvelo::engine {
namespace {

// --- Source x destination: message, own area code, delete box --------------------------------------------

struct SourceSetup {
  const char* name;
  const char* jobText;
  bool ownRules;  // LDAP, Outlook, Tobit, GroupWise
};

struct DestinationSetup {
  const char* name;
  const char* switchLine;
};

const SourceSetup kSources[] = {
    {"Table", "[Quelle]\nTableName=phone.dbf\n", false},
    {"Odbc", "[Defaults]\nSOURCE_SQL=1\n", false},
    {"Notes", "[Defaults]\nNOTES=1\n", false},
    {"Ldap", "[Defaults]\nLDAP=1\n", true},
    {"LdapTemplate", "[Defaults]\nLDAP=1\n[WendrixTemplate]\naktiv=1\n", true},
    {"Outlook", "[Defaults]\noutlook=1\n", true},
    {"Tobit", "[Defaults]\ntobit=1\n", true},
    {"Groupwise", "[Defaults]\ngroupwise=1\n", true},
};

const DestinationSetup kDestinations[] = {
    {"TurboDb", "DESTINATION_TurboDB=1"},
    {"Postgres", "DESTINATION_postgres=1"},
    {"Odbc", "DESTINATION_SQL=1"},
    {"Dbase", "DESTINATION_dbase=1"},
};

// The combination rule: which message a source gives for a destination ("" when they fit).
std::string ExpectedMessage(const std::string& source, const std::string& destination) {
  const bool postgres = destination == "Postgres";
  const bool postgresOrTurboDb = postgres || destination == "TurboDb";
  if (source == "LdapTemplate" && !postgres) return "If LDAP source to Wendrix Template destination must be postgreSQL";
  if (source == "Ldap" && !postgresOrTurboDb) return "If LDAP source destination must be postgreSQL or TurboDB";
  if (source == "Outlook" && !postgres) return "If Outlook source destination must be postgreSQL";
  if ((source == "Tobit" || source == "Groupwise") && !postgresOrTurboDb) {
    return "If Tobit or Groupwise source destination must be postgreSQL or TurboDB";
  }
  return "";
}

void PrintTo(const SourceSetup& s, std::ostream* os) { *os << s.name; }
void PrintTo(const DestinationSetup& d, std::ostream* os) { *os << d.name; }

using KindMatrixParam = std::tuple<SourceSetup, DestinationSetup>;
class KindMatrix : public ::testing::TestWithParam<KindMatrixParam> {};

TEST_P(KindMatrix, MessageAreaCodeAndDeleteBox) {
  const auto& [source, destination] = GetParam();
  // The source section comes first; the destination switch and the options go into a [Defaults] of their own,
  // which the first [Defaults] (if any) does not hide: the test writes one [Defaults] only.
  std::string text = source.jobText;
  const std::string defaults = std::string(destination.switchLine) + "\nVorwahl=0711\nLoesche_nicht_vorhandene=1\n";
  if (text.find("[Defaults]\n") != std::string::npos) {
    text.insert(text.find("[Defaults]\n") + 11, defaults);
  } else {
    text += "[Defaults]\n" + defaults;
  }
  test::StartedJob started(text);
  const std::string expected = ExpectedMessage(source.name, destination.name);

  if (expected.empty()) {
    EXPECT_TRUE(started.ui().messages.empty()) << started.ui().messages.front();
    EXPECT_FALSE(started.job().EndRequested());
  } else {
    EXPECT_EQ(started.ui().messages, std::vector<std::string>{expected});
    EXPECT_TRUE(started.job().EndRequested());
    EXPECT_EQ(started.job().GetExitStatus(), ExitStatus::CouldNotStart);
    const std::vector<std::string>& memo = started.ui().memo;
    EXPECT_NE(std::find(memo.begin(), memo.end(), "Harvelo closed - good bye"), memo.end());
  }
  EXPECT_EQ(started.job().FAreaCode, source.ownRules ? "999" : "0711");
  EXPECT_EQ(started.ui().IsChecked(Control::CheckBox1), !source.ownRules);
  EXPECT_EQ(started.ui().IsEnabled(Control::CheckBox1), !source.ownRules);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, KindMatrix,
                         ::testing::Combine(::testing::ValuesIn(kSources), ::testing::ValuesIn(kDestinations)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "To" +
                                  std::get<1>(info.param).name;
                         });

// Unattended, the message becomes an "inf" log line followed by the good-bye line; no dialog.
TEST(KindCheck, UnattendedLogsInsteadOfShowing) {
  test::StartedJob started("[Defaults]\noutlook=1\nDESTINATION_TurboDB=1\n", test::WithParameters({"/AUTO"}));
  EXPECT_TRUE(started.ui().messages.empty());
  EXPECT_TRUE(started.job().EndRequested());
  const std::string log = started.maskedLog();
  EXPECT_NE(log.find("<time> (inf): If Outlook source destination must be postgreSQL\n"
                     "<time> (inf): Harvelo closed - good bye\n"),
            std::string::npos)
      << log;
  EXPECT_NE(started.errors().find("If Outlook source destination must be postgreSQL"), std::string::npos);
}

// A hand-edited file with two source switches: each rule tests only its own flag.
TEST(KindCheck, NotesAndOutlookLeaveBothFlagsOn) {
  test::StartedJob started("[Defaults]\nNOTES=1\noutlook=1\nDESTINATION_TurboDB=1\n");
  EXPECT_TRUE(started.job().FSourceNotes);
  EXPECT_TRUE(started.job().FSourceOutlook);
  EXPECT_EQ(SourceKindOf(started.job()), TSourceKind::skNotes);
  EXPECT_EQ(started.ui().messages, std::vector<std::string>{"If Outlook source destination must be postgreSQL"});
}

TEST(KindCheck, LdapAndOutlookKeepsOutlookOff) {
  test::StartedJob started("[Defaults]\nLDAP=1\noutlook=1\nDESTINATION_TurboDB=1\n");
  EXPECT_TRUE(started.job().FSourceLdap);
  EXPECT_FALSE(started.job().FSourceOutlook);
  EXPECT_TRUE(started.ui().messages.empty());
}

// --- Derivation rules -------------------------------------------------------------------------------------

struct DestinationCase {
  bool turbo, postgres, sql, dbase;
  TDestinationKind expected;
};

TEST(DeriveDestinationKind, PrecedenceLeavesExactlyOneFlag) {
  const DestinationCase cases[] = {
      {false, false, false, false, TDestinationKind::dkPostgres},
      {true, true, true, true, TDestinationKind::dkTurboDb},
      {false, true, true, true, TDestinationKind::dkPostgres},
      {false, false, true, true, TDestinationKind::dkOdbc},
      {false, false, false, true, TDestinationKind::dkDbase},
  };
  for (const DestinationCase& c : cases) {
    KindSwitches switches;
    switches.destTurboDb = c.turbo;
    switches.destPostgres = c.postgres;
    switches.destSql = c.sql;
    switches.destDbase = c.dbase;
    JobState job;
    job.FDestinationKind = DestinationKindOf(switches);
    EXPECT_EQ(job.FDestinationKind, c.expected);
    EXPECT_EQ(job.FDestTurboDb() + job.FDestPostgres() + job.FDestOdbc() + job.FDestDbase(), 1);
  }
}

TEST(DeriveSourceKind, TableNeedsDotAndNoSqlSwitch) {
  struct Case {
    bool sourceSql, dot;
    TSourceKind expected;
  };
  for (const Case& c : {Case{false, true, TSourceKind::skTable}, Case{false, false, TSourceKind::skOdbc},
                        Case{true, true, TSourceKind::skOdbc}}) {
    KindSwitches switches;
    switches.sourceSql = c.sourceSql;
    switches.sourceTableNameHasDot = c.dot;
    JobState job;
    DeriveSourceKind(switches, job);
    EXPECT_EQ(SourceKindOf(job), c.expected);
  }
}

TEST(DeriveSourceKind, TemplateSwitchOnlyForLdap) {
  KindSwitches switches;
  switches.outlook = true;
  switches.templateActive = true;
  JobState job;
  DeriveSourceKind(switches, job);
  EXPECT_FALSE(job.FTemplateMode);
  EXPECT_FALSE(job.FSourceOdbc);  // the table/ODBC decision is not taken for an Outlook job
}

// --- Delete boxes and connection settings -----------------------------------------------------------------

TEST(DeleteBoxes, ConfirmBoxDisabledForOdbcAndPostgres) {
  for (const char* destination : {"DESTINATION_SQL=1", "DESTINATION_postgres=1"}) {
    test::StartedJob started(std::string("[Defaults]\nBestaetige_Loeschen=1\n") + destination + "\n");
    EXPECT_FALSE(started.ui().IsEnabled(Control::CheckBox2)) << destination;
    EXPECT_FALSE(started.ui().IsChecked(Control::CheckBox2)) << destination;
  }
  test::StartedJob turbo("[Defaults]\nDESTINATION_TurboDB=1\n");
  EXPECT_TRUE(turbo.ui().IsEnabled(Control::CheckBox2));
  EXPECT_TRUE(turbo.ui().IsChecked(Control::CheckBox2));  // Bestaetige_Loeschen defaults to on
  EXPECT_FALSE(turbo.ui().IsChecked(Control::CheckBox1));
}

TEST(DestinationSettings, PostgresFromDefaultsAndTemplateDatabase) {
  test::StartedJob started(
      "[Defaults]\nLDAP=1\nDESTINATION_postgres_host=db.example\nDESTINATION_postgres_port=6543\n"
      "DESTINATION_DBUSER=sync\n[Ziel]\nDatabaseName=phonebook\n[WendrixTemplate]\naktiv=1\n"
      "dest_DatabaseName=templates\n");
  const db::PgConnectionSettings& pg = started.job().PSQLDatabase1;
  EXPECT_EQ(pg.host, "db.example");
  EXPECT_EQ(pg.port, "6543");
  EXPECT_EQ(pg.user, "sync");
  EXPECT_EQ(pg.database, "templates");
  EXPECT_EQ(pg.password, "");
  EXPECT_EQ(started.job().FDestinationView, DestinationView::PSQLQuery1);

  test::StartedJob plain("[Ziel]\nDatabaseName=phonebook\n");
  EXPECT_EQ(plain.job().PSQLDatabase1.database, "phonebook");
  EXPECT_EQ(plain.job().PSQLDatabase1.host, "localhost");
  EXPECT_EQ(plain.job().PSQLDatabase1.user, "morvane");
}

TEST(DestinationSettings, TableFolderDefaultsToProgramFolderWithoutTrailingSeparator) {
  test::StartedJob empty("[Defaults]\nDESTINATION_dbase=1\n[Ziel]\nTableName=phone\nIndexName=key\n");
  EXPECT_EQ(empty.job().Table2.DatabaseName, empty.programFolder().string());
  EXPECT_EQ(empty.job().Table2.IndexName, "key");
  test::StartedJob slash("[Defaults]\nDESTINATION_TurboDB=1\n[Ziel]\nDatabaseName=/data/tables/\n");
  EXPECT_EQ(slash.job().Table4.DatabaseName, "/data/tables");
}

TEST(SourceSettings, TableAndOdbc) {
  test::StartedJob table(
      "[Defaults]\nSOURCE_SQL_CursorLib_Driver=1\n[Quelle]\nDatabaseName=/data/src/\nTableName=people.dbf\n"
      "IndexName=name\n");
  EXPECT_EQ(table.job().FSourceView, SourceView::Table1);
  EXPECT_EQ(table.job().Table1.DatabaseName, "/data/src");
  EXPECT_EQ(table.job().Database1.DatabaseName, "/data/src");
  EXPECT_EQ(table.job().Table1.TableName, "people.dbf");
  EXPECT_EQ(table.job().Hdbc1.CursorLibrary, 2);

  test::StartedJob odbc("[Defaults]\nSOURCE_SQL=1\nSOURCE_SQL_Query_cached=1\n[Quelle]\nDatabaseName=crm\n");
  EXPECT_EQ(odbc.job().FSourceView, SourceView::Query1);
  EXPECT_EQ(odbc.job().Hdbc1.DataSource, "crm");
  EXPECT_EQ(odbc.job().Hdbc1.CursorLibrary, 1);
  EXPECT_TRUE(odbc.job().Query1.Cached);
}

}  // namespace
}  // namespace harvelo::engine
