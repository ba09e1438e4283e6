// The LDAP source's opening, reload and failures against the test slapd: the source caption and count, the
// Start button, a refused login (which makes no destination table), a statement the directory layer refuses,
// and the reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "db/postgres/pg_connection.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "ldap_job_fixture.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

using engine::Control;

class LdapOpeningTest : public ::testing::Test {
 protected:
  // Each test starts with two people, so a fresh opening counts 2.
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
    directory = std::make_unique<LdapTestDirectory>();
    database = std::make_unique<PgTestDatabase>();
    directory->addPerson("anna", {{"displayName", {"Anna"}}});
    directory->addPerson("bernd", {{"displayName", {"Bernd"}}});
  }
  JobText Job() {
    JobText job;
    LdapSource(job, *directory);
    PostgresDestination(job, *database, "", "name");
    return job;
  }
  // The caption is the ADsPath and the default filter followed by the count.
  std::string Caption(int count) const {
    return directory->adsPath() + " WHERE objectCategory = 'person' count: " + std::to_string(count);
  }

  std::unique_ptr<LdapTestDirectory> directory;
  std::unique_ptr<PgTestDatabase> database;
};

TEST_F(LdapOpeningTest, CountCaptionStartAndReload) {
  LdapJob job(Job());
  EXPECT_TRUE(job.job().FAdoFormCreated);  // created at start-up for an LDAP source
  job.Open();
  EXPECT_TRUE(job.job().FLdapOpen);
  EXPECT_TRUE(job.ui().IsEnabled(Control::BitBtn2));
  EXPECT_EQ(job.ui().Text(Control::Label1), Caption(2));
  EXPECT_TRUE(job.logged("(inf): count: 2"));
  // the reload reads the directory again
  directory->addPerson("carla", {{"displayName", {"Carla"}}});
  // BitBtn3Click reloads; the added carla raises the count to 3, and Start stays enabled.
  job.job().BitBtn3Click();
  EXPECT_TRUE(job.job().FLdapOpen);
  EXPECT_EQ(job.ui().Text(Control::Label1), Caption(3));
  EXPECT_TRUE(job.ui().IsEnabled(Control::BitBtn2));
}

TEST_F(LdapOpeningTest, ARefusedLoginKeepsTheSourceClosedAndNamesNoPassword) {
  LdapJob job(Job().set("QuelleLdap", "Passwort", "wrong-secret-42"));
  job.Open();
  EXPECT_FALSE(job.job().FLdapOpen);
  EXPECT_FALSE(job.ui().IsEnabled(Control::BitBtn2));
  const std::string log = job.allLines();
  // Only the opening characters of the server's URI are checked, together with the reader's DN
  // that follows.
  EXPECT_NE(log.find("(err): The directory server " + LdapTestDirectory::server().uri.substr(0, 7)), std::string::npos)
      << log;
  EXPECT_NE(log.find("refused the login of " + LdapTestDirectory::readerDn()), std::string::npos) << log;
  EXPECT_NE(log.find("(err): select displayname,"), std::string::npos) << log;  // the statement
  const auto& shown = job.ui().messages;
  EXPECT_NE(std::find(shown.begin(), shown.end(),
                      "Can not open LDAP source\r" + directory->adsPath() + " WHERE objectCategory = 'person'"),
            shown.end());
  // The wrong password appears nowhere in the log.
  EXPECT_EQ(log.find("wrong-secret-42"), std::string::npos);
  // a source that did not open makes no destination table
  EXPECT_EQ(database->scalar("select to_regclass('ldap') is null"), "t");
  // a run finds the source closed, runs its own statement, which fails again, and changes nothing
  db::PgConnection connection(pgSettingsOf(*database));
  // Made by hand, since the failed opening made none, so the run has a row it could wrongly
  // replace.
  ASSERT_TRUE(
      phonebook::PhoneBookTables(connection, [](const std::string&, const std::string&) {}).EnsureLdapTable("ldap"));
  database->exec("insert into ldap (name) values ('Kept')");
  // The source is closed, so the run issues its own statement; with the same refused login it
  // fails, and the Kept row stays.
  job.Run();
  EXPECT_TRUE(job.logged("(err): LDAP Query failed")) << job.allLines();
  EXPECT_EQ(database->scalar("select string_agg(name, ',') from ldap"), "Kept");
}

TEST_F(LdapOpeningTest, AStatementWithoutAttributesIsRefusedAndLogged) {
  JobText text = Job();
  // Emptying every attribute key leaves the select list empty; hence the two blanks between select
  // and from in the logged statement.
  for (const char* key : {"name", "info1", "info2", "info3", "tel1", "tel2", "tel3", "tel4", "tel5", "tel6", "tel7",
                          "mail", "fax", "refcode", "image"}) {
    text.set("QuelleLdap", key, "");
  }
  LdapJob job(text);
  job.Open();
  EXPECT_FALSE(job.job().FLdapOpen);
  EXPECT_TRUE(job.logged("(err): The statement selects no attributes")) << job.allLines();
  EXPECT_TRUE(job.logged("(err): select  from '" + directory->adsPath() + "' WHERE objectCategory = 'person'"))
      << job.allLines();
}

TEST_F(LdapOpeningTest, AnEmptyResultStopsTheRunBeforeItChangesAnything) {
  // No entry matches this filter, yet the source still opens with nothing in it.
  LdapJob job(Job().set("QuelleLdap", "Suchstring", "WHERE objectCategory = 'nobody'"));
  job.Open();
  EXPECT_TRUE(job.job().FLdapOpen);
  // The successful opening made the ldap table, which a refused login does not, so this insert
  // finds it.
  database->exec("insert into ldap (name) values ('Kept')");
  job.Run();
  // An empty source ends the run before the destination is touched.
  EXPECT_TRUE(job.logged("(err): No data in source, operation canceled")) << job.allLines();
  EXPECT_EQ(database->scalar("select string_agg(name, ',') from ldap"), "Kept");
}

}  // namespace
}  // namespace harvelo::test
