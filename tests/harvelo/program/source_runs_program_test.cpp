// harvelo unattended with the directory and groupware sources on real PostgreSQL (and the test slapd), as an
// administrator runs it from cron: a run that ended with errors ends with exit status 1 and leaves the
// destination as the failure requires.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/postgres/pg_connection.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "ldap_test_directory.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "private_postgres.h"
#include "program_copy.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

const fs::path kExampleStores = sourceDir() / "examples" / "stores";

// Sets an environment variable for the life of the object (the program copy inherits the environment).
class EnvVariable {
 public:
  EnvVariable(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~EnvVariable() { ::unsetenv(name_.c_str()); }
  EnvVariable(const EnvVariable&) = delete;
  EnvVariable& operator=(const EnvVariable&) = delete;

 private:
  std::string name_;
};

// A job file's text: [Defaults] with the source's switch and the keys of a PostgreSQL destination in the
// test's database, [Ziel] with the table, then the source's own sections.
std::string PostgresJob(const std::string& source, const PgTestDatabase& database, const std::string& table,
                        const std::string& sourceSections) {
  const PgSettings& s = database.settings();
  return "[Defaults]\n" + source + "=1\nAKZ=\nDESTINATION_postgres=1\nDESTINATION_postgres_host=" + s.host +
         "\nDESTINATION_postgres_port=" + s.port + "\nDESTINATION_DBUSER=" + s.user +
         "\nDESTINATION_DBPW=" + s.password + "\nlog=1\n[Ziel]\nDataBaseName=" + s.database +
         "\nTableName=" + table + "\nIndexName=uid\n" + sourceSections;
}

// An LDAP job into the ldap table of the test's database, reading the directory as its reader (with this
// password); `keys` are further [QuelleLdap] lines.
std::string LdapJob(const PgTestDatabase& database, const LdapTestDirectory& directory,
                    const std::string& password = LdapTestDirectory::readerPassword(), const std::string& keys = "") {
  return PostgresJob("ldap", database, "ldap",
                     "[QuelleLdap]\nSuchbasis=" + directory.adsPath() + "\nUser=" + LdapTestDirectory::readerDn() +
                         "\nPasswort=" + password + "\n" + keys);
}

// A program copy with a job file.
class ProgramJob {
 public:
  explicit ProgramJob(const std::string& text) {
    std::ofstream(copy_.folder() / "job.ini") << text;
  }

  // Runs harvelo /AUTO on the job; fails the test when it does not end.
  ProgramResult Run() {
    const auto finished =
        copy_.run({"/AUTO", "/INI:" + (copy_.folder() / "job.ini").string()}, std::chrono::seconds(90));
    if (!finished) {
      ADD_FAILURE() << "harvelo did not end:\n" << copy_.logText();
      return {};
    }
    return *finished;
  }
  std::string Log() const { return copy_.logText(); }
  const fs::path& folder() const { return copy_.folder(); }

