// The delete phase of PostgreSQL and ODBC destinations on the private PostgreSQL server (ODBC through the
// PostgreSQL ODBC driver): begins-with and NULL-marker rules, scope by a non-ASCII source name compared
// upper-cased on the server, groups of 2,000 rows, log lines, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/dataset/sql_identifiers.h"
#include "db/odbc/odbc_connection.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_query.h"
#include "delete_phase_test_support.h"
#include "harvelo/delete_phase/delete_phase.h"
#include "harvelo/delete_phase/marker_rules.h"
#include "harvelo/engine/job.h"
#include "harvelo/run/run_values.h"
#include "pg_test_connection.h"
#include "test_env.h"

namespace harvelo::deletephase {
namespace {

using harvelo::test::PgTestDatabase;
using harvelo::test::StartedJob;

const char* kSource = "Müller-Quelle";

// 250 rows that vanished from the source (248 generated, m3 and m8 below) among rows that stay.
const char* kRows =
    "create table phone (uid serial primary key, schluessel varchar(20), name varchar(50), merker varchar(20), "
    "quelle varchar(50));"
    "insert into phone (schluessel, name, merker, quelle) "
    "select 'v' || lpad(i::text, 3, '0'), 'Gone ' || i, '', 'Müller-Quelle' from generate_series(1, 248) i;"
    "insert into phone (schluessel, name, merker, quelle) values "
    "('m1', 'Seen', 'nicht_l', 'Müller-Quelle'),"
    "('m2', 'NULL marker', null, 'Müller-Quelle'),"
    "('m3', 'Marker inside', 'xnicht_l', 'Müller-Quelle'),"      // does not begin with the value: deleted
    "('m4', 'Marker longer', 'nicht_lX', 'Müller-Quelle'),"      // begins with it: kept, not reset
    "('m5', 'Other source', '', 'Andere'),"
    "('m6', 'Other source seen', 'nicht_l', 'Andere'),"          // out of scope: marker stays
    "('m7', 'Upper-cased source', 'nicht_l', 'MÜLLER-QUELLE'),"  // in scope by the server's upper
    "('m8', 'Lower-cased source', '', 'müller-quelle');"
    // Statement-level triggers note the rows of every delete and update statement.
    "create table batches (n serial, verb text, rows int);"
    "create function note_delete() returns trigger language plpgsql as $$ begin "
    "insert into batches (verb, rows) select 'delete', count(*) from gone; return null; end $$;"
    "create function note_update() returns trigger language plpgsql as $$ begin "
    "insert into batches (verb, rows) select 'update', count(*) from changed; return null; end $$;"
    "create trigger phone_deleted after delete on phone referencing old table as gone for each statement "
    "execute function note_delete();"
    "create trigger phone_updated after update on phone referencing new table as changed for each statement "
    "execute function note_update();";

const char* kRemaining = "m1=,m2=<NULL>,m4=nicht_lX,m5=,m6=nicht_l,m7=";

class SqlDeletePhase : public ::testing::Test {
 protected:
  void StartJob(const std::string& destinationSwitch, const std::string& zielLines = {}) {
    database_ = std::make_unique<PgTestDatabase>();
    database_->exec(kRows);
    started_ = std::make_unique<StartedJob>(test::JobText(destinationSwitch, zielLines));
    job().FSourceName = kSource;
  }
  engine::Job& job() { return started_->job(); }
  std::string Remaining() const {
    return database_->scalar(
        "select string_agg(schluessel || '=' || coalesce(merker, '<NULL>'), ',' order by schluessel) from phone");
  }
  std::string Batches(const char* verb) const {
    return database_->scalar(std::string("select string_agg(rows::text, ',' order by n) from batches where verb = '") +
                             verb + "'");
  }
  std::vector<std::string> Log() const { return test::LogLines(*started_); }

