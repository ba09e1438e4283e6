// The built program run unattended (/AUTO) with an ODBC destination whose session the server ends, and with an
// ODBC source whose records hold a NUL character: what the log, standard error and the tables say afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "db/postgres/pg_connection.h"
#include "log_lines.h"
#include "pg_test_database.h"
#include "process_table.h"
#include "program_copy.h"
#include "run_fixture.h"
#include "test_env.h"
#include "wait_until.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

db::PgConnectionSettings SessionOfTheTest(const PgSettings& s, const std::string& name) {
  db::PgConnectionSettings settings{s.host, s.port, s.user, s.password, s.database};
  settings.applicationName = name;
  return settings;
}

// Where the server ends the program's session.
enum class SessionEnd {
  // After the lookup of the record after the 100th write has returned, before the record is written: the
  // program is held on that lookup by a table lock of the test and stopped while the lookup ends.
  BeforeTheWriteAfterALookup,
  // In the reset of the markers, after the delete statement of the delete phase has ended: a trigger ends the
  // session that runs the reset.
  InTheMarkerReset,
};

struct SessionEndCase {
  const char* name;
  bool edits;  // the source's records stand in the table and are changed (else they are appended)
  SessionEnd end;
  const char* consequence;  // how the line that names the data source ends
  bool deleted;             // the delete statement ran: its count is in the log
};

// The program's session: the one client session of the test database that is not the test's.
std::string ProgramSession(const std::string& condition) {
  return "select coalesce(min(pid)::text, '') from pg_stat_activity where datname = current_database() and "
         "backend_type = 'client backend' and application_name not like '% of the test' and "
         "pid <> pg_backend_pid() and " +
         condition;
}

// Holds the program, whose write of the 100th record a trigger holds on the advisory lock 4711 of `advisory`,
// on its next statement on phone; stops it there, lets that statement (the lookup of the next record) end and
// ends the session. Returns what went wrong, or "" when the session was ended at that place.
std::string EndTheSessionAfterTheNextLookup(const PgTestDatabase& database, db::PgConnection& advisory,
                                            pid_t program) {
  if (!waitUntil([&] {
        return !database.scalar(ProgramSession("wait_event = 'advisory'")).empty() || !processRunning(program);
      }) ||
      !processRunning(program)) {
    return "the 100th write was not held";
  }
  // A lock that the next statement on phone waits for: asked for while the held write has the table, so that it
  // is granted before the program sends anything more.
  db::PgConnection tableLock(SessionOfTheTest(database.settings(), "table lock of the test"));
  tableLock.exec("begin");
  std::thread locking([&] { tableLock.exec("lock table phone in access exclusive mode"); });
  waitUntil([&] {
    return database.scalar("select count(*) from pg_stat_activity where application_name = 'table lock of the test' "
                           "and wait_event_type = 'Lock'") == "1";
  });
  advisory.exec("select pg_advisory_unlock(4711)");
  locking.join();
  const std::string lookup = [&] {
    std::string pid;
    waitUntil([&] {
      pid = database.scalar(ProgramSession("wait_event_type = 'Lock' and query like 'select%'"));
      return !pid.empty() || !processRunning(program);
    });
    return pid;
  }();
  if (lookup.empty()) return "the lookup after the 100th write was not held";
  ::kill(program, SIGSTOP);
  tableLock.exec("commit");
  // The lookup ends; its answer waits for the stopped program.
  waitUntil([&] { return database.scalar(ProgramSession("state = 'idle'")) == lookup; });
  database.scalar("select pg_terminate_backend(" + lookup + ")");
  waitUntil([&] { return database.scalar(ProgramSession("true")).empty(); });
  ::kill(program, SIGCONT);
  return "";
}

