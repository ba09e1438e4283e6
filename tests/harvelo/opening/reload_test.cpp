// "Reload Source and Destination": the job file's changes are taken up, the reload's own messages and
// log line appear, and what the reload must not read again keeps its state.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "opening_fixture.h"
#include "sqlite_test_file.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

using engine::Control;

class Reload : public ::testing::Test {
 protected:
  void SetUp() override {
    sqliteExec(tables_.path() / "phonebook.tdb", "create table phonebook (id varchar(20), name varchar(50)); create index name on phonebook (name)");
  }

  // Notes source, TurboDB destination.
  JobText NotesToTurboDb() {
    JobText text;
    NotesSource(text);
    text.set("Defaults", "DESTINATION_TurboDB", "1")
        .set("Defaults", "Vorwahl", "030")
        .set("Ziel", "DataBaseName", tables_.path().string())
        .set("Ziel", "TableName", "phonebook")
        .set("Ziel", "IndexName", "name");
    return text;
  }

  static void Rewrite(OpeningJob& opened, const std::string& text) { std::ofstream(opened.started().jobFile()) << text; }

  static bool Logged(const OpeningJob& opened, const std::string& line) {
    const auto& memo = const_cast<OpeningJob&>(opened).ui().memo;
    return std::any_of(memo.begin(), memo.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
  }

  TempDir tables_;
};

TEST_F(Reload, TurboDbDestinationEditedToPostgresIsOpenedAfterReload) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  OpeningJob opened(NotesToTurboDb());
  opened.job().Opening();
  ASSERT_TRUE(opened.startEnabled()) << opened.everything();

  JobText edited;
  NotesSource(edited);
  PostgresDestination(edited, database, "phone", "name");
  Rewrite(opened, edited);
  opened.job().BitBtn3Click();

  EXPECT_TRUE(opened.job().FDestPostgres());
  EXPECT_FALSE(opened.job().FDestTurboDb());
  EXPECT_FALSE(opened.job().Data.Table4->isOpen());
  ASSERT_TRUE(opened.job().Data.PSQLQuery1);
  EXPECT_TRUE(opened.job().Data.PSQLQuery1->isOpen());
  EXPECT_TRUE(opened.startEnabled()) << opened.everything();
  EXPECT_EQ(opened.caption2(), "Destination --> " + database.settings().host + " " + database.name() + "\\phone");
  EXPECT_TRUE(Logged(opened, "Source and destination manually releoaded"));
  EXPECT_TRUE(Logged(opened, "postgreSQL is destination"));
  EXPECT_EQ(opened.ui().closeRequests, 0);
}

TEST_F(Reload, LdapTemplateWithTurboDbEndsTheReloadWithItsOwnMessage) {
  OpeningJob opened(NotesToTurboDb());
  opened.job().Opening();
  JobText edited = NotesToTurboDb();
  edited.set("Defaults", "notes", "0").set("Defaults", "ldap", "1").set("WendrixTemplate", "aktiv", "1");
  Rewrite(opened, edited);
  opened.ui().messages.clear();
  opened.job().BitBtn3Click();

  EXPECT_EQ(opened.ui().messages,
            std::vector<std::string>{"If LDAP source to Wendrix Template postgreSQL must be destination"});
  EXPECT_EQ(opened.caption1(), "Source");
  EXPECT_EQ(opened.caption2(), "Destination");
  EXPECT_FALSE(opened.startEnabled());
  EXPECT_FALSE(opened.job().Data.Table4->isOpen());
  EXPECT_FALSE(Logged(opened, "manually releoaded"));
  EXPECT_EQ(opened.ui().closeRequests, 0);
  EXPECT_FALSE(opened.job().EndRequested());
}

TEST_F(Reload, FailedLdapOpeningShowsTheReloadText) {
  OpeningJob opened(NotesToTurboDb());
  JobText edited = NotesToTurboDb();
  edited.set("Defaults", "notes", "0")
      .set("Defaults", "ldap", "1")
      .set("QuelleLDAP", "Suchbasis", "LDAP://ou=people,dc=example,dc=com")
      .set("QuelleLDAP", "Suchstring", "WHERE objectCategory = 'person'");
  Rewrite(opened, edited);
  opened.job().BitBtn3Click();

  const auto& messages = opened.ui().messages;
  ASSERT_EQ(messages.size(), 2u) << opened.everything();
  EXPECT_EQ(messages[0].rfind("Error init ADO ", 0), 0u);
  EXPECT_EQ(messages[1], "LDAP can not be loaded\rLDAP://ou=people,dc=example,dc=com WHERE objectCategory = 'person'");
  EXPECT_TRUE(Logged(opened, "Source and destination manually releoaded"));
}