 private:
  ProgramCopy copy_{HARVELO_PROGRAM_PATH};
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SourceRunsProgram : public ::testing::Test {
 protected:
  void SetUp() override { HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT"); }

  // The destination tables in the standard layouts, made as harvelo makes them.
  phonebook::PhoneBookTables Tables(db::PgConnection& connection) {
    return phonebook::PhoneBookTables(connection, [](const std::string&, const std::string&) {});
  }
};

TEST_F(SourceRunsProgram, TobitRunWithARecordTheServerRefusesEndsWithStatus1AndDeletesNothing) {
  PgTestDatabase database;
  db::PgConnection connection(pgSettingsOf(database));
  ASSERT_TRUE(Tables(connection).EnsurePhoneBookTable("phone"));
  database.exec("insert into phone (name, info3) values ('Stranger', 'OTHER\\\\9');"
                "alter table phone add constraint phone_no_berger check (name <> 'Berger')");
  const EnvVariable store("HARVELO_TOBIT_STORE", (kExampleStores / "tobit").string());
  ProgramJob job(PostgresJob("tobit", database, "phone", "[Tobit]\nfolder_count=1\nfolder0=SUPPLIERS\n"));
  const ProgramResult result = job.Run();
  const std::string log = job.Log();
  EXPECT_EQ(result.exitStatus, 1) << result.errorOutput << log;
  EXPECT_TRUE(Has(log, "phone_no_berger")) << log;
  EXPECT_TRUE(Has(log, "(err): The backwards check was left out because a record was refused by the destination"))
      << log;
  EXPECT_EQ(database.scalar("select count(*) from phone where name = 'Stranger'"), "1");
  EXPECT_EQ(database.scalar("select count(*) from phone where name = 'Paper Mill Ltd.'"), "1");
}

// [Tobit] empty with a mistyped archive ID: the phone book keeps every row, those of other sources too.
TEST_F(SourceRunsProgram, TobitEmptyRunWithAnUnknownArchiveKeepsEveryRowAndEndsWithStatus1) {
  PgTestDatabase database;
  db::PgConnection connection(pgSettingsOf(database));
  ASSERT_TRUE(Tables(connection).EnsurePhoneBookTable("phone"));
  database.exec("insert into phone (name, info3) values ('Stranger', 'OTHER\\\\9'), ('Berger', 'GLOBAL-ADDR\\\\17')");
  const EnvVariable store("HARVELO_TOBIT_STORE", (kExampleStores / "tobit").string());
  ProgramJob job(PostgresJob("tobit", database, "phone", "[Tobit]\nempty=1\nfolder_count=1\nfolder0=SUPPLIRES\n"));
  const ProgramResult result = job.Run();
  const std::string log = job.Log();
  EXPECT_EQ(result.exitStatus, 1) << result.errorOutput << log;
  EXPECT_TRUE(Has(log, "(err): Nothing in the destination was replaced because archive 3 could not be read to its "
                       "end; it keeps every record it had"))
      << log;
  EXPECT_EQ(database.scalar("select string_agg(name, ',' order by name) from phone"), "Berger,Stranger");
}

TEST_F(SourceRunsProgram, LdapRunWithARowTheServerRefusesEndsWithStatus1) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
  LdapTestDirectory directory;
  for (const char* name : {"Anna Refused", "Bernd", "Carla"}) directory.addPerson(name, {{"displayName", {name}}});
  PgTestDatabase database;
  db::PgConnection connection(pgSettingsOf(database));
  ASSERT_TRUE(Tables(connection).EnsureLdapTable("ldap"));
  database.exec("alter table ldap add constraint ldap_no_anna check (name not like 'Anna%')");
  ProgramJob job(LdapJob(database, directory));
  const ProgramResult result = job.Run();
  const std::string log = job.Log();
  EXPECT_EQ(result.exitStatus, 1) << result.errorOutput << log;
  EXPECT_TRUE(Has(log, "ldap_no_anna")) << log;
  EXPECT_TRUE(Has(log, "(inf): total 2\n")) << log;
  EXPECT_EQ(database.scalar("select string_agg(name, ',' order by name) from ldap"), "Bernd,Carla");
}

// Directory values arrive as text: a value that is not UTF-8 (here Latin-1 in an octet-string attribute) is
// read as Windows-1252, never as the number of its first byte; an entry with a NUL in a mapped value is named
// in the log, left out, and the run ends with errors.
TEST_F(SourceRunsProgram, LdapValuesArriveAsTextOrTheEntryIsNamed) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
  LdapTestDirectory directory;
  directory.addPerson("latin", {{"displayName", {"Latin"}}, {"audio", {"M\xfcller"}}});
  const std::string nul = directory.addPerson("nul", {{"displayName", {"Nul"}}, {"audio", {std::string("A\0B", 3)}}});
  directory.addPerson("plain", {{"displayName", {"Plain"}}, {"audio", {"Gr\xc3\xbc\xc3\x9f" "e"}}});
  PgTestDatabase database;
  ProgramJob job(LdapJob(database, directory, LdapTestDirectory::readerPassword(), "info1=audio\n"));
  const ProgramResult result = job.Run();
  const std::string log = job.Log();
  EXPECT_EQ(result.exitStatus, 1) << result.errorOutput << log;
  EXPECT_TRUE(Has(log, "(err): The entry " + nul + " was not written: the value of audio holds a NUL character"))
      << log;
  EXPECT_EQ(database.scalar("select string_agg(name || '=' || info1, ',' order by name) from ldap"),
            "Latin=M\u00fcller,Plain=Gr\u00fc\u00dfe");
}

TEST_F(SourceRunsProgram, OutlookRunWithAnUnknownFolderEndsWithStatus1AndKeepsTheTable) {
  PgTestDatabase database;
  db::PgConnection connection(pgSettingsOf(database));
  ASSERT_TRUE(Tables(connection).EnsureOutlookTable("outlook_shared", connection));
  database.exec("insert into outlook_shared (person) values ('Kept, From The Last Run')");
  const EnvVariable store("HARVELO_OUTLOOK_STORE", (kExampleStores / "outlook").string());
  ProgramJob job(PostgresJob("outlook", database, "outlook_shared",
                             "[OutlookShared]\nfolder_count=2\n"
                             "folder0=Mailbox - Anna Berger->Contacts\n"
                             "entryID0=000000001A447390AA6611CD9BC800AA002FC45A0400\n"
                             "storeID0=0000000038A1BB1005E5101AA1BB08002B2A56C20000454D534D44422E444C4C\n"
                             "folder1=Mistyped\nentryID1=00AB\n"
                             "storeID1=0000000038A1BB1005E5101AA1BB08002B2A56C20000454D534D44422E444C4C\n"));
  const ProgramResult result = job.Run();
  const std::string log = job.Log();
  EXPECT_EQ(result.exitStatus, 1) << result.errorOutput << log;
  EXPECT_TRUE(Has(log, "(err): Error in Outlook Public Reload")) << log;
  EXPECT_EQ(database.scalar("select string_agg(person, ',') from outlook_shared"), "Kept, From The Last Run");
}

// A tree of `levels` nested JSON objects: `open` and `close` around each level (the level's number in
// place of "#"), `inner` in the middle.
std::string Nested(int levels, const std::string& open, const std::string& close) {
  std::string text;
  for (int level = 1; level <= levels; ++level) {
    std::string one = open;
    one.replace(one.find('#'), 1, std::to_string(level));
    text += one;
  }
  for (int level = 1; level <= levels; ++level) text += close;
  return text;
}

// An unattended opening that fails says why on standard error, not only in the log; a store nested 100,000
// levels deep is one such failure (it used to crash the program).
TEST_F(SourceRunsProgram, TheReasonOfAFailedOpeningReachesStandardError) {
  struct Case {
    const char* source;
    const char* storeVariable;                 // nullptr: left unset
    std::map<std::string, std::string> files;  // of the store folder
    std::vector<std::string> said;             // on standard error
  };
  const Case cases[] = {
      {"groupwise", "HARVELO_GROUPWISE_STORE",
       {{"groupwise.json",
         "{\n  \"user\": \"aberger\",\n  \"addressBooks\": [\n    { \"name\": \"x\" \"objType\": 2 }\n  ]\n}\n"}},
       {"harvelo: Init Groupwise error", "groupwise.json is not valid JSON", "at line 4, column"}},
      {"outlook", nullptr, {},
       {"harvelo: Outlook is not installed: the store variable HARVELO_OUTLOOK_STORE is not set"}},
      {"outlook", "HARVELO_OUTLOOK_STORE",
       {{"profile.json", R"({"stores": ["a"]})"},
        {"a/store.json", R"({"storeId": "0A", "entryId": "0B", "name": "A", "folders": [)" +
                             Nested(100000, R"({"entryId": "C#", "name": "f", "folders": [)", "]}") + "]}"}},
       {"a/store.json: the folder tree is nested more than 100 levels deep"}},
      {"tobit", "HARVELO_TOBIT_STORE",
       {{"tobit.json",
         R"({"archives": [)" + Nested(100000, R"({"id": "a#", "name": "n", "archives": [)", "]}") + "]}"}},
       {"tobit.json: the archive tree is nested more than 100 levels deep"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + (c.said.front().substr(0, 40)));
    PgTestDatabase database;
    ProgramJob job(PostgresJob(c.source, database, "phone", ""));
    const fs::path store = job.folder() / "store";
    for (const auto& [name, text] : c.files) {
      fs::create_directories((store / name).parent_path());
      std::ofstream(store / name) << text;
    }
    fs::create_directories(store);
    ::unsetenv("HARVELO_OUTLOOK_STORE");
    std::optional<EnvVariable> variable;
    if (c.storeVariable) variable.emplace(c.storeVariable, store.string());
    const ProgramResult result = job.Run();
    EXPECT_EQ(result.exitStatus, 2) << result.errorOutput;
    for (const std::string& part : c.said) {
      EXPECT_TRUE(Has(result.errorOutput, part)) << part << "\n" << result.errorOutput;
    }
    EXPECT_TRUE(Has(result.errorOutput, "harvelo: Source or destination could not be opened")) << result.errorOutput;
  }
}

// The view of a PostgreSQL destination is ordered by [Ziel] IndexName: an empty one is refused naming the key
// (the server would reject a statement ending in "order by").
TEST_F(SourceRunsProgram, AnEmptyIndexNameIsRefusedNamingTheKey) {
  PgTestDatabase database;
  const EnvVariable store("HARVELO_TOBIT_STORE", (kExampleStores / "tobit").string());
  std::string text = PostgresJob("tobit", database, "phone", "[Tobit]\nglobal=1\n");
  text.replace(text.find("IndexName=uid"), 13, "IndexName=");
  ProgramJob job(text);
  const ProgramResult result = job.Run();
  EXPECT_EQ(result.exitStatus, 2) << result.errorOutput;
  EXPECT_TRUE(Has(result.errorOutput, "harvelo: [Ziel] IndexName is empty")) << result.errorOutput;
  EXPECT_FALSE(Has(result.errorOutput, "syntax error")) << result.errorOutput;
}

TEST_F(SourceRunsProgram, AWrongDirectoryPasswordIsNamedOnStandardError) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
  LdapTestDirectory directory;
  PgTestDatabase database;
  ProgramJob job(LdapJob(database, directory, "wrong-password"));
  const ProgramResult result = job.Run();
  EXPECT_EQ(result.exitStatus, 2) << result.errorOutput;
  EXPECT_TRUE(Has(result.errorOutput, "Invalid credentials")) << result.errorOutput;
  EXPECT_FALSE(Has(result.errorOutput, "wrong-password")) << result.errorOutput;
}


// The PostgreSQL server killed while an LDAP run writes its rows: the run ends at the first failure with one
// err line that names the server (also on standard error), keeps the rows of the last run (its one unit of
// work is undone), says that it wrote none and ends with 1. A trigger holds the writes at the 50th row until
// the server is killed.
TEST_F(SourceRunsProgram, LdapRunWhoseServerIsKilledEndsWithOneLineNamingTheServer) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
  LdapTestDirectory directory;
  for (int i = 1; i <= 100; ++i) {
    const std::string name = "Person " + std::to_string(1000 + i);
    directory.addPerson(name, {{"displayName", {name}}});
  }
  PrivatePostgres server;
  PgTestDatabase database(server.settings(), "UTF8");
  {
    db::PgConnection connection(pgSettingsOf(database));
    ASSERT_TRUE(Tables(connection).EnsureLdapTable("ldap"));
  }
  database.exec("insert into ldap (name) select 'Old' from generate_series(1, 10)");
  database.exec(
      "create function hold_rows() returns trigger language plpgsql as $$ begin "
      "if new.name = 'Person 1050' then perform pg_sleep(600); end if; return new; end $$;"
      "create trigger hold before insert on ldap for each row execute function hold_rows()");
  ProgramJob job(LdapJob(database, directory));
  ProgramResult result;
  std::thread run([&] { result = job.Run(); });
  bool held = false;
  for (int i = 0; i < 3000 && !held; ++i) {
    held = database.scalar("select count(*) from pg_stat_activity where wait_event = 'PgSleep'") == "1";
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server.kill();
  run.join();
  ASSERT_TRUE(held) << job.Log();
  server.start();

  const std::string log = job.Log();
  EXPECT_EQ(result.exitStatus, 1) << result.errorOutput << log;
  const std::string named = "connection to the PostgreSQL server 127.0.0.1:" + server.settings().port;
  std::istringstream lines(log);
  int errorLines = 0;
  for (std::string line; std::getline(lines, line);) errorLines += Has(line, "(err): ");
  EXPECT_EQ(errorLines, 1) << log;
  EXPECT_TRUE(Has(log, named)) << log;
  EXPECT_TRUE(Has(result.errorOutput, named)) << result.errorOutput;
  EXPECT_TRUE(Has(log, "(inf): total 0\n")) << log;
  EXPECT_EQ(database.scalar("select string_agg(distinct name, ',') || count(*) from ldap"), "Old10");
}

}  // namespace
}  // namespace harvelo::test