// One case of the test below; the run ends with the session, then runs again without the trigger.
void EndTheSessionOfTheDestination(const SessionEndCase& c) {
  SCOPED_TRACE(c.name);
  constexpr int kRecords = 300;
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  if (c.edits) {
    database.exec("insert into phone (id, name, merker, quelle) select g::text, 'Old', '', 'harveloJOB' "
                  "from generate_series(1, " + std::to_string(kRecords) + ") g");
  }
  database.exec("insert into phone (id, name, merker, quelle) values ('X1', 'Gone', '', 'harveloJOB'), "
                "('X2', 'Gone', '', 'harveloJOB')");
  db::PgConnection advisory(SessionOfTheTest(database.settings(), "advisory lock of the test"));
  if (c.end == SessionEnd::BeforeTheWriteAfterALookup) {
    advisory.exec("select pg_advisory_lock(4711)");
    database.exec(
        "create function hold_writes() returns trigger language plpgsql as $$ begin "
        "if (select count(*) from phone where name like 'Name%') = 100 then "
        "perform pg_advisory_lock(4711); perform pg_advisory_unlock(4711); end if; return null; end $$;"
        "create trigger hold after insert or update on phone for each statement execute function hold_writes()");
  } else {
    database.exec(
        "create function end_session() returns trigger language plpgsql as $$ begin "
        "if exists (select 1 from phone where merker = 'nicht_l') then "
        "perform pg_terminate_backend(pg_backend_pid()); end if; return null; end $$;"
        "create trigger end_session before update on phone for each statement execute function end_session()");
  }

  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  const std::string dataSource = "harvelo_ended";
  copy.setExtraEnvironment({"ODBCINI=" + (copy / "odbc.ini").string()});
  Rows people;
  for (int i = 1; i <= kRecords; ++i) people.push_back({std::to_string(i), "Name" + std::to_string(i)});
  WriteDbaseSource(copy.folder(), people);
  // Without statements prepared on the server, a lookup is one statement that the table lock holds.
  std::ofstream(copy / "job.ini") << OdbcDestinationJob(database.settings(), copy / "odbc.ini", dataSource,
                                                        {{"Defaults.Loesche_nicht_vorhandene", "1"}},
                                                        "UseServerSidePrepare=0\n");
  const pid_t program = copy.start({"/AUTO", "/INI:" + (copy / "job.ini").string()});
  ASSERT_GT(program, 0);
  const std::string notEnded = c.end == SessionEnd::BeforeTheWriteAfterALookup
                                   ? EndTheSessionAfterTheNextLookup(database, advisory, program)
                                   : std::string();
  int status = 0;
  const bool exited = endedOrKilled(program, status);
  const std::string log = copy.logText();
  const std::string errors = readFileText(copy / "stderr.txt");
  ASSERT_EQ(notEnded, "") << errors << log;
  ASSERT_TRUE(exited) << log;

  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << errors << log;
  const std::vector<std::string> errLines = linesWith(log, "(err): ");
  EXPECT_EQ(errLines.size(), 1u) << log;
  const std::string lost = errLines.empty() ? std::string() : errLines.back();
  EXPECT_NE(lost.find("(err): The connection to the ODBC data source " + dataSource + " was lost: "),
            std::string::npos)
      << lost;
  EXPECT_NE(lost.find(std::string(". The run stops here and ") + c.consequence), std::string::npos) << lost;
  EXPECT_EQ(linesWith(errors, "harvelo: The connection to the ODBC data source " + dataSource).size(), 1u)
      << errors;
  EXPECT_TRUE(linesWith(log, "could not be").empty()) << log;
  EXPECT_EQ(linesWith(log, "(inf): 2 records deleted").size(), c.deleted ? 1u : 0u) << log;
  EXPECT_EQ(database.scalar("select count(*) from phone where id like 'X%'"), c.deleted ? "0" : "2");

  // The next run empties the markers that this one left, and says so truly.
  database.exec(c.end == SessionEnd::BeforeTheWriteAfterALookup ? "drop trigger hold on phone"
                                                                : "drop trigger end_session on phone");
  const std::string marked = database.scalar("select count(*) from phone where merker = 'nicht_l'");
  const auto again = copy.run({"/AUTO", "/INI:" + (copy / "job.ini").string()}, std::chrono::seconds(60));
  ASSERT_TRUE(again.has_value());
  const std::string next = copy.logText().substr(log.size());
  EXPECT_EQ(again->exitStatus, 0) << again->errorOutput << next;
  EXPECT_EQ(linesWith(next, "(inf): " + marked +
                                " reminder fields that an earlier run left (it ended before it reset them) resetted")
                .size(),
            1u)
      << marked << "\n"
      << next;
  EXPECT_EQ(database.scalar("select count(*) from phone where merker <> ''"), "0");
  EXPECT_EQ(database.scalar("select count(*) from phone"), std::to_string(kRecords));
}