TEST_F(Reload, FailingOutlookCheckEndsTheProgramAfterTheReload) {
  OpeningJob opened(NotesToTurboDb());
  JobText edited = NotesToTurboDb();
  edited.set("Defaults", "notes", "0").set("Defaults", "outlook", "1");
  Rewrite(opened, edited);
  opened.job().BitBtn3Click();

  ASSERT_FALSE(opened.ui().messages.empty());
  EXPECT_EQ(opened.ui().messages[0], "If Outlook source destination must be postgreSQL");
  EXPECT_TRUE(Logged(opened, "Harvelo closed - good bye"));
  EXPECT_TRUE(Logged(opened, "Source and destination manually releoaded"));  // the reload goes on to its end
  EXPECT_EQ(opened.ui().closeRequests, 1);
  EXPECT_TRUE(opened.job().EndRequested());
}

// A hand-edited job file with Outlook and GroupWise switched on and a dBase destination fails both checks:
// each shows its message and writes its good-bye line, as at start-up.
TEST_F(Reload, EveryFailingGroupwareCheckShowsItsMessage) {
  OpeningJob opened(NotesToTurboDb());
  JobText edited = NotesToTurboDb();
  edited.set("Defaults", "notes", "0")
      .set("Defaults", "outlook", "1")
      .set("Defaults", "groupwise", "1")
      .set("Defaults", "DESTINATION_TurboDB", "0")
      .set("Defaults", "DESTINATION_dbase", "1");
  Rewrite(opened, edited);
  opened.ui().messages.clear();
  opened.job().BitBtn3Click();

  ASSERT_GE(opened.ui().messages.size(), 2u) << opened.everything();
  EXPECT_EQ(opened.ui().messages[0], "If Outlook source destination must be postgreSQL");
  EXPECT_EQ(opened.ui().messages[1], "If Tobit or Groupwise source destination must be postgreSQL or TurboDB");
  const auto& memo = opened.ui().memo;
  EXPECT_EQ(std::count(memo.begin(), memo.end(), "Harvelo closed - good bye"), 2);
  EXPECT_TRUE(opened.job().EndRequested());
}

// The reload reads [Quelle] Schluessel_convert for every source, an LDAP source included.
TEST_F(Reload, KeyConversionIsReadAgainForAnLdapSource) {
  OpeningJob opened(NotesToTurboDb());
  EXPECT_FALSE(opened.job().FKeyDigitsOnly);
  JobText edited = NotesToTurboDb();
  edited.set("Defaults", "notes", "0").set("Defaults", "ldap", "1").set("Quelle", "Schluessel_convert", "1");
  Rewrite(opened, edited);
  opened.job().BitBtn3Click();

  EXPECT_TRUE(opened.job().FSourceLdap);
  EXPECT_TRUE(opened.job().FKeyDigitsOnly);
}

TEST_F(Reload, OutlookSourceKeepsNoAreaCodeAndDeleteBoxesAreNotReadAgain) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  JobText start = NotesToTurboDb();
  start.set("Defaults", "Bestaetige_Loeschen", "1");
  OpeningJob opened(start);
  ASSERT_TRUE(opened.ui().IsChecked(Control::CheckBox2));
  opened.ui().SetChecked(Control::CheckBox2, false);  // the person's choice

  JobText edited;
  edited.set("Defaults", "outlook", "1").set("Defaults", "Vorwahl", "030").set("Defaults", "Bestaetige_Loeschen", "1");
  PostgresDestination(edited, database, "", "person");
  Rewrite(opened, edited);
  opened.job().BitBtn3Click();

  EXPECT_EQ(opened.job().FAreaCode, "999");
  EXPECT_FALSE(opened.ui().IsChecked(Control::CheckBox1));
  EXPECT_FALSE(opened.ui().IsEnabled(Control::CheckBox1));
  EXPECT_FALSE(opened.ui().IsChecked(Control::CheckBox2));
  EXPECT_TRUE(opened.job().FSourceOutlook);
  // The Outlook source is not part of this build: the opening says so, Start stays disabled.
  EXPECT_NE(opened.everything().find("The Outlook source is not available"), std::string::npos);
  EXPECT_FALSE(opened.startEnabled());
}

