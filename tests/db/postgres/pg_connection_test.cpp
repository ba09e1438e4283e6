#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "db/postgres/pg_connection.h"
#include "silent_server.h"
#include "pg_test_connection.h"
#include "test_env.h"

using harvelo::db::PgConnection;
using harvelo::db::PgError;
using harvelo::test::PgTestDatabase;
using harvelo::test::pgSettingsOf;

namespace {

#define REQUIRE_PG() HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT")

TEST(PgConnection, BoundTextValuesRoundTripUnchanged) {
  REQUIRE_PG();
  PgTestDatabase database;
  database.exec("create table t (v text)");
  PgConnection connection(pgSettingsOf(database));
  const std::vector<std::string> values = {
      "O'Neil",      "back\\slash \\x00 \\\\",       "Müller Straße ÄÖÜ äöü ß €", "tab\tnew\nline\rreturn",
      "\x01\x02\x1f\x7f control", "'); drop table t; --", "$1 ? :name",  "\"quoted\"", ""};
  for (const auto& v : values) {
    EXPECT_EQ(connection.exec("insert into t (v) values ($1)", {v}), 1);
    auto plain = connection.query("select v from t where v = $1", {v});
    ASSERT_EQ(plain.rowCount(), 1) << v;
    EXPECT_EQ(plain.value(0, 0), v);
    auto prepared = connection.queryPrepared("select v, length(v) from t where v = $1", {v});
    ASSERT_EQ(prepared.rowCount(), 1) << v;
    EXPECT_EQ(prepared.value(0, 0), v);
    connection.exec("delete from t");
  }
  EXPECT_EQ(connection.exec("insert into t (v) values ($1)", {std::nullopt}), 1);
  EXPECT_FALSE(connection.query("select v from t").value(0, 0).has_value());
  EXPECT_EQ(database.scalar("select count(*) from t"), "1");  // the table survived the injection attempt
}

TEST(PgConnection, TextWithNulCharacterIsRefusedNotTruncated) {
  REQUIRE_PG();
  PgTestDatabase database;
  database.exec("create table t (v text)");
  PgConnection connection(pgSettingsOf(database));
  try {
    connection.exec("insert into t (v) values ($1)", {std::string("ab\0cd", 5)});
    FAIL() << "expected PgError";
  } catch (const PgError& e) {
    EXPECT_NE(std::string(e.what()).find("NUL character"), std::string::npos) << e.what();
  }
  EXPECT_EQ(database.scalar("select count(*) from t"), "0");
}

TEST(PgConnection, ServerErrorsCarrySqlStateAndMessage) {
  REQUIRE_PG();
  PgTestDatabase database;
  database.exec("create table t (k int primary key)");
  PgConnection connection(pgSettingsOf(database));
  struct Case {
    std::string sql;
    std::string state;
    std::string text;
  };
  for (const auto& c : std::vector<Case>{{"select * from missing_table", "42P01", "relation \"missing_table\" does not exist"},
                                         {"select nope from t", "42703", "column \"nope\" does not exist"},
                                         {"insert into t values (1), (1)", "23505", "duplicate key"},
                                         {"selec 1", "42601", "syntax error"}}) {
    try {
      connection.query(c.sql);
      FAIL() << c.sql;
    } catch (const PgError& e) {
      EXPECT_EQ(e.sqlState(), c.state) << c.sql;
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      EXPECT_NE(e.primaryMessage().find(c.text), std::string::npos) << e.primaryMessage();
    }
  }
  EXPECT_EQ(connection.query("select 1").value(0, 0), "1");  // usable after errors
}

TEST(PgConnection, WrongPasswordFailsWithTheServersMessage) {
  REQUIRE_PG();
  auto settings = pgSettingsOf(harvelo::test::PgSettings::fromEnvironment());
  settings.password = "wrong-Secret-4711";
  PgConnection connection(settings);
  try {
    connection.connect();
    FAIL() << "expected PgError";
  } catch (const PgError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    EXPECT_EQ(message.find("wrong-Secret-4711"), std::string::npos) << "password leaked: " << message;
  }
  EXPECT_FALSE(connection.isConnected());
}

TEST(PgConnection, ServerThatDoesNotAnswerFailsWithinTheConnectTimeout) {
  harvelo::test::SilentServer blackhole;
  harvelo::db::PgConnectionSettings settings;
  settings.host = "127.0.0.1";
  settings.port = std::to_string(blackhole.port());
  settings.user = "nobody";
  settings.database = "nothing";
  settings.connectTimeoutSeconds = 2;  // libpq's smallest timeout
  PgConnection connection(settings);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(connection.connect(), PgError);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // libpq counts the timeout in whole seconds of the clock, so 2 s can end after a little over 1 s.
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 6.0);
}

