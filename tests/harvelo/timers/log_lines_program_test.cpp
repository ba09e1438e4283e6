// What an administrator reads from an unattended harvelo (/AUTO, no display): every "err" line of the log is
// on standard error too, each names what it is about, and a run that an error ended says how it ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "db/postgres/pg_connection.h"
#include "log_lines.h"
#include "pg_test_database.h"
#include "platform/dbase/table_operations.h"
#include "private_postgres.h"
#include "process_table.h"
#include "program_copy.h"
#include "run_fixture.h"
#include "test_env.h"
#include "wait_until.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = -1;
  std::string errors;  // standard error
  std::string log;
};

Finished RunUnattended(const ProgramCopy& copy, const std::string& jobText,
                       std::chrono::seconds deadline = std::chrono::seconds(40)) {
  const fs::path jobFile = copy / "job.ini";
  std::ofstream(jobFile) << jobText;
  const auto finished = copy.run({"/AUTO", "/INI:" + jobFile.string()}, deadline);
  Finished result;
  if (finished) {
    result.status = finished->exitStatus;
    result.errors = finished->errorOutput;
  }
  result.log = copy.logText();
  return result;
}

// Two appends that the server refuses for the same reason are two lines on standard error, each with the key of
// its record.
TEST(LogLinesProgram, EqualRefusalsReachStandardErrorEachWithItsKey) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  database.exec("alter table phone alter column name type varchar(5)");
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  WriteDbaseSource(copy.folder(), {{"500", "Longname"}, {"501", "Longname"}, {"502", "Short"}});
  const Finished run = RunUnattended(copy, PostgresJob(database, {}));

  EXPECT_EQ(run.status, 1) << run.errors << run.log;
  EXPECT_EQ(linesWith(run.log, "(err): ERROR:  value too long for type character varying(5)").size(), 2u) << run.log;
  const std::vector<std::string> reported = linesWith(run.errors, "value too long for type character varying(5)");
  ASSERT_EQ(reported.size(), 2u) << run.errors;
  EXPECT_EQ(reported[0].rfind("harvelo: 500: ERROR:  value too long", 0), 0u) << reported[0];
  EXPECT_EQ(reported[1].rfind("harvelo: 501: ERROR:  value too long", 0), 0u) << reported[1];
  EXPECT_EQ(database.scalar("select string_agg(id, ',') from phone"), "502");
}