  std::unique_ptr<PgTestDatabase> database_;
  std::unique_ptr<StartedJob> started_;
};

class PostgresDeletePhase : public SqlDeletePhase {
 protected:
  void SetUp() override { HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT"); }
  void Start(const std::string& zielLines = {}) {
    StartJob("DESTINATION_postgres", zielLines);
    job().Data.PSQLDatabase1 = std::make_unique<db::PgConnection>(harvelo::test::pgSettingsOf(*database_));
    job().Data.PSQLQuery1 = std::make_unique<db::PgQuery>(*job().Data.PSQLDatabase1);
  }
};

TEST_F(PostgresDeletePhase, DeletesAndResetsInScope) {
  Start();
  DeletePhase(job());
  EXPECT_EQ(Remaining(), kRemaining);
  EXPECT_EQ(Batches("delete"), "250");
  EXPECT_EQ(Batches("update"), "2");
  EXPECT_EQ(job().FDeletedCount, 250);
  EXPECT_EQ(job().FErrorCount, 0);
  EXPECT_TRUE(test::ContainsRun(Log(), {"(inf): Delete no longer existing records", "(inf): 250 records deleted",
                                        "(inf): Resetting reminder fields", "(inf): 2 reminder fields resetted"}));
  auto& view = *job().Data.PSQLQuery1;  // reopened on the view statement
  ASSERT_TRUE(view.isOpen());
  EXPECT_EQ(view.sql(), "select * from phone order by schluessel");
  EXPECT_EQ(view.recordCount(), 6);
  EXPECT_EQ(view.text("schluessel"), "m1");
  EXPECT_EQ(started_->ui().statusPanels[1], "Deleting no longer existing records finished");
}

// The statistics of a marker index were taken while the markers were empty (the table's state before a
// run): they make a search by the marker look narrower than one by a group's 2,000 identifiers. Each group
// statement must still find its rows by their identifiers, or every group walks all the marked rows.
TEST_F(PostgresDeletePhase, GroupStatementsFindTheirRowsByIdentifier) {
  Start();
  database_->exec(
      "insert into phone (schluessel, name, merker, quelle) select 'a' || i, 'Other ' || i, '', 'Andere' "
      "from generate_series(1, 30000) i;"
      "create index phone_merker on phone (merker); analyze phone; update phone set merker = 'nicht_l'");
  const SqlMarkerStatements statements("phone", "merker", "quelle", kSource, Placeholders::Numbered);
  std::string ids = "{1";
  for (int id = 2; id <= 2000; ++id) ids += "," + std::to_string(id);
  ids += "}";
  for (BoundStatement statement : {statements.ResetSeenAmong("uid"), statements.DeleteUnseenAmong("uid")}) {
    statement.params.front() = ids;
    db::PgParams params(statement.params.begin(), statement.params.end());
    const db::PgResult plan = job().Data.PSQLDatabase1->query("explain " + statement.sql, params);
    std::string text;
    for (int row = 0; row < plan.rowCount(); ++row) text += std::string(plan.text(row, 0)) + "\n";
    EXPECT_NE(text.find("phone_pkey"), std::string::npos) << statement.sql << "\n" << text;
    EXPECT_EQ(text.find("phone_merker"), std::string::npos) << statement.sql << "\n" << text;
  }
}

TEST_F(PostgresDeletePhase, WithoutSourceNameFieldTheWholeTableIsInScope) {
  Start("Quellenfeld=\n");
  DeletePhase(job());
  EXPECT_EQ(Remaining(), "m1=,m2=<NULL>,m4=nicht_lX,m6=,m7=");
  EXPECT_EQ(job().FDeletedCount, 251);
}

// A text row identifier reaches the server as it stands, quotes and backslashes included.
TEST_F(PostgresDeletePhase, TextRowIdentifiers) {
  Start("ID=schluessel\n");
  database_->exec(
      "insert into phone (schluessel, name, merker, quelle) values ('q\"1', 'Quote', '', 'Müller-Quelle'),"
      "('b\\2', 'Backslash', '', 'Müller-Quelle'), ('s,3 }', 'Comma', 'nicht_l', 'Müller-Quelle')");
  DeletePhase(job());
  EXPECT_EQ(job().FDeletedCount, 252);
  EXPECT_EQ(Remaining(), std::string(kRemaining) + ",s,3 }=");
}

// The group statements' rows, as Batches() lists them, for a task of this many rows.
std::string GroupsOf(int rows) {
  std::string groups;
  for (; rows > 0; rows -= 2000) groups += (groups.empty() ? "" : ",") + std::to_string(std::min(rows, 2000));
  return groups;
}

// 30,000 more rows, their identifiers with gaps, about half of them to be deleted and a fifth to be reset,
// between rows of other sources, without source, and with other markers: the phase leaves the rows that the
// two plain statements (one delete, one reset) leave in a copy of the table, and reports their counts; the
// work goes in groups of 2,000 rows, and status panel 0 counts up after each of them.
TEST_F(PostgresDeletePhase, ManyRowsEndAsOnePlainDeleteAndResetLeaveThem) {
  for (const std::string id : {"uid", "schluessel"}) {
    SCOPED_TRACE(id);
    Start("ID=" + id + "\n");
    database_->exec(
        "insert into phone (schluessel, name, merker, quelle) select 'k' || i, 'Name ' || i, "
        "case when i % 13 = 0 then null when i % 17 = 0 then 'nicht_lX' when i % 19 = 0 then 'xnicht_l' "
        "when i % 3 = 0 then 'nicht_l' else '' end, "
        "case when i % 7 = 0 then 'Andere' when i % 11 = 0 then 'MÜLLER-QUELLE' when i % 23 = 0 then null "
        "else 'Müller-Quelle' end from generate_series(1, 36000) i;"
        "delete from phone where uid % 6 = 5 and schluessel like 'k%';"
        "create table expected as select * from phone; truncate batches;");
    const std::string scope = " and upper(quelle) = upper('Müller-Quelle')";
    const std::string deleted = database_->scalar(
        "with d as (delete from expected where merker not like 'nicht_l%'" + scope + " returning 1) "
        "select count(*) from d");
    const std::string reset = database_->scalar(
        "with u as (update expected set merker = '' where merker = 'nicht_l'" + scope + " returning 1) "
        "select count(*) from u");
    ASSERT_GT(std::stoi(deleted), 10000);
    ASSERT_GT(std::stoi(reset), 5000);

    DeletePhase(job());

    EXPECT_EQ(database_->scalar("select count(*) from (select * from phone except all select * from expected) x"), "0");
    EXPECT_EQ(database_->scalar("select count(*) from (select * from expected except all select * from phone) x"), "0");
    EXPECT_EQ(std::to_string(job().FDeletedCount), deleted);
    EXPECT_EQ(job().FErrorCount, 0);
    EXPECT_FALSE(job().FHadErrors);
    EXPECT_TRUE(test::ContainsRun(Log(), {"(inf): Delete no longer existing records",
                                          "(inf): " + deleted + " records deleted", "(inf): Resetting reminder fields",
                                          "(inf): " + reset + " reminder fields resetted"}));
    EXPECT_EQ(Batches("delete"), GroupsOf(std::stoi(deleted)));
    EXPECT_EQ(Batches("update"), GroupsOf(std::stoi(reset)));
    std::vector<std::string> counted;  // panel 0: each task from 0 up to its total, a step per group
    for (const std::string& total : {deleted, reset}) {
      counted.push_back("0");
      for (int upTo = 2000; upTo < std::stoi(total); upTo += 2000) counted.push_back(std::to_string(upTo));
      counted.push_back(total);
    }
    const std::vector<std::string>& shown = started_->ui().statusPanelHistory[0];
    ASSERT_GE(shown.size(), counted.size());
    EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<std::ptrdiff_t>(counted.size()), shown.end()),
              counted);
    EXPECT_EQ(started_->ui().statusPanels[1], "Deleting no longer existing records finished");
  }
}

TEST_F(PostgresDeletePhase, FailingStatementsEndTheirRepetitionAndAreErrors) {
  Start("Merkerfeld=merkmal\n");
  job().FDeletedCount = 7;
  DeletePhase(job());
  EXPECT_EQ(job().FDeletedCount, 0);
  EXPECT_EQ(database_->scalar("select count(*) from phone"), "256");
  const auto log = Log();
  ASSERT_GE(log.size(), 6u);
  const std::vector<std::string> tail(log.end() - 6, log.end());
  EXPECT_EQ(tail[0], "(inf): Delete no longer existing records");
  EXPECT_EQ(tail[1].rfind("(err): ", 0), 0u) << tail[1];
  EXPECT_NE(tail[1].find("merkmal"), std::string::npos) << tail[1];
  EXPECT_EQ(tail[2], "(inf): 0 records deleted");
  EXPECT_EQ(tail[3], "(inf): Resetting reminder fields");
  EXPECT_EQ(tail[4].rfind("(err): ", 0), 0u) << tail[4];
  EXPECT_NE(tail[4].find("merkmal"), std::string::npos) << tail[4];
  EXPECT_EQ(tail[5], "(inf): 0 reminder fields resetted");
  EXPECT_EQ(job().FErrorCount, 0);  // the record loop's count
  EXPECT_TRUE(job().FHadErrors);
}

// A refused group statement leaves all its rows and those of the groups after it: they are counted as what
// they are, records not deleted or markers not reset, apart from the record loop's error count, and the run
// ends with errors (markers left behind would otherwise be taken for seen in the next run).
TEST_F(PostgresDeletePhase, RefusedGroupsCountAllTheirRowsApart) {
  struct Case {
    const char* verb;
    const char* line;  // the count line
    int deleted;
    const char* m1Marker;
  };
  for (const Case& c : {Case{"delete", "(inf): 5250 records could not be deleted", 0, ""},
                        Case{"update", "(inf): 2 reminder fields could not be reset", 5250, "nicht_l"}}) {
    SCOPED_TRACE(c.verb);
    Start();
    database_->exec(std::string("insert into phone (schluessel, name, merker, quelle) select 'w' || i, 'Gone', '', "
                                "'Müller-Quelle' from generate_series(1, 5000) i;"
                                "create function refuse() returns trigger language plpgsql as $$ begin "
                                "raise exception 'refused here'; end $$;"
                                "create trigger phone_refuse before ") +
                    c.verb + " on phone for each statement execute function refuse();");
    DeletePhase(job());
    EXPECT_EQ(job().FDeletedCount, c.deleted);
    EXPECT_EQ(job().FErrorCount, 0);
    EXPECT_TRUE(job().FHadErrors);
    EXPECT_EQ(database_->scalar("select merker from phone where schluessel = 'm1'"), c.m1Marker);
    const auto log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "(err): ERROR:  refused here"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(c.line)), 1) << testing::PrintToString(log);
  }
}