TEST(PgConnection, ConnectsAgainOnUseAfterDisconnect) {
  REQUIRE_PG();
  PgTestDatabase database;
  PgConnection connection(pgSettingsOf(database));
  EXPECT_FALSE(connection.isConnected());
  EXPECT_EQ(connection.queryPrepared("select $1::int + 1", {"41"}).value(0, 0), "42");
  connection.disconnect();
  EXPECT_EQ(connection.queryPrepared("select $1::int + 1", {"1"}).value(0, 0), "2");
  EXPECT_TRUE(connection.isConnected());
}

TEST(PgConnection, PreparedStatementFollowsATableChange) {
  REQUIRE_PG();
  PgTestDatabase database;
  database.exec("create table t (a int); insert into t values (1)");
  PgConnection connection(pgSettingsOf(database));
  EXPECT_EQ(connection.queryPrepared("select * from t").columnCount(), 1);
  database.exec("alter table t add column b text");
  EXPECT_EQ(connection.queryPrepared("select * from t").columnCount(), 2);
}

// Rows handed over one at a time: each as a result of one row, the final result describing the columns
// (also without rows); a failure part-way comes after the rows before it; afterwards statements sent
// ahead and plain ones are answered as usual.
TEST(PgConnection, RowByRowQueries) {
  REQUIRE_PG();
  PgTestDatabase database;
  database.exec("create table t (k int, v text)");
  PgConnection connection(pgSettingsOf(database));
  std::vector<std::string> rows;
  auto collect = [&rows](const harvelo::db::PgResult& row) {
    ASSERT_EQ(row.rowCount(), 1);
    rows.push_back(std::string(row.text(0, 0)) + "=" + std::string(row.text(0, 1)));
  };
  auto columns = connection.queryRowByRow("select i, 'v' || i from generate_series(1, 3) i where i > $1", {"0"},
                                          collect);
  EXPECT_EQ(rows, (std::vector<std::string>{"1=v1", "2=v2", "3=v3"}));
  EXPECT_EQ(columns.rowCount(), 0);
  EXPECT_EQ(columns.columnCount(), 2);
  rows.clear();
  columns = connection.queryRowByRow("select k, v from t", {}, collect);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(columns.columnName(1), "v");

  std::vector<std::string> answers;
  auto insertAhead = [&connection, &answers] {
    connection.queryDeferred("insert into t values (1, 'one') returning k", {},
                             [&answers](const harvelo::db::PgResult* result, const PgError* error) {
                               answers.push_back(error ? error->what() : std::to_string(result->rowCount()));
                             });
    connection.flushDeferred();
  };
  insertAhead();  // prepares the statement
  connection.queryRowByRow("select k, v from t", {}, collect);
  insertAhead();  // the statement prepared before: sent ahead at once
  EXPECT_EQ(answers, (std::vector<std::string>{"1", "1"}));

  rows.clear();
  EXPECT_THROW(connection.queryRowByRow("select i, (10 / (3 - i))::text from generate_series(1, 5) i", {}, collect),
               PgError);
  EXPECT_EQ(rows, (std::vector<std::string>{"1=5", "2=10"}));
  EXPECT_EQ(connection.query("select count(*) from t").value(0, 0), "2");
}