// Lines that named the wrong thing, or were missing, each as an administrator reads it: on standard error and
// in the log.
TEST(LogLinesProgram, FailuresAreNamedOnStandardErrorAndInTheLog) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  struct Case {
    const char* name;
    // Prepares the program's folder and returns the job file's text.
    std::function<std::string(const fs::path& folder, const PgTestDatabase& database)> prepare;
    int status;
    std::vector<std::string> errors;  // lines (parts of them) on standard error
    std::vector<std::string> logged;  // lines (parts of them) in the log
    std::string errLine;              // a part of an "err" line of the log
  };
  const auto dbaseJob = [](const fs::path& folder, std::map<std::string, std::string> settings) {
    std::map<std::string, std::string> all{{"Defaults.DESTINATION_TurboDB", "<none>"},
                                           {"Defaults.DESTINATION_dbase", "1"},
                                           {"Ziel.DataBaseName", folder.string()},
                                           {"Ziel.TableName", "ziel.dbf"},
                                           {"Ziel.indexName", "ID"},
                                           {"Ziel.Schluessel", "ID"},
                                           {"Ziel.Merkerfeld", "MERKER"},
                                           {"Ziel.sichtbares_schluesselfeld", "<none>"},
                                           {"Ziel.Quellenfeld", "<none>"},
                                           {"Quelle.Anzahl", "2"},
                                           {"Ziel.z1", "NAME"},
                                           {"Ziel.z2", "NUMMER"}};
    for (auto& [key, value] : settings) all[key] = std::move(value);
    return JobText(all);
  };
  const std::vector<Case> cases{
      {"a change refused for the same reason names the first record's key",
       [](const fs::path& folder, const PgTestDatabase& database) {
         database.exec(kPgPhoneTable);
         database.exec("alter table phone alter column name type varchar(5);"
                       "insert into phone (id, name) values ('500', 'Old'), ('501', 'Old')");
         WriteDbaseSource(folder, {{"500", "Longname"}, {"501", "Longname"}});
         return PostgresJob(database, {});
       },
       1,
       {"harvelo: A record could not be changed: ERROR:  value too long for type character varying(5) (first "
        "record: key 500)"},
       {"(err): A record could not be changed: ERROR:  value too long for type character varying(5) (first record: "
        "key 500)",
        "(inf): 2 records could not be processed"},
       "A record could not be changed"},
      {"a dBase destination that cannot be opened is an err line in two parts",
       [dbaseJob](const fs::path& folder, const PgTestDatabase&) {
         WriteDbaseSource(folder, {{"500", "Anna"}});
         return dbaseJob(folder, {});
       },
       2,
       {" - Can not open destination " + std::string("<folder>") + "ziel.dbf"},
       {" - Can not open destination <folder>ziel.dbf"},
       " - Can not open destination <folder>ziel.dbf"},
      {"a run that an error ended says that its delete phase was skipped and that it ended with errors",
       [dbaseJob](const fs::path& folder, const PgTestDatabase&) {
         dbase::createTable(folder / "ziel.dbf",
                            {{"ID", 'C', 10, 0}, {"NAME", 'C', 20, 0}, {"NUMMER", 'N', 3, 0}, {"MERKER", 'C', 10, 0}},
                            {{"ID", "ID", "", false, false}});
         WriteDbaseSource(folder, {{"500", "Anna"}});
         return dbaseJob(folder, {{"Defaults.Loesche_nicht_vorhandene", "1"}, {"Quelle.q2", "NAME"}});
       },
       1,
       {"is not a number"},
       {"(inf): 0 records added", "(inf): The delete phase was skipped because an error ended the run",
        "(inf): Process is finished. The errors may be a result of locked records"},
       "is not a number"},
      {"a CSV line that cannot be imported is numbered as the file's line",
       [](const fs::path& folder, const PgTestDatabase& database) {
         database.exec(kPgPhoneTable);
         WriteDbaseSource(folder, {});
         std::ofstream(folder / "in.csv") << "Anna;500\nBert;501\nCl" << '\0' << "eo;502\nDora;503\n";
         return PostgresJob(database, {{"CSV.aktiv", "1"},
                                                      {"CSV.pfad", (folder / "in.csv").string()},
                                                      {"CSV.NAME", "1"},
                                                      {"CSV.ID", "2"},
                                                      {"Quelle.Anzahl", "1"}});
       },
       1,
       {"harvelo: Rec. 3 CSV Import Error", "line 3: column 1 holds a NUL character"},
       {"(err): Rec. 3 CSV Import Error"},
       "line 3: column 1 holds a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgTestDatabase database;
    ProgramCopy copy(HARVELO_PROGRAM_PATH);
    const Finished run = RunUnattended(copy, c.prepare(copy.folder(), database));
    const auto placed = [&copy](std::string text) {
      const std::string folder = copy.folder().string() + "/";
      for (std::size_t at; (at = text.find("<folder>")) != std::string::npos;) text.replace(at, 8, folder);
      return text;
    };
    EXPECT_EQ(run.status, c.status) << run.errors << run.log;
    for (const std::string& part : c.errors) {
      EXPECT_FALSE(linesWith(run.errors, placed(part)).empty()) << placed(part) << "\n" << run.errors;
    }
    for (const std::string& part : c.logged) {
      EXPECT_FALSE(linesWith(run.log, placed(part)).empty()) << placed(part) << "\n" << run.log;
    }
    bool errLineFound = false;
    for (const std::string& line : linesWith(run.log, "(err): ")) {
      errLineFound = errLineFound || line.find(placed(c.errLine)) != std::string::npos;
      // Every err line of the log is on standard error.
      const std::string message = line.substr(line.find("(err): ") + 7);
      EXPECT_FALSE(linesWith(run.errors, message).empty()) << message << "\n" << run.errors;
    }
    EXPECT_TRUE(errLineFound) << placed(c.errLine) << "\n" << run.log;
  }
}