// The server ends the session of an ODBC destination (PostgreSQL through its ODBC driver) while the run appends,
// while it changes records, and in the marker reset after the delete statement of the delete phase: the run
// ends with 1 and one err line that names the data source, no record counts as failed, and the log has the
// deleted count when the delete ran. The next run says truly why it empties the markers that this run left.
TEST(OdbcProgram, AnEndedSessionOfTheDestinationEndsTheRunWithOneLineNamingTheDataSource) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
  const std::vector<SessionEndCase> cases{
      {"appends", false, SessionEnd::BeforeTheWriteAfterALookup, "deletes nothing", false},
      {"edits", true, SessionEnd::BeforeTheWriteAfterALookup, "deletes nothing", false},
      {"marker reset", false, SessionEnd::InTheMarkerReset, "writes nothing more", true},
  };
  for (const SessionEndCase& c : cases) EndTheSessionOfTheDestination(c);
}

// An SQLite source (through its ODBC driver) whose records hold a NUL in the key and in a mapped value: each of
// them is refused with its key and the field, the others are written, and nothing is deleted. The SQLite driver
// ends a text value at its NUL before any program sees it; BLOB values come whole, so the source holds these
// values as BLOBs.
TEST(OdbcProgram, ARecordWhoseKeyOrValueHoldsANulIsRefusedByKeyAndField) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
  HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_SQLITE_DSN");
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  database.exec("insert into phone (id, name, merker, quelle) values ('N', 'Nul', '', 'harveloJOB'), "
                "('X', 'Gone', '', 'harveloJOB')");
  ProgramCopy copy(HARVELO_PROGRAM_PATH);
  const fs::path sourceFile = copy / "source.sqlite";
  SqliteExec(sourceFile,
             "create table people (ID blob, NAME blob, VORNAME text, BUERO text, MOBIL text);"
             "insert into people (ID, NAME) values ('1', 'Anna'), (cast('S' || char(0) || '4' as blob), 'Sven'),"
             "('S', 'Sara'), ('2', 'Bert'), ('N', cast('Nul' || char(0) || 'Inside' as blob)), ('3', 'Cleo'),"
             "('4', 'Dora')");
  std::ofstream(copy / "query.sql") << "select * from people";
  std::ofstream(copy / "odbc.ini") << "[harvelo_nul_source]\nDriver=SQLite3\nDatabase=" << sourceFile.string()
                                   << "\n";
  copy.setExtraEnvironment({"ODBCINI=" + (copy / "odbc.ini").string()});
  const std::string job =
      OdbcDestinationJob(database.settings(), copy / "odbc.ini", "harvelo_nul_phone",
                         {{"Defaults.source_sql", "1"},
                          {"Defaults.Loesche_nicht_vorhandene", "1"},
                          {"Quelle.DataBaseName", "harvelo_nul_source"}});
  std::ofstream(copy / "job.ini") << job;
  const auto finished = copy.run({"/AUTO", "/INI:" + (copy / "job.ini").string()}, std::chrono::seconds(60));
  ASSERT_TRUE(finished.has_value());
  const std::string log = copy.logText();

  EXPECT_EQ(finished->exitStatus, 1) << finished->errorOutput << log;
  const std::string refusal = " holds a NUL character, which a phone book cannot store";
  for (const char* refused : {"S<NUL>4: The source field ID", "N: The source field NAME"}) {
    EXPECT_EQ(linesWith(finished->errorOutput, std::string("harvelo: ") + refused + refusal).size(), 1u)
        << refused << "\n"
        << finished->errorOutput;
  }
  EXPECT_EQ(linesWith(log, "(inf): S<NUL>4:").size(), 1u) << log;
  EXPECT_EQ(linesWith(log, "(err): The source field ID" + refusal).size(), 1u) << log;
  EXPECT_EQ(linesWith(log, "(inf): N:").size(), 1u) << log;
  EXPECT_EQ(linesWith(log, "(err): The source field NAME" + refusal).size(), 1u) << log;
  EXPECT_EQ(linesWith(log, "(inf): 2 records could not be processed").size(), 1u) << log;
  EXPECT_EQ(linesWith(log, "(inf): 5 records added").size(), 1u) << log;
  EXPECT_EQ(linesWith(log, "(err): The delete phase was skipped because a record of the source holds a NUL "
                           "character and was not written")
                .size(),
            1u)
      << log;
  EXPECT_EQ(log.find(std::string(1, '\0')), std::string::npos);
  EXPECT_EQ(database.scalar("select string_agg(id || '=' || name, ',' order by id) from phone"),
            "1=Anna,2=Bert,3=Cleo,4=Dora,N=Nul,S=Sara,X=Gone");
}

}  // namespace
}  // namespace harvelo::test