// Statements sent ahead are prepared on the way, without waiting for the units before them: a statement
// that cannot be prepared fails with its own error wherever it is used, also in a unit sent before the
// failure was known; a unit that fails leaves what it prepared usable by the units after it.
TEST(PgConnection, StatementsSentAheadArePreparedOnTheWay) {
  REQUIRE_PG();
  PgTestDatabase database;
  database.exec("create table t (k int primary key, v text)");
  PgConnection connection(pgSettingsOf(database));
  const std::string insert = "insert into t values ($1, $2)";
  const std::string insertReturning = "insert into t values ($1, $2) returning k";
  const std::string bad = "insert into nosuch values ($1)";
  std::vector<std::string> answers;
  auto send = [&](std::vector<harvelo::db::PgStatement> statements) {
    connection.queryDeferredUnit(statements, [&answers](std::vector<harvelo::db::PgResult>& results,
                                                        const PgError* error) {
      answers.push_back(error ? error->sqlState() : "ok " + std::to_string(results.size()));
    });
  };
  auto statement = [](const std::string& sql, harvelo::db::PgParams params) {
    return harvelo::db::PgStatement{sql, std::move(params), true, {}};
  };
  send({statement(insert, {"1", "one"})});
  send({statement(bad, {"1"})});
  send({statement(bad, {"2"})});
  send({statement(insert, {"1", "again"})});
  send({statement(insert, {"1", "again"}), statement(insertReturning, {"2", "two"})});
  send({statement(insertReturning, {"3", "three"})});
  EXPECT_EQ(connection.deferredCount(), 6u);
  connection.flushDeferred();
  EXPECT_EQ(answers, (std::vector<std::string>{"ok 1", "42P01", "42P01", "23505", "23505", "ok 1"}));
  send({statement(bad, {"3"})});
  connection.flushDeferred();
  EXPECT_EQ(answers.back(), "42P01");
  EXPECT_EQ(database.scalar("select string_agg(k || '=' || v, ',' order by k) from t"), "1=one,3=three");
}

