// Opening a PostgreSQL destination: the destination table is made sure of (created when missing, left
// alone when present), the view opens and Start follows; refused names, a wrong password and a server
// that does not answer are reported and leave Start disabled.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "db/postgres/pg_query.h"
#include "opening_fixture.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

using engine::Control;

std::string TableCount(const PgTestDatabase& database, const std::string& table) {
  return database.scalar("select count(*) from information_schema.tables where table_name = '" + table + "'");
}

struct CreationCase {
  const char* name;
  const char* tableKey;  // [Ziel] TableName ("" lets the source's default apply)
  const char* expectedTable;
  const char* layoutColumn;  // a column only that layout has
};

class MissingTableIsCreated : public ::testing::TestWithParam<CreationCase> {};

TEST_P(MissingTableIsCreated, ThenTheViewOpensAndStartIsEnabled) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  const CreationCase& c = GetParam();
  PgTestDatabase database;
  JobText text;
  opening::SourceOpeners openers = FixtureOpeners();
  if (std::string(c.name) == "ldap") {
    text.set("Defaults", "ldap", "1");
    openers.openLdapQuery = [](engine::Job& job, const opening::LdapLogin&) { job.FLdapOpen = true; };
  } else if (std::string(c.name) == "outlook") {
    text.set("Defaults", "outlook", "1");
    openers.initOutlook = [](engine::Job&) { return true; };
  } else {
    NotesSource(text);
  }
  PostgresDestination(text, database, c.tableKey, "uid");
  OpeningJob opened(text, openers);
  opened.job().Opening();

  EXPECT_EQ(TableCount(database, c.expectedTable), "1");
  EXPECT_EQ(database.scalar("select count(*) from information_schema.columns where table_name = '" +
                            std::string(c.expectedTable) + "' and column_name = '" + c.layoutColumn + "'"),
            "1");
  EXPECT_TRUE(opened.startEnabled()) << opened.everything();
  ASSERT_TRUE(opened.job().Data.PSQLQuery1);
  EXPECT_TRUE(opened.job().Data.PSQLQuery1->isOpen());
  EXPECT_EQ(opened.caption2(), "Destination --> " + database.settings().host + " " + database.name() + "\\" +
                                   c.expectedTable);
  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
}

INSTANTIATE_TEST_SUITE_P(Layouts, MissingTableIsCreated,
                         ::testing::Values(CreationCase{"phonebook", "phone", "phone", "buero_nr"},
                                           CreationCase{"ldap", "", "ldap", "rawtel1"},
                                           CreationCase{"outlook", "", "outlook_shared", "geschaeft_kpx"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PostgresOpening, ExistingTableIsLeftAsItIs) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec("create table phone (uid serial primary key, name varchar(50)); "
                "insert into phone (name) values ('Berger'), ('Abel')");
  JobText text;
  PostgresDestination(NotesSource(text), database, "phone", "name");
  OpeningJob opened(text);
  opened.job().Opening();

  EXPECT_TRUE(opened.startEnabled()) << opened.everything();
  EXPECT_EQ(database.scalar("select count(*) from information_schema.columns where table_name = 'phone'"), "2");
  EXPECT_EQ(opened.everything().find("create table"), std::string::npos);
  db::PgQuery& view = *opened.job().Data.PSQLQuery1;
  EXPECT_EQ(view.sql(), "select * from phone order by name");
  view.first();
  EXPECT_EQ(view.text("name"), "Abel");
  EXPECT_EQ(view.recordCount(), 2);
}

TEST(PostgresOpening, TemplateJobShowsTheTemplateTableByIniName) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec("create table wxtemplate (uid serial primary key, ini_name varchar(80))");
  opening::SourceOpeners openers = FixtureOpeners();
  bool templateQueryOpened = false;
  openers.openTemplateQuery = [&](engine::Job& job, const opening::LdapLogin& login) {
    EXPECT_EQ(login.user, "reader");
    EXPECT_EQ(login.password, "ldap-secret-9");
    templateQueryOpened = true;
    job.FLdapOpen = true;
  };
  JobText text;
  text.set("Defaults", "ldap", "1")
      .set("QuelleLDAP", "User", "reader")
      .set("QuelleLDAP", "Passwort", "ldap-secret-9")
      .set("WendrixTemplate", "aktiv", "1")
      .set("WendrixTemplate", "dest_DatabaseName", database.name())
      .set("WendrixTemplate", "dest_TableName", "wxtemplate");
  PostgresDestination(text, database, "", "uid");
  OpeningJob opened(text, openers);
  opened.job().Opening();

  EXPECT_TRUE(templateQueryOpened);
  EXPECT_EQ(opened.job().Data.PSQLQuery1->sql(), "select * from wxtemplate order by ini_name");
  EXPECT_EQ(TableCount(database, "ldap"), "1");
  EXPECT_TRUE(opened.startEnabled()) << opened.everything();
  EXPECT_FALSE(opened.ui().IsVisible(Control::DBGrid1));
  EXPECT_EQ(opened.everything().find("ldap-secret-9"), std::string::npos);
}

