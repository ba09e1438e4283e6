// The built program, unattended: a CSV file is imported into the dBase staging table and the job run that
// the import starts synchronises it into a PostgreSQL phone book, deleting what the file no longer holds.
#include <chrono>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "import_fixture.h"
#include "pg_test_database.h"
#include "program_copy.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

class ImportEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!envValue("HARVELO_TEST_PG_PORT")) {
      if (runningUnderCi()) FAIL() << "HARVELO_TEST_PG_PORT is not set: test services missing";
      GTEST_SKIP() << "HARVELO_TEST_PG_PORT is not set (scripts/dev-services.sh start DIR)";
    }
    database_ = std::make_unique<PgTestDatabase>();
    database_->exec(
        "create table phone (id varchar(50), name varchar(60), vorname varchar(60), buero varchar(40), "
        "buero_nr varchar(40), merker varchar(255), sichtbar varchar(80), quelle varchar(80), "
        "uid serial primary key);"
        "create index phone_id on phone (id);"
        "insert into phone (id, name, buero, merker) values ('K1', 'Old', '1', ''), ('GONE', 'Gone', '2', '');"
        "update phone set quelle = 'harveloJOB';");  // the source name of job.ini run by harvelo
    CreateStagingTable(folder_ / "STAGING.DBF", StagingIndexes());
  }

  // Writes the job file for the CSV file `csv` and runs the program unattended (with another password or
  // database name when given).
  std::optional<int> RunJob(const fs::path& csv, std::optional<std::string> password = std::nullopt,
                            std::optional<std::string> databaseName = std::nullopt) {
    const PgSettings& pg = database_->settings();
    const std::string job =
        "[Defaults]\nDESTINATION_postgres=1\nDESTINATION_postgres_host=" + pg.host +
        "\nDESTINATION_postgres_port=" + pg.port + "\nDESTINATION_DBUSER=" + pg.user +
        "\nDESTINATION_DBPW=" + password.value_or(pg.password) +
        "\nLoesche_nicht_vorhandene=1\nGeneriere_KPX=0\nFrage_bei_Mehreren=0\nlog=1\n"
        "[Quelle]\nDataBaseName=" + folder_.folder().string() +
        "\nTableName=staging.dbf\nSchluessel=ID\nAnzahl=4\nq1=NAME\nq2=VORNAME\nq3=BUERO\nq4=BUERO_NR\n"
        "[Ziel]\nDataBaseName=" + databaseName.value_or(pg.database) +
        "\nTableName=phone\nIndexName=id\nSchluessel=id\nMerkerfeld=merker\nsichtbares_schluesselfeld=sichtbar\n"
        "Quellenfeld=quelle\nz1=name\nz2=vorname\nz3=buero\nz4=buero_nr\n"
        "[CSV]\naktiv=1\npfad=" + csv.string() +
        "\nstart_zeile=2\ncount=3\nID=1\nNAME=2\nVORNAME=3\nBUERO=4\nkanonisch_buero=1\nAKZ=0\nAREA=30\n";
    WriteFile(folder_ / "job.ini", job);
    const auto finished = folder_.run({"/AUTO", "/INI:" + (folder_ / "job.ini").string()}, std::chrono::seconds(90));
    return finished ? std::optional<int>(finished->exitStatus) : std::nullopt;
  }

  std::string Rows() const {
    return database_->scalar(
        "select string_agg(id || '|' || name || '|' || coalesce(vorname, '') || '|' || buero || '|' || "
        "coalesce(buero_nr, ''), ';' order by id) from phone");
  }

  ProgramCopy folder_{HARVELO_PROGRAM_PATH};  // the program, its log and the job's files
  std::unique_ptr<PgTestDatabase> database_;
};

TEST_F(ImportEndToEnd, CsvIntoPostgresWithTheDeletePhase) {
  const fs::path csv = folder_ / "kontakte.csv";
  WriteFile(csv, "ID;Name;Vorname;Telefon\r\nK1;M\xC3\xBCller;J\xC3\xB6rg;1234\r\nK2;Schmidt;Anna;(030) 5678\r\n");
  const std::optional<int> status = RunJob(csv);
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << folder_.logText();
  const std::string log = folder_.logText();
  EXPECT_EQ(*status, 0) << log << readFileText(folder_ / "stderr.txt");
  EXPECT_NE(log.find("(inf): 3 records from CSV imported"), std::string::npos) << log;
  EXPECT_EQ(Rows(), "K1|M\xC3\xBCller|J\xC3\xB6rg|+49 301234|00301234;K2|Schmidt|Anna|(030) 5678|00305678") << log;
  EXPECT_EQ(ReadColumn(folder_ / "STAGING.DBF", "ID"), (std::vector<std::string>{"K1", "K2"}));
  EXPECT_EQ(IndexesOf(folder_ / "STAGING.DBF").size(), 2u);
}