// The markers an earlier run left are emptied in scope only ("nicht_l" exactly), with one line; where none
// is left, nothing is changed and nothing logged: no statement but the one that looks for them.
TEST_F(PostgresDeletePhase, LeftMarkersAreResetInScopeAndNothingRunsWithoutThem) {
  Start();
  ResetLeftMarkers(job());
  EXPECT_EQ(Remaining(), "m1=,m2=<NULL>,m3=xnicht_l,m4=nicht_lX,m5=,m6=nicht_l,m7=,m8=," +
                             database_->scalar("select string_agg(schluessel || '=', ',' order by schluessel) "
                                               "from phone where schluessel like 'v%'"));
  EXPECT_EQ(Batches("update"), "2");
  EXPECT_EQ(Batches("delete"), "<NULL>");
  const std::string line = "(inf): 2 reminder fields that an earlier run left (it ended before it reset them) resetted";
  EXPECT_EQ(Log().back(), line);
  const std::size_t lines = Log().size();
  ResetLeftMarkers(job());
  EXPECT_EQ(Batches("update"), "2");
  EXPECT_EQ(Log().size(), lines);
  EXPECT_FALSE(job().FHadErrors);
}

// The backend of the run terminated between two group statements: the phase stops with the line that names
// the server, after the count of what was deleted; nothing more is written, the reset neither, and the
// connection is not made again while the run holds its session.
TEST_F(PostgresDeletePhase, ALostConnectionStopsThePhaseWithoutWritingMore) {
  Start();
  database_->exec("insert into phone (schluessel, name, merker, quelle) select 'w' || i, 'Gone', '', "
                  "'Müller-Quelle' from generate_series(1, 40000) i");
  db::PgConnection& connection = *job().Data.PSQLDatabase1;
  const std::string backend(connection.query("select pg_backend_pid()").text(0, 0));
  connection.holdSession();  // as the run's lock does
  bool terminated = false;
  started_->ui().onPendingMessages = [&] {
    if (terminated || Batches("delete") == "<NULL>") return;
    terminated = true;
    database_->scalar("select pg_terminate_backend(" + backend + ")");
  };
  std::string stopLine;
  try {
    DeletePhase(job());
  } catch (const run::RecordLoopStopped& stopped) {
    stopLine = stopped.what();
  }
  started_->ui().onPendingMessages = nullptr;
  ASSERT_TRUE(terminated);
  // Groups were deleted before the connection went: the line does not claim that nothing was.
  EXPECT_TRUE(stopLine.ends_with(". The run stops here and writes nothing more")) << stopLine;
  EXPECT_FALSE(connection.isConnected());
  EXPECT_EQ(database_->scalar("select count(*) from batches where verb = 'update'"), "0");
  EXPECT_EQ(database_->scalar("select count(*) from phone where merker = 'nicht_l'"), "3");
  const std::string deleted = std::to_string(job().FDeletedCount);
  EXPECT_EQ(database_->scalar("select 40256 - count(*) from phone"), deleted);
  const auto log = Log();
  EXPECT_EQ(log.back(), "(inf): " + deleted + " records deleted");
  EXPECT_EQ(std::count(log.begin(), log.end(), "(inf): Resetting reminder fields"), 0);
}