TEST(PostgresOpening, MixedCaseTableNameMeansTheSameTableWhenCreatedAndOpened) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  JobText text;
  PostgresDestination(NotesSource(text), database, "Telefonbuch", "Name");
  OpeningJob opened(text);
  opened.job().Opening();
  EXPECT_EQ(TableCount(database, "telefonbuch"), "1");
  EXPECT_TRUE(opened.startEnabled()) << opened.everything();
  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
}

TEST(PostgresOpening, WrongPasswordGivesTheFailureMessagesAndNoStart) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  const std::string wrong = "not-the-password-42";
  JobText text;
  PostgresDestination(NotesSource(text), database, "phone", "name", wrong);
  OpeningJob opened(text);
  opened.job().Opening();

  EXPECT_FALSE(opened.startEnabled());
  const auto& messages = opened.ui().messages;
  ASSERT_EQ(messages.size(), 3u) << opened.everything();
  EXPECT_EQ(messages[0], "Error init postgreSQL destination phone");
  EXPECT_NE(messages[1].find("password authentication failed"), std::string::npos) << messages[1];
  EXPECT_NE(messages[1].find("\rCan not open destination phone"), std::string::npos);
  EXPECT_EQ(messages[2], "select * from phone order by name");
  EXPECT_EQ(TableCount(database, "phone"), "0");
  EXPECT_EQ(opened.everything().find(wrong), std::string::npos);
  EXPECT_EQ(opened.started().maskedLog().find(wrong), std::string::npos);
}

struct RefusedName {
  const char* key;
  const char* value;
  const char* message;  // beginning of the message
};

class RefusedNames : public ::testing::TestWithParam<RefusedName> {};

// Names that break the identifier rules, an empty view order and a port that is no port.
TEST_P(RefusedNames, FailTheOpeningBeforeAnyStatement) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  const RefusedName& c = GetParam();
  PgTestDatabase database;
  database.exec("create table x (a int)");
  JobText text;
  const std::string key = c.key;
  PostgresDestination(NotesSource(text), database, key == "TableName" ? c.value : "phone",
                      key == "IndexName" ? c.value : "name");
  if (key == "DESTINATION_postgres_port") text.set("Defaults", key, c.value);
  OpeningJob opened(text);
  opened.job().Opening();

  EXPECT_FALSE(opened.startEnabled());
  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  EXPECT_EQ(opened.ui().messages[0].rfind(c.message, 0), 0u) << opened.ui().messages[0];
  EXPECT_EQ(TableCount(database, "x"), "1");
  EXPECT_EQ(database.scalar("select count(*) from information_schema.tables where table_schema = 'public'"), "1");
  EXPECT_FALSE(opened.job().Data.PSQLDatabase1 && opened.job().Data.PSQLDatabase1->isConnected());
}

INSTANTIATE_TEST_SUITE_P(
    JobFileNames, RefusedNames,
    ::testing::Values(RefusedName{"TableName", "phone; drop table x", "[Ziel] TableName: Invalid table name"},
                      RefusedName{"TableName", "a\"b", "[Ziel] TableName: Invalid table name \"a\"b\""},
                      RefusedName{"IndexName", "name; drop table x", "[Ziel] IndexName: Invalid index field list"},
                      RefusedName{"IndexName", "name desc", "[Ziel] IndexName: Invalid index field list"},
                      RefusedName{"IndexName", "", "[Ziel] IndexName is empty: name the column or columns"},
                      RefusedName{"TableName", "", "[Ziel] TableName is empty: name the table"},
                      RefusedName{"DESTINATION_postgres_port", "99999999999",
                                  "[Defaults] DESTINATION_postgres_port \"99999999999\" is not a whole number from 1 "
                                  "to 65535"},
                      RefusedName{"DESTINATION_postgres_port", "0", "[Defaults] DESTINATION_postgres_port \"0\""},
                      RefusedName{"DESTINATION_postgres_port", "5432x",
                                  "[Defaults] DESTINATION_postgres_port \"5432x\""}));

TEST(PostgresOpening, ServerThatDoesNotAnswerFailsWithinTheConnectTimeout) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  SilentServer silent;
  JobText text;
  PostgresDestination(NotesSource(text), database, "phone", "name");
  text.set("Defaults", "DESTINATION_postgres_port", std::to_string(silent.port()));
  OpeningJob opened(text);
  opened.job().PSQLDatabase1.connectTimeoutSeconds = 2;  // libpq's shortest
  const auto started = std::chrono::steady_clock::now();
  opened.job().Opening();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  EXPECT_LT(seconds, 10.0);
  EXPECT_FALSE(opened.startEnabled());
  const auto& messages = opened.ui().messages;
  ASSERT_EQ(messages.size(), 3u) << opened.everything();
  EXPECT_EQ(messages[0], "Error init postgreSQL destination phone");
  EXPECT_NE(messages[1].find("timeout"), std::string::npos) << messages[1];
  EXPECT_NE(messages[1].find("\rCan not open destination phone"), std::string::npos);
  EXPECT_EQ(messages[2], "select * from phone order by name");
}

}  // namespace
}  // namespace harvelo::test