// Excel on Windows writes CSV files in Windows-1252: its umlauts reach the phone book as the same letters.
TEST_F(ImportEndToEnd, Windows1252CsvLandsAsUtf8) {
  const fs::path csv = folder_ / "ansi.csv";
  WriteFile(csv, "ID;Name;Vorname;Telefon\r\nK1;M\xFCller;J\xF6rg;1234\r\nK2;Stra\xDF" "er;\xC5sa;5678\r\n");
  const std::optional<int> status = RunJob(csv);
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << folder_.logText();
  EXPECT_EQ(*status, 0) << folder_.logText();
  EXPECT_EQ(Rows(), "K1|M\xC3\xBCller|J\xC3\xB6rg|+49 301234|00301234;K2|Stra\xC3\x9F" "er|\xC3\x85sa|+49 305678|00305678");
}

// A line that fails (here Excel's empty last cell past count) leaves its contact out of the staging table:
// the run synchronises the other lines but deletes nothing, and ends with errors.
TEST_F(ImportEndToEnd, FailedLineKeepsEveryDestinationRecordAndEndsWithErrors) {
  const fs::path csv = folder_ / "kontakte.csv";
  WriteFile(csv, "ID;Name;Vorname;Telefon\r\nK2;Schmidt;Anna;5678\r\nK1;M\xC3\xBCller;J\xC3\xB6rg;\r\nK3;Neu;Nina;9\r\n");
  const std::optional<int> status = RunJob(csv);
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << folder_.logText();
  const std::string log = folder_.logText();
  EXPECT_EQ(*status, 1) << log;
  EXPECT_EQ(Rows(), "GONE|Gone||2|;K1|Old||1|;K2|Schmidt|Anna|+49 305678|00305678;K3|Neu|Nina|+49 309|00309") << log;
  EXPECT_NE(log.find("(err): The delete phase was skipped because 1 line of the CSV file was not imported; "
                     "no record is deleted in this run"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(inf): Process is finished. The errors may be a result of locked records"), std::string::npos)
      << log;
}

// Unattended under cron, standard error is what the administrator reads: the server's reason arrives there,
// each message on one line, and a wrong database name is not taken for a missing table.
TEST_F(ImportEndToEnd, DestinationThatCannotBeOpenedIsExplainedOnStandardError) {
  struct Case {
    const char* what;
    std::optional<std::string> password, databaseName;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"wrong password", std::string("not-the-password"), std::nullopt, "password authentication failed"},
      {"wrong database", std::nullopt, std::string("no_such_phonebook_db"),
       "database \"no_such_phonebook_db\" does not exist"},
  };
  const fs::path csv = folder_ / "kontakte.csv";
  WriteFile(csv, "ID;Name;Vorname;Telefon\r\nK1;A;B;1\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<int> status = RunJob(csv, c.password, c.databaseName);
    ASSERT_TRUE(status.has_value()) << "the program did not end\n" << folder_.logText();
    EXPECT_EQ(*status, 2);
    const std::string errors = readFileText(folder_ / "stderr.txt");
    const std::string log = folder_.logText();
    EXPECT_EQ(errors.find('\r'), std::string::npos) << errors;
    EXPECT_EQ(log.find('\r'), std::string::npos) << log;
    std::istringstream lines(errors);
    std::string line;
    bool explained = false;
    while (std::getline(lines, line)) {
      EXPECT_EQ(line.rfind("harvelo: ", 0), 0u) << line;
      if (line.find(c.reason) != std::string::npos && line.find(" - Can not open destination phone") != std::string::npos) {
        explained = true;
      }
    }
    EXPECT_TRUE(explained) << errors;
    EXPECT_NE(errors.find("Source or destination could not be opened"), std::string::npos) << errors;
    EXPECT_EQ(log.find("create table"), std::string::npos) << log;
    EXPECT_EQ(errors.find("not-the-password"), std::string::npos) << errors;
  }
}

TEST_F(ImportEndToEnd, UnreadableCsvStartsNoRunAndLeavesTheDestination) {
  const fs::path csv = folder_ / "long.csv";
  WriteFile(csv, "ID;Name;Vorname;Telefon\nK1;" + std::string(70000, 'x') + ";J;1234\n");
  const std::string before = Rows();
  const std::optional<int> status = RunJob(csv);
  ASSERT_TRUE(status.has_value()) << "the program did not end\n" << folder_.logText();
  const std::string log = folder_.logText();
  EXPECT_EQ(*status, 1) << log;
  EXPECT_NE(log.find("line 2: longer than 65536 bytes"), std::string::npos) << log;
  EXPECT_EQ(log.find("(inf): Start"), std::string::npos) << log;
  EXPECT_EQ(Rows(), before);
}

}  // namespace
}  // namespace harvelo::test