TEST_F(PostgresDeletePhase, NamesOutsideTheIdentifierRulesTouchNothing) {
  Start("TableName=phone where 1=1; drop table phone\n");
  EXPECT_THROW(DeletePhase(job()), db::InvalidIdentifierError);
  EXPECT_EQ(database_->scalar("select count(*) from phone"), "256");
  EXPECT_EQ(Batches("delete"), "<NULL>");  // no statement ran
}

class OdbcDeletePhase : public SqlDeletePhase {
 protected:
  void SetUp() override {
    HARVELO_REQUIRE_ENV("HARVELO_TEST_ODBC_PG_DSN");
    HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  }
  void Start(const std::string& zielLines = {}) {
    StartJob("DESTINATION_SQL", zielLines);
    db::OdbcConnectSettings settings;
    settings.connectionString =
        "DSN=" + *harvelo::test::envValue("HARVELO_TEST_ODBC_PG_DSN") + ";Database=" + database_->name();
    job().Data.Hdbc2 = std::make_unique<db::OdbcConnection>(settings);
    job().Data.Query2 = std::make_unique<db::OdbcQuery>(*job().Data.Hdbc2);
  }
};

TEST_F(OdbcDeletePhase, OneDeleteAndOneResetStatementInScope) {
  Start();
  DeletePhase(job());
  EXPECT_EQ(Remaining(), kRemaining);
  EXPECT_EQ(Batches("delete"), "250");
  EXPECT_EQ(Batches("update"), "2");
  EXPECT_EQ(job().FDeletedCount, 250);  // the driver's row count
  auto& view = *job().Data.Query2;
  ASSERT_TRUE(view.isOpen());
  EXPECT_EQ(view.recordCount(), 6);
  EXPECT_EQ(view.text("schluessel"), "m1");
}

TEST_F(OdbcDeletePhase, LeftMarkersAreResetInScope) {
  Start();
  ResetLeftMarkers(job());
  EXPECT_EQ(database_->scalar("select string_agg(schluessel || '=' || merker, ',' order by schluessel) from phone "
                              "where schluessel like 'm%'"),
            "m1=,m3=xnicht_l,m4=nicht_lX,m5=,m6=nicht_l,m7=,m8=");
  EXPECT_EQ(Log().back(),
            "(inf): 2 reminder fields that an earlier run left (it ended before it reset them) resetted");
}

TEST_F(OdbcDeletePhase, FailingStatementEndsThePhase) {
  Start("Merkerfeld=merkmal\n");
  EXPECT_THROW(DeletePhase(job()), std::exception);
  EXPECT_EQ(database_->scalar("select count(*) from phone"), "256");
}

}  // namespace
}  // namespace harvelo::deletephase
