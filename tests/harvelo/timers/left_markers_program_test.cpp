// The markers a run leaves when it ends before its delete phase, with the built program run unattended
// against PostgreSQL: the next complete run deletes exactly what its source no longer holds, and a run that
// lost its session writes nothing more, so that a run waiting for the lock never finds half-reset markers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "pg_test_database.h"
#include "private_postgres.h"
#include "run_fixture.h"
#include "test_env.h"
#include "unattended_program.h"

namespace harvelo::test {
namespace {

const std::string kLeftMarkersLine = " reminder fields that an earlier run left (it ended before it reset them) resetted";

// Source rows with the keys first .. last, but for those `leaving` says have left.
template <typename Leaving>
Rows People(int first, int last, Leaving leaving) {
  Rows people;
  for (int id = first; id <= last; ++id) {
    if (!leaving(id)) people.push_back({std::to_string(id), "Name" + std::to_string(id)});
  }
  return people;
}

// Waits up to 30 seconds for `done`, asking every 10 ms; false when it never came.
template <typename Done>
bool WaitFor(Done done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Two appends refused: the run skips its delete phase and ends with 1, but empties the markers it wrote.
// With the refusal mended and record 2010 gone from the source, the next run deletes it and ends with 0.
TEST(LeftMarkersProgram, AfterRefusedAppendsTheRecordThatLeftTheSourceIsDeleted) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  database.exec("alter table phone add constraint no_refused check (name not in ('Name2005', 'Name2006'))");
  UnattendedProgram harvelo;
  const std::string job = PostgresJob(database, {{"Defaults.Loesche_nicht_vorhandene", "1"}});
  WriteDbaseSource(harvelo.folder(), People(2001, 2020, [](int) { return false; }));
  EXPECT_EQ(harvelo.Run(job), 1) << harvelo.logText();
  EXPECT_EQ(database.scalar("select count(*) from phone"), "18");
  EXPECT_EQ(database.scalar("select count(*) from phone where merker is distinct from ''"), "0") << harvelo.logText();

  database.exec("alter table phone drop constraint no_refused");
  WriteDbaseSource(harvelo.folder(), People(2001, 2020, [](int id) { return id == 2010; }));
  EXPECT_EQ(harvelo.Run(job), 0) << harvelo.errorOutput() << harvelo.logText();
  EXPECT_EQ(database.scalar("select count(*) || ' ' || count(*) filter (where id = '2010') from phone"), "19 0");
  EXPECT_EQ(database.scalar("select count(*) from phone where merker is distinct from ''"), "0");
  EXPECT_NE(harvelo.logText().find("(inf): 1 record deleted\n"), std::string::npos) << harvelo.logText();
}

// The server killed while the loop marks the records it finds: the run leaves its markers behind. After the
// restart, 100 records it had marked and 100 it had not leave the source: the next run empties the markers
// first (one line) and deletes all 200.
TEST(LeftMarkersProgram, AfterAKilledServerTheRecordsThatLeftTheSourceAreDeleted) {
  PrivatePostgres server;
  PgTestDatabase database(server.settings(), "UTF8");
  database.exec(kPgPhoneTable);
  database.exec(
      "insert into phone (id, name, merker, quelle) select g::text, 'Old', '', 'harveloJOB' "
      "from generate_series(1, 3000) g;"
      "create function hold_edits() returns trigger language plpgsql as $$ begin "
      "if (select count(*) from phone where merker = 'nicht_l') >= 1000 then perform pg_sleep(600); end if; "
      "return null; end $$;"
      "create trigger hold after update on phone for each statement execute function hold_edits()");
  UnattendedProgram harvelo;
  const std::string job = PostgresJob(database, {{"Defaults.Loesche_nicht_vorhandene", "1"}});
  WriteDbaseSource(harvelo.folder(), People(1, 3000, [](int) { return false; }));
  std::atomic<int> status = -2;
  std::jthread run([&] { status = harvelo.Run(job, std::chrono::seconds(90)); });
  const bool held = WaitFor([&] {
    return status != -2 || database.scalar("select count(*) from pg_stat_activity where wait_event = 'PgSleep'") == "1";
  }) && status == -2;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the answers before the held one have arrived
  server.kill();
  run.join();
  server.start();
  ASSERT_TRUE(held) << harvelo.logText();
  EXPECT_EQ(status.load(), 1) << harvelo.logText();

  database.exec("drop trigger hold on phone");
  const std::string marked = database.scalar("select count(*) from phone where merker = 'nicht_l'");
  ASSERT_GE(std::stoi(marked), 100);
  ASSERT_LT(std::stoi(marked), 2900);
  // 100 marked records and 100 unmarked ones leave the source.
  database.exec(
      "create table leaving as (select id from phone where merker = 'nicht_l' order by id::int limit 100) "
      "union all (select id from phone where merker = '' order by id::int limit 100)");
  const std::string leaving = database.scalar("select ',' || string_agg(id, ',') || ',' from leaving");
  WriteDbaseSource(harvelo.folder(), People(1, 3000, [&](int id) {
                     return leaving.find("," + std::to_string(id) + ",") != std::string::npos;
                   }));
  EXPECT_EQ(harvelo.Run(job), 0) << harvelo.errorOutput() << harvelo.logText();
  EXPECT_EQ(database.scalar("select count(*) from phone"), "2800");
  EXPECT_EQ(database.scalar("select count(*) from phone join leaving using (id)"), "0");
  const std::string log = harvelo.logText();
  EXPECT_NE(log.find("(inf): " + marked + kLeftMarkersLine + "\n"), std::string::npos) << marked << "\n" << log;
  EXPECT_NE(log.find("(inf): 200 records  deleted\n"), std::string::npos) << log;
}

// Run A's backend terminated while its first group of deletes is held by a trigger; run B of the same job
// waits for the lock meanwhile. A stops with the line that names the server and writes nothing more (no
// marker reset on a new session); every write the trigger saw came from a session that held the run's lock.
// B then empties A's markers, deletes what the source no longer holds and nothing else.
TEST(LeftMarkersProgram, ARunWhoseBackendIsTerminatedInItsDeletePhaseWritesNothingMore) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec(kPgPhoneTable);
  // The run's lock: an advisory lock keyed "Hvlo" in the upper half and the table's object identifier below,
  // which pg_locks shows as classid and objid.
  database.exec(
      "insert into phone (id, name, merker, quelle) select g::text, 'Name' || g, '', 'harveloJOB' "
      "from generate_series(1, 6000) g;"
      "create table writes (pid int, locked bool, verb text); create table hold (x int); insert into hold values (1);"
      "create function note_write() returns trigger language plpgsql as $$ begin "
      "insert into writes select pg_backend_pid(), exists (select 1 from pg_locks where locktype = 'advisory' "
      "and pid = pg_backend_pid() and granted and classid = x'48766c6f'::bigint::oid "
      "and objid = 'phone'::regclass::oid and objsubid = 1), tg_op; "
      "if tg_op = 'DELETE' then while exists (select 1 from hold) loop perform pg_sleep(0.05); end loop; end if; "
      "return null; end $$;"
      "create trigger note after insert or update or delete on phone for each statement "
      "execute function note_write()");
  const std::string job = PostgresJob(database, {{"Defaults.Loesche_nicht_vorhandene", "1"}});
  UnattendedProgram harveloA, harveloB;
  WriteDbaseSource(harveloA.folder(), People(1, 3000, [](int) { return false; }));
  WriteDbaseSource(harveloB.folder(), People(1, 3000, [](int) { return false; }));

