// A PostgreSQL query that reads its rows in portions: the view of a large destination table opens without
// reading every row, walks and counts like a query that read everything, and keeps working for edits.
#include <gtest/gtest.h>

#include "db/postgres/pg_query.h"
#include "pg_test_connection.h"
#include "pg_test_database.h"
#include "test_env.h"

namespace {

using harvelo::db::PgConnection;
using harvelo::db::PgQuery;
using harvelo::test::PgTestDatabase;

TEST(PgQueryPortions, OpensWithOnePortionAndWalksEveryRowInOrder) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec("create table t (uid serial primary key, n int); insert into t (n) select g from generate_series(1, 25) g");
  PgConnection connection(harvelo::test::pgSettingsOf(database));
  PgQuery query(connection);
  query.setSql("select * from t order by n desc");
  query.setFetchSize(10);
  query.open();
  EXPECT_EQ(query.rowsRead(), 10);
  EXPECT_EQ(query.recordCount(), 25);  // counted on the server, nothing more read
  EXPECT_EQ(query.rowsRead(), 10);
  std::vector<int> seen;
  for (query.first(); !query.eof(); query.next()) seen.push_back(std::stoi(query.text("n")));
  ASSERT_EQ(seen.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(seen[i], 25 - i);
  EXPECT_EQ(query.rowsRead(), 25);
  EXPECT_EQ(query.recordCount(), 25);
}

TEST(PgQueryPortions, DeletionWhileWalkingSkipsNoRowAndParametersStayBound) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec("create table t (uid serial primary key, n int, k text); "
                "insert into t (n, k) select g, case when g % 2 = 0 then 'even' else 'odd' end "
                "from generate_series(1, 30) g");
  PgConnection connection(harvelo::test::pgSettingsOf(database));
  PgQuery query(connection);
  query.setSql("select * from t where k = $1 order by n");
  query.setParams({"even"});
  query.setFetchSize(4);
  query.open();
  std::vector<int> kept;
  for (query.first(); !query.eof();) {
    const int n = std::stoi(query.text("n"));
    if (n % 4 == 0) {
      query.deleteCurrent();  // the following row becomes current
    } else {
      kept.push_back(n);
      query.next();
    }
  }
  EXPECT_EQ(kept, (std::vector<int>{2, 6, 10, 14, 18, 22, 26, 30}));
  EXPECT_EQ(database.scalar("select count(*) from t where k = 'even'"), "8");
  query.refresh();
  EXPECT_EQ(query.recordCount(), 8);
}

TEST(PgQueryPortions, NewStatementReadsEverythingAgainAndEditsAreWritten) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec("create table t (uid serial primary key, n int, v text); "
                "insert into t (n) select g from generate_series(1, 12) g");
  PgConnection connection(harvelo::test::pgSettingsOf(database));
  PgQuery query(connection);
  query.setSql("select * from t order by n");
  query.setFetchSize(5);
  query.open();
  query.setSql("select * from t where n = $1");  // a lookup: whole result, no LIMIT added
  query.setParams({"7"});
  query.open();
  EXPECT_EQ(query.fetchSize(), 0u);
  ASSERT_EQ(query.recordCount(), 1);
  query.edit();
  query.setText("v", "seven");
  query.post();
  EXPECT_EQ(database.scalar("select v from t where n = 7"), "seven");
}

TEST(PgQueryPortions, FailingStatementReportsTheServersError) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  PgConnection connection(harvelo::test::pgSettingsOf(database));
  PgQuery query(connection);
  query.setSql("select * from missing_table order by ");
  query.setFetchSize(5);
  EXPECT_THROW(query.open(), harvelo::db::PgError);
  EXPECT_FALSE(query.isOpen());
}

}  // namespace