// The PostgreSQL server of an ODBC destination stopped by its administrator while harvelo writes, between two of
// its statements, as a stop mostly meets a program (the driver then says 57P01 or "server closed the
// connection", not a connection exception of class 08): the run stops with one line that names the data
// source, the count lines say what the server stored (the statement whose answer was lost may be stored), nothing
// is deleted and the program ends with 1. A trigger holds the statement that stores the 200th write on a lock of
// the test; the test stops the program, lets the statement end, stops the server and lets the program go on.
// `edits`: the records exist and are changed (else they are appended).
void StopTheOdbcServerBetweenTwoStatements(bool edits) {
  SCOPED_TRACE(edits ? "edits" : "appends");
  PrivatePostgres server;
  PgTestDatabase database(server.settings(), "UTF8");
  database.exec(kPgPhoneTable);
  constexpr int kRecords = 600;
  if (edits) {
    database.exec("insert into phone (id, name, merker) select g::text, 'Old', '' from generate_series(1, " +
                  std::to_string(kRecords) + ") g");
  }
  database.exec("insert into phone (id, name, merker, quelle) values ('X', 'Gone', '', 'harveloJOB')");
  database.exec(
      "create function hold_writes() returns trigger language plpgsql as $$ begin "
      "if (select count(*) from phone where name like 'Name%') = 200 then "
      "perform pg_advisory_lock(4711); perform pg_advisory_unlock(4711); end if; return null; end $$;"
      "create trigger hold after insert or update on phone for each statement execute function hold_writes()");
  const PgSettings& s = database.settings();
  db::PgConnectionSettings lockSettings{s.host, s.port, s.user, s.password, s.database};
  lockSettings.applicationName = "lock of the test";
  db::PgConnection lock(lockSettings);
  lock.exec("select pg_advisory_lock(4711)");

  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  const std::string dataSource = "harvelo_stopped";
  copy.setExtraEnvironment({"ODBCINI=" + (copy / "odbc.ini").string()});
  Rows people;
  for (int i = 1; i <= kRecords; ++i) people.push_back({std::to_string(i), "Name" + std::to_string(i)});
  WriteDbaseSource(copy.folder(), people);
  std::ofstream(copy / "job.ini") << OdbcDestinationJob(s, copy / "odbc.ini", dataSource,
                                                        {{"Defaults.Loesche_nicht_vorhandene", "1"}});
  const pid_t program = copy.start({"/AUTO", "/INI:" + (copy / "job.ini").string()});
  ASSERT_GT(program, 0);
  // The sessions of the program: every client session but the test's own.
  const std::string programSession = "select count(*) from pg_stat_activity where backend_type = 'client backend' "
                                     "and application_name <> 'lock of the test' and pid <> pg_backend_pid() and ";
  const bool held = waitUntil([&] {
    return database.scalar(programSession + "wait_event = 'advisory'") == "1" || !processRunning(program);
  }) && processRunning(program);
  if (held) {
    ::kill(program, SIGSTOP);
    lock.exec("select pg_advisory_unlock(4711)");
    // The held statement ends; its answer waits for the stopped program.
    EXPECT_TRUE(waitUntil([&] { return database.scalar(programSession + "state <> 'idle'") == "0"; }));
    lock.disconnect();
    server.stop();
    ::kill(program, SIGCONT);
  }
  int status = 0;
  const bool ended = endedOrKilled(program, status);
  const std::string log = copy.logText();
  const std::string errors = readFileText(copy / "stderr.txt");
  ASSERT_TRUE(held) << errors << log;
  ASSERT_TRUE(ended) << log;
  server.start();

  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << errors << log;
  const std::vector<std::string> errLines = linesWith(log, "(err): ");
  ASSERT_EQ(errLines.size(), 1u) << log;
  EXPECT_NE(errLines[0].find("(err): The connection to the ODBC data source " + dataSource + " was lost: "),
            std::string::npos)
      << errLines[0];
  EXPECT_NE(errLines[0].find(". The run stops here and deletes nothing"), std::string::npos) << errLines[0];
  EXPECT_EQ(linesWith(errors, "harvelo: The connection to the ODBC data source " + dataSource).size(), 1u) << errors;
  const int stored = std::stoi(database.scalar("select count(*) from phone where name like 'Name%'"));
  EXPECT_GE(stored, 200);
  const std::string counted = edits ? " records processed" : " records added";
  const bool countSaysStored = !linesWith(log, "(inf): " + std::to_string(stored) + counted).empty() ||
                               !linesWith(log, "(inf): " + std::to_string(stored - 1) + counted).empty();
  EXPECT_TRUE(countSaysStored) << stored << "\n" << log;
  EXPECT_TRUE(linesWith(log, "could not be processed").empty()) << log;
  EXPECT_EQ(database.scalar("select count(*) from phone where id = 'X'"), "1");
}

TEST(LogLinesProgram, AStoppedOdbcServerEndsTheRunWithOneLineNamingTheDataSource) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
  for (const bool edits : {false, true}) {
    try {
      StopTheOdbcServerBetweenTwoStatements(edits);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace harvelo::test