// Ten runs of ten rows each, all sent before the first answer is read. Each run is committed when its
// result arrives (another connection sees it); a run that fails (refused by a trigger, or its connection
// ended) takes no effect, and neither do the runs sent after it. The connection is usable afterwards.
TEST(PgConnection, RunsInTurnStopAtTheFirstFailure) {
  REQUIRE_PG();
  struct Case {
    const char* name;
    const char* onRow57;  // what the trigger does when row 57 is changed
    const char* error;
  };
  for (const Case& c : {Case{"none", "null", ""}, Case{"refused", "raise exception 'row 57 is kept'", "row 57 is kept"},
                        Case{"connection ended", "perform pg_terminate_backend(pg_backend_pid())", "terminat"}}) {
    SCOPED_TRACE(c.name);
    PgTestDatabase database;
    database.exec(std::string("create table t (k int primary key, v text);"
                              "insert into t select i, 'a' from generate_series(1, 100) i;"
                              "create function guard() returns trigger language plpgsql as $$ begin "
                              "if new.k = 57 then ") +
                  c.onRow57 + "; end if; return new; end $$;"
                              "create trigger t_guard before update on t for each row execute function guard();");
    PgConnection connection(pgSettingsOf(database));
    int group = 0;
    std::vector<std::string> committed;
    const auto next = [&group](harvelo::db::PgParams& params) {
      if (group == 10) return false;
      ++group;
      params = {std::to_string(group * 10 - 10), "b"};
      return true;
    };
    const auto run = [&] {
      connection.execInTurn("update t set v = $2 where k > $1::int and k <= $1::int + 10", next,
                            [&](const harvelo::db::PgResult& result) {
                              const int seen = std::stoi(database.scalar("select count(*) from t where v = 'b'"));
                              const bool runCommitted = seen >= 10 * static_cast<int>(committed.size() + 1);
                              committed.push_back(std::to_string(result.affectedRows()) +
                                                  (runCommitted ? " committed" : " not committed"));
                            });
    };
    if (*c.error == '\0') {
      run();
      EXPECT_EQ(committed, std::vector<std::string>(10, "10 committed"));
    } else {
      try {
        run();
        ADD_FAILURE() << "no failure";
      } catch (const PgError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
      EXPECT_EQ(group, 10);  // all sent before the failure was known
      EXPECT_EQ(committed, std::vector<std::string>(5, "10 committed"));
      EXPECT_EQ(database.scalar("select string_agg(distinct v, ',') from t where k > 50"), "a");
    }
    EXPECT_FALSE(connection.inFailedTransaction());
    EXPECT_EQ(connection.query("select count(*) from t where v = 'b'").text(0, 0), *c.error ? "50" : "100");
  }
}

// A held session is not made again after it was lost: every statement fails as connection lost, also a
// write sent ahead, until the session is released; a session not held connects again at its next use.
TEST(PgConnection, AHeldSessionIsNotMadeAgain) {
  REQUIRE_PG();
  PgTestDatabase database;
  database.exec("create table t (v int)");
  PgConnection connection(pgSettingsOf(database));
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "not held");
    const std::string backend(connection.query("select pg_backend_pid()").text(0, 0));
    if (held) connection.holdSession();
    database.scalar("select pg_terminate_backend(" + backend + ")");
    EXPECT_THROW(connection.exec("insert into t values (1)"), PgError);  // the server's answer: the session ended
    if (held) {
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          connection.exec("insert into t values (2)");
          ADD_FAILURE() << "written on a new session";
        } catch (const PgError& e) {
          EXPECT_TRUE(e.connectionLost()) << e.what();
        }
      }
      EXPECT_THROW(connection.execInTurn(
                       "insert into t values ($1::int)",
                       [sent = false](harvelo::db::PgParams& params) mutable {
                         params = {"3"};
                         return !std::exchange(sent, true);
                       },
                       [](const harvelo::db::PgResult&) {}),
                   PgError);
      EXPECT_FALSE(connection.isConnected());
      connection.releaseSession();
    }
    connection.exec("insert into t values (4)");  // a new session
  }
  EXPECT_EQ(database.scalar("select string_agg(v::text, ',') from t"), "4,4");
}

TEST(PgConnection, AffectedRowsOfStatements) {
  REQUIRE_PG();
  PgTestDatabase database;
  PgConnection connection(pgSettingsOf(database));
  connection.execScript("create table t (v int); insert into t select generate_series(1, 250);");
  EXPECT_EQ(connection.exec("delete from t where v in (select v from t where v > $1 limit 100)", {"0"}), 100);
  EXPECT_EQ(connection.exec("update t set v = v + 1000 where v <= $1", {"200"}), 100);
  EXPECT_EQ(connection.exec("delete from t where v < 0"), 0);
  EXPECT_EQ(connection.exec("create table u (x int)"), 0);  // no count from the server counts as 0
}

TEST(PgConnection, FailingScriptLeavesNothingBehind) {
  REQUIRE_PG();
  PgTestDatabase database;
  PgConnection connection(pgSettingsOf(database));
  EXPECT_THROW(connection.execScript("create table a (x int);\ninsert into a values (1);\ngrant all on a to no_such_role;"),
               PgError);
  EXPECT_EQ(database.scalar("select count(*) from pg_tables where tablename = 'a'"), "0");
}

TEST(PgConnection, TransactionRollsBackUnlessCommitted) {
  REQUIRE_PG();
  PgTestDatabase database;
  database.exec("create table t (v int)");
  PgConnection connection(pgSettingsOf(database));
  {
    harvelo::db::PgTransaction tx(connection);
    connection.exec("insert into t values (1)");
  }
  {
    harvelo::db::PgTransaction tx(connection);
    connection.exec("insert into t values (2)");
    tx.commit();
  }
  EXPECT_EQ(database.scalar("select string_agg(v::text, ',') from t"), "2");
}

}  // namespace
