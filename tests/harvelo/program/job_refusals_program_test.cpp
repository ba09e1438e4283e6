// harvelo unattended on jobs an administrator got wrong, into real PostgreSQL: each is refused by the name of
// the key at fault, ends with exit status 2 and leaves the phone book as it was.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "db/postgres/pg_connection.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "program_copy.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

struct RefusedJob {
  const char* name;
  const char* written;  // the beginning of a line of the good job ...
  const char* replacement;  // ... and the whole line as the administrator wrote it
  const char* said;  // on standard error and in an "err" line of the log
};

// The demo's dBase table into the phone book `phone` with the delete phase: marker, source name and key.
std::string GoodJob(const fs::path& sourceFolder, const PgSettings& s) {
  return "[Defaults]\nDESTINATION_postgres=1\nDESTINATION_postgres_host=" + s.host +
         "\nDESTINATION_postgres_port=" + s.port + "\nDESTINATION_DBUSER=" + s.user +
         "\nDESTINATION_DBPW=" + s.password +
         "\nLoesche_nicht_vorhandene=1\nFrage_bei_Mehreren=0\nlog=1\n"
         "[Quelle]\nDataBaseName=" +
         sourceFolder.string() +
         "\nTableName=people.dbf\nIndexName=ID\nSchluessel=ID\nAnzahl=2\nq1=NAME\nq2=FIRMA\n"
         "[Ziel]\nDataBaseName=" +
         s.database +
         "\nTableName=phone\nIndexName=uid\nSchluessel=id\nMerkerfeld=merker\nQuellenfeld=sourcefield\n"
         "z1=name\nz2=firma\n";
}

void PrintTo(const RefusedJob& c, std::ostream* os) { *os << c.name; }

class JobRefusals : public ::testing::TestWithParam<RefusedJob> {
 protected:
  void SetUp() override { HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT"); }
};

TEST_P(JobRefusals, NameTheKeyAndWriteNothing) {
  const RefusedJob& c = GetParam();
  PgTestDatabase database;
  db::PgConnection connection(pgSettingsOf(database));
  ASSERT_TRUE(phonebook::PhoneBookTables(connection, [](const std::string&, const std::string&) {
              }).EnsurePhoneBookTable("phone"));
  database.exec("insert into phone (name, id, merker, sourcefield) values ('Kept', '99', 'x', 'other')");
  const std::string before = "select string_agg(concat_ws('/', name, id, merker, sourcefield), ',') from phone";
  const std::string rows = database.scalar(before);
  const std::string tables = "select count(*) from information_schema.tables where table_schema = 'public'";

  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  for (const char* file : {"people.dbf", "people.mdx"})
    fs::copy_file(sourceDir() / "examples/demo" / file, copy / file);
  std::string job = GoodJob(copy.folder(), database.settings());
  const auto line = job.find(std::string("\n") + c.written) + 1;
  ASSERT_NE(line, 0u) << c.written;
  job.replace(line, job.find('\n', line) + 1 - line, c.replacement);
  std::ofstream(copy / "job.ini") << job;
  const auto finished = copy.run({"/AUTO", "/INI:" + (copy / "job.ini").string()}, std::chrono::seconds(60));
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end";

  EXPECT_EQ(finished->exitStatus, 2) << finished->errorOutput;
  EXPECT_NE(finished->errorOutput.find(std::string("harvelo: ") + c.said), std::string::npos) << finished->errorOutput;
  EXPECT_NE(copy.logText().find(std::string("(err): ") + c.said), std::string::npos) << copy.logText();
  EXPECT_EQ(database.scalar(before), rows);
  EXPECT_EQ(database.scalar(tables), "1");
}

INSTANTIATE_TEST_SUITE_P(
    JobFiles, JobRefusals,
    ::testing::Values(
        RefusedJob{"EmptyTableName", "TableName=phone\n", "TableName=\n", "[Ziel] TableName is empty: name the table"},
        RefusedJob{"SourceFieldOntoTheMarker", "z2=firma\n", "z2=MERKER\n",
                   "[Ziel] z2 \"MERKER\" (from [Quelle] q2 \"FIRMA\") is the marker field [Ziel] Merkerfeld"},
        RefusedJob{"SourceFieldOntoTheSourceName", "z1=name\n", "z1=sourcefield\n",
                   "[Ziel] z1 \"sourcefield\" (from [Quelle] q1 \"NAME\") is the source-name field"},
        RefusedJob{"SwitchWithAComment", "DESTINATION_postgres=1\n",
                   "DESTINATION_TurboDB=1 ; or DESTINATION_postgres=1\n",
                   "[Defaults] DESTINATION_TurboDB \"1 ; or DESTINATION_postgres=1\" is not a whole number"},
        RefusedJob{"WrongPassword", "DESTINATION_DBPW=", "DESTINATION_DBPW=not-the-password-42\n",
                   "Error init postgreSQL destination phone"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace harvelo::test