TEST_F(Reload, ReadinessOfTheSourceReadBeforeDoesNotEnableStart) {
  opening::SourceOpeners openers = FixtureOpeners();
  openers.initTobit = [](engine::Job&) { return true; };
  JobText tobit = NotesToTurboDb();
  tobit.set("Defaults", "notes", "0").set("Defaults", "tobit", "1");
  OpeningJob opened(tobit, openers);
  opened.job().Opening();
  ASSERT_TRUE(opened.startEnabled()) << opened.everything();

  JobText table = NotesToTurboDb();
  table.set("Defaults", "notes", "0").set("Quelle", "TableName", "MISSING.DBF");
  Rewrite(opened, table);
  opened.job().BitBtn3Click();
  EXPECT_FALSE(opened.job().FTobitReady);
  EXPECT_FALSE(opened.startEnabled()) << opened.everything();
}

TEST_F(Reload, ReloadLineAppearsInTheLogViewWithTheFileLogSwitchedOff) {
  JobText text = NotesToTurboDb();
  text.set("Defaults", "log", "0");
  OpeningJob opened(text);
  opened.job().BitBtn3Click();
  EXPECT_TRUE(Logged(opened, "Source and destination manually releoaded"));
  EXPECT_EQ(opened.started().maskedLog().find("manually releoaded"), std::string::npos);
  EXPECT_TRUE(opened.startEnabled());
  EXPECT_EQ(opened.job().FAreaCode, "030");
}

// A field count edited to something that is no whole number: the reload says so and opens nothing.
TEST_F(Reload, FieldCountEditedToNoNumberOpensNothing) {
  JobText text = NotesToTurboDb();
  OpeningJob opened(text);
  opened.job().Opening();
  ASSERT_TRUE(opened.startEnabled()) << opened.everything();

  text.set("Quelle", "Anzahl", "3 ; three fields");
  Rewrite(opened, text);
  opened.ui().messages.clear();
  opened.job().BitBtn3Click();
  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  EXPECT_EQ(opened.ui().messages[0].rfind("[Quelle] Anzahl \"3 ; three fields\" is not a whole number", 0), 0u)
      << opened.ui().messages[0];
  EXPECT_FALSE(opened.job().FNotesOpen);
  EXPECT_FALSE(opened.startEnabled());
}

TEST_F(Reload, TableSourceEditedToOdbcUsesTheNewDataSource) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_SQLITE_DSN");
  JobText start = NotesToTurboDb();
  start.set("Defaults", "notes", "0").set("Quelle", "TableName", "PHONE.DBF");
  OpeningJob opened(start);
  EXPECT_FALSE(opened.job().FSourceOdbc);

  std::ofstream(tables_.path() / "query.sql") << "select 'Abel' as name";
  JobText edited = NotesToTurboDb();
  edited.set("Defaults", "notes", "0")
      .set("Defaults", "SOURCE_SQL", "1")
      .set("Quelle", "DataBaseName", *envValue("HARVELO_TEST_ODBC_SQLITE_DSN"))
      .set("Quelle", "sql", (tables_.path() / "query.sql").string());
  Rewrite(opened, edited);
  opened.job().BitBtn3Click();

  EXPECT_TRUE(opened.job().FSourceOdbc);
  EXPECT_EQ(opened.job().FSourceView, engine::SourceView::Query1);
  ASSERT_TRUE(opened.job().Data.Hdbc1);
  EXPECT_EQ(opened.job().Data.Hdbc1->settings().dataSourceName, *envValue("HARVELO_TEST_ODBC_SQLITE_DSN"));
  EXPECT_TRUE(opened.job().Data.Query1->isOpen());
  EXPECT_TRUE(opened.startEnabled()) << opened.everything();
}

}  // namespace
}  // namespace harvelo::test
