// harvelo unattended on jobs an administrator got wrong, into real PostgreSQL: each is refused by the name of
// the key at fault (or the source that did not open), ends with exit status 2 and leaves the phone book as it
// was, without making a table or reading a source for nothing.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "db/postgres/pg_connection.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "ldap_test_directory.h"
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
  const char* said;  // on standard error and in a line of the log of this category:
  const char* category = "err";
  const char* written2 = nullptr;  // a second line changed, when the fault needs two
  const char* replacement2 = nullptr;
};

// The demo's dBase table into the phone book `phone` with the delete phase: marker, source name and key. The
// phone book has a further unique column `rowid` that allows NULL. Beside it, `t_ser` has the columns the
// job writes but no primary key.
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
  database.exec("alter table phone add column rowid integer unique");
  database.exec("insert into phone (name, id, merker, sourcefield) values ('Kept', '99', 'x', 'other')");
  database.exec("create table t_ser (name varchar(50), firma varchar(100), id varchar(50), merker varchar(255), "
                "sourcefield varchar(80), refcode varchar(255), uid serial unique)");
  const std::string before =
      "select string_agg(concat_ws('/', name, id, merker, sourcefield, refcode), ',') || "
      "(select count(*) from t_ser) from phone";
  const std::string rows = database.scalar(before);
  const std::string tables = "select count(*) from information_schema.tables where table_schema = 'public'";

  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  for (const char* file : {"people.dbf", "people.mdx"})
    fs::copy_file(sourceDir() / "examples/demo" / file, copy / file);
  std::ofstream(copy / "query.sql") << "select 1 as id";  // the query of an ODBC source
  std::string job = GoodJob(copy.folder(), database.settings());
  for (const auto& [written, replacement] : {std::pair{c.written, c.replacement}, {c.written2, c.replacement2}}) {
    if (written == nullptr) continue;
    const auto line = job.find(std::string("\n") + written) + 1;
    ASSERT_NE(line, 0u) << written;
    job.replace(line, job.find('\n', line) + 1 - line, replacement);
  }
  std::ofstream(copy / "job.ini") << job;
  const auto finished = copy.run({"/AUTO", "/INI:" + (copy / "job.ini").string()}, std::chrono::seconds(60));
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end";

  EXPECT_EQ(finished->exitStatus, 2) << finished->errorOutput;
  EXPECT_NE(finished->errorOutput.find(std::string("harvelo: ") + c.said), std::string::npos) << finished->errorOutput;
  EXPECT_NE(copy.logText().find("(" + std::string(c.category) + "): " + c.said), std::string::npos) << copy.logText();
  EXPECT_EQ(database.scalar(before), rows);
  EXPECT_EQ(database.scalar(tables), "2");
  EXPECT_EQ(readFileText(copy / "job.ini"), job);  // never written back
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
                   "Error init postgreSQL destination phone"},
        // Counts of the field map that are no whole number would read as 0: nothing mapped.
        RefusedJob{"FieldCountWithAComment", "Anzahl=2\n", "Anzahl=2 ; two mapped fields\n",
                   "[Quelle] Anzahl \"2 ; two mapped fields\" is not a whole number: it decides what the run writes"},
        RefusedJob{"FieldCountBeyondAnInteger", "Anzahl=2\n", "Anzahl=99999999999\n",
                   "[Quelle] Anzahl \"99999999999\" is not a whole number"},
        // Read as 1, the header line or row would be imported as a contact.
        RefusedJob{"CsvStartLineWithAComment", "z2=firma\n",
                   "z2=firma\n[CSV]\naktiv=1\npfad=people.csv\nstart_zeile=2 ; skip header\n",
                   "[CSV] start_zeile \"2 ; skip header\" is not a whole number"},
        RefusedJob{"ExcelStartRowWithAComment", "z2=firma\n",
                   "z2=firma\n[Excel]\naktiv=1\npfad=people.xlsx\nsheet=people\nstart_zeile=2 ; skip header\n",
                   "[Excel] start_zeile \"2 ; skip header\" is not a whole number"},
        // Read as 1, and written back so: the job file would lose the column written.
        RefusedJob{"ExcelContinueWithAComment", "z2=firma\n",
                   "z2=firma\n[Excel]\naktiv=1\npfad=people.xlsx\nsheet=people\nCONTINUE=2 ; column B\n",
                   "[Excel] CONTINUE \"2 ; column B\" is not a whole number"},
        // Two role keys naming one column: the later write overwrites the earlier one.
        RefusedJob{"MarkerIsTheKey", "Merkerfeld=", "Merkerfeld=ID\n",
                   "[Ziel] Schluessel \"id\" and [Ziel] Merkerfeld \"ID\" name the same column"},
        RefusedJob{"MarkerIsTheSourceName", "Merkerfeld=", "Merkerfeld=sourcefield\n",
                   "[Ziel] Merkerfeld \"sourcefield\" and [Ziel] Quellenfeld \"sourcefield\" name the same column"},
        RefusedJob{"SourceNameIsTheMarker", "Quellenfeld=", "Quellenfeld=merker\n",
                   "[Ziel] Merkerfeld \"merker\" and [Ziel] Quellenfeld \"merker\" name the same column"},
        RefusedJob{"SourceNameIsTheKey", "Quellenfeld=", "Quellenfeld=id\n",
                   "[Ziel] Schluessel \"id\" and [Ziel] Quellenfeld \"id\" name the same column"},
        RefusedJob{"VisibleKeyIsTheMarker",
                   "Quellenfeld=", "Quellenfeld=sourcefield\nsichtbares_schluesselfeld=merker\n",
                   "[Ziel] sichtbares_schluesselfeld \"merker\" and [Ziel] Merkerfeld \"merker\" name the same column"},
        RefusedJob{"KeyIsTheMarker", "Schluessel=id", "Schluessel=merker\n",
                   "[Ziel] Schluessel \"merker\" and [Ziel] Merkerfeld \"merker\" name the same column"},
        // The delete phase reaches rows by [Ziel] ID: one that allows NULL would keep rows for ever.
        RefusedJob{"IdentifierAllowsNull", "Quellenfeld=", "Quellenfeld=sourcefield\nID=rowid\n",
                   "[Ziel] ID \"rowid\" of \"phone\" allows NULL"},
        // Mistakes the opening used to let pass: every write failed, or the run wrote what the job did not mean.
        RefusedJob{"TableWithoutAPrimaryKey", "TableName=phone\n", "TableName=t_ser\n",
                   "[Ziel] TableName \"t_ser\" has no primary key"},
        RefusedJob{"TableWithoutAPrimaryKeyAndNoDeletePhase", "TableName=phone\n", "TableName=t_ser\n",
                   "[Ziel] TableName \"t_ser\" has no primary key", "err", "Loesche_nicht_vorhandene=",
                   "Loesche_nicht_vorhandene=0\n"},
        RefusedJob{"MappingOntoTheVisibleKey", "z1=name\n", "z1=refcode\nsichtbares_schluesselfeld=refcode\n",
                   "[Ziel] z1 \"refcode\" (from [Quelle] q1 \"NAME\") is the visible key field "
                   "[Ziel] sichtbares_schluesselfeld"},
        RefusedJob{"MarkerWithItsTable", "Merkerfeld=", "Merkerfeld=phone.merker\n",
                   "[Ziel] Merkerfeld: Invalid field name \"phone.merker\""},
        RefusedJob{"SourceNameWithItsSchemaAndNoDeletePhase", "Quellenfeld=", "Quellenfeld=public.sourcefield\n",
                   "[Ziel] Quellenfeld: Invalid field name \"public.sourcefield\"", "err",
                   "Loesche_nicht_vorhandene=", "Loesche_nicht_vorhandene=0\n"},
        RefusedJob{"MarkerWithItsTableCreatesNoTable", "Merkerfeld=", "Merkerfeld=phone2.merker\n",
                   "[Ziel] Merkerfeld: Invalid field name \"phone2.merker\"", "err", "TableName=phone",
                   "TableName=phone2\n"},
        // A source that cannot be opened (the folder is no ODBC data source): no destination table is made.
        RefusedJob{"UnknownDataSourceCreatesNoTable", "DESTINATION_postgres=1",
                   "DESTINATION_postgres=1\nSOURCE_SQL=1\n", "Could not open source ", "inf", "TableName=phone",
                   "TableName=phone2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A tab template without the table of its row is refused before the directory is searched: a search of tens
// of thousands of entries would be read for nothing.
TEST(JobRefusalsBeforeTheSource, TemplateWithoutItsTableSearchesNothing) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  HARVELO_REQUIRE_ENV("HARVELO_TEST_LDAP_URI");
  PgTestDatabase database;
  LdapTestDirectory directory;
  directory.addPerson("anna", {{"displayName", {"Anna Berger"}}, {"telephoneNumber", {"+49 30 1234-1"}}});
  const PgSettings& s = database.settings();
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  std::ofstream(copy / "job.ini") << "[Defaults]\nldap=1\nDESTINATION_postgres=1\nDESTINATION_postgres_host=" << s.host
                                  << "\nDESTINATION_postgres_port=" << s.port << "\nDESTINATION_DBUSER=" << s.user
                                  << "\nDESTINATION_DBPW=" << s.password << "\nlog=1\n[WendrixTemplate]\naktiv=1\n"
                                  << "dest_DatabaseName=" << s.database
                                  << "\n[QuelleLdap]\nSuchbasis=" << directory.adsPath()
                                  << "\nUser=" << LdapTestDirectory::readerDn()
                                  << "\nPasswort=" << LdapTestDirectory::readerPassword() << "\n";
  const auto finished = copy.run({"/AUTO", "/INI:" + (copy / "job.ini").string()}, std::chrono::seconds(60));
  ASSERT_TRUE(finished.has_value()) << "harvelo did not end";

  const std::string said = "[WendrixTemplate] dest_TableName is empty: name the table";
  EXPECT_EQ(finished->exitStatus, 2) << finished->errorOutput;
  EXPECT_NE(finished->errorOutput.find("harvelo: " + said), std::string::npos) << finished->errorOutput;
  EXPECT_NE(copy.logText().find("(err): " + said), std::string::npos) << copy.logText();
  EXPECT_EQ(copy.logText().find("Executing ADO LDAP Query"), std::string::npos) << copy.logText();
  EXPECT_EQ(database.scalar("select count(*) from information_schema.tables where table_schema = 'public'"), "0");
}

}  // namespace
}  // namespace harvelo::test