  std::atomic<int> statusA = -2, statusB = -2;
  std::jthread runA([&] { statusA = harveloA.Run(job, std::chrono::seconds(90)); });
  std::string backendA;
  const bool deleting = WaitFor([&] {
    backendA = database.scalar(
        "select coalesce(min(pid)::text, '') from pg_stat_activity where wait_event = 'PgSleep' and "
        "query like 'delete%'");
    return !backendA.empty() || statusA != -2;
  }) && !backendA.empty();
  std::jthread runB([&] { statusB = harveloB.Run(job, std::chrono::seconds(90)); });
  const bool waiting = deleting && WaitFor([&] {
    return harveloB.logText().find("is in use by another run; waiting") != std::string::npos || statusB != -2;
  });
  if (deleting) database.scalar("select pg_terminate_backend(" + backendA + ")");
  database.exec("delete from hold");
  runA.join();
  runB.join();
  ASSERT_TRUE(deleting) << harveloA.logText();
  EXPECT_TRUE(waiting) << harveloB.logText();

  const std::string logA = harveloA.logText(), logB = harveloB.logText();
  EXPECT_EQ(statusA.load(), 1) << logA;
  EXPECT_EQ(statusB.load(), 0) << harveloB.errorOutput() << logB;
  EXPECT_EQ(database.scalar("select count(*) from writes where not locked"), "0")
      << database.scalar("select string_agg(pid || ' ' || verb, ', ') from writes where not locked") << "\n"
      << logA;
  EXPECT_EQ(database.scalar("select count(*) || ' ' || max(id::int) from phone"), "3000 3000");
  EXPECT_NE(logA.find("was lost: "), std::string::npos) << logA;
  EXPECT_EQ(logA.find("reminder fields resetted"), std::string::npos) << logA;
  EXPECT_NE(logB.find("(inf): 3000" + kLeftMarkersLine + "\n"), std::string::npos) << logB;
  EXPECT_NE(logB.find("(inf): 3000 records deleted\n"), std::string::npos) << logB;
  EXPECT_NE(logB.find("(inf): Process finished without errors\n"), std::string::npos) << logB;
}

}  // namespace
}  // namespace harvelo::test
