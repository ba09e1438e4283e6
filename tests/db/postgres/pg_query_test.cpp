#include <gtest/gtest.h>

#include "db/dataset/sql_identifiers.h"
#include "db/postgres/pg_query.h"
#include "pg_test_connection.h"
#include "test_env.h"

using harvelo::db::DataSetError;
using harvelo::db::DataSetState;
using harvelo::db::PgError;
using harvelo::db::PgQuery;

namespace {

#define REQUIRE_PG() HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT")

class PgQueryTest : public harvelo::test::PgDatabaseFixture {
 protected:
  void SetUp() override {
    PgDatabaseFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    database_->exec(
        "create table phone (name varchar(50), vorname varchar(50), kpx bool default false, image bytea, "
        "merker varchar(255), uid serial primary key)");
  }
};

TEST_F(PgQueryTest, AppendEditDeleteAreWrittenBackByPrimaryKey) {
  PgQuery query(*connection_);
  query.setSql("select * from phone order by uid");
  query.open();
  EXPECT_EQ(query.recordCount(), 0);
  EXPECT_TRUE(query.eof());

  const std::string picture("\xff\xd8\x00\x01jpeg\x00", 9);
  query.append();
  EXPECT_EQ(query.state(), DataSetState::Insert);
  query.setText("NAME", "O'Neil");
  query.loadBlob("image", picture);
  query.post();
  EXPECT_EQ(query.state(), DataSetState::Browse);
  EXPECT_EQ(query.recordCount(), 1);
  EXPECT_EQ(query.text("uid"), scalar("select uid from phone"));  // server defaults come back
  EXPECT_EQ(query.text("kpx"), "f");
  EXPECT_EQ(query.value("image"), picture);
  EXPECT_EQ(scalar("select encode(image, 'hex') from phone"), "ffd800016a70656700");

  query.edit();
  query.setText("Name", "Müller");
  query.setNull("vorname");
  query.post();
  EXPECT_EQ(scalar("select name from phone"), "Müller");
  EXPECT_EQ(scalar("select vorname from phone"), "<NULL>");
  EXPECT_EQ(scalar("select encode(image, 'hex') from phone"), "ffd800016a70656700");  // untouched column kept

  query.deleteCurrent();
  EXPECT_TRUE(query.eof());
  EXPECT_EQ(query.recordCount(), 0);
  EXPECT_EQ(scalar("select count(*) from phone"), "0");
}

TEST_F(PgQueryTest, LookupByBoundParameterThroughPreparedStatement) {
  database_->exec("insert into phone (name) values ('O''Neil'), ('O''Neil'), ('Other')");
  PgQuery query(*connection_);
  query.setSql("select * from phone where name = $1 order by uid");
  query.setPrepared(true);
  for (int round = 0; round < 3; ++round) {
    query.close();
    query.setParams({"O'Neil"});
    query.open();
    EXPECT_EQ(query.recordCount(), 2);
    int walked = 0;
    for (query.first(); !query.eof(); query.next()) {
      query.edit();
      query.setText("merker", "nicht_l");
      query.post();
      ++walked;
    }
    EXPECT_EQ(walked, 2);
  }
  EXPECT_EQ(scalar("select count(*) from phone where merker = 'nicht_l'"), "2");
}

TEST_F(PgQueryTest, FieldAccessRulesAndStateErrors) {
  database_->exec("insert into phone (name, vorname) values ('A', '')");
  PgQuery query(*connection_);
  query.setSql("select * from phone");
  query.open();
  EXPECT_TRUE(query.hasField("VorName"));
  EXPECT_EQ(query.value("vorname"), std::string());  // empty text is not NULL
  EXPECT_FALSE(query.value("merker").has_value());
  EXPECT_THROW(query.value("nope"), DataSetError);
  try {
    query.value("nope");
  } catch (const DataSetError& e) {
    EXPECT_STREQ(e.what(), "Field 'nope' not found");
  }
  EXPECT_THROW(query.setText("name", "x"), DataSetError);  // not in edit mode

  query.edit();
  query.setText("kpx", "");  // empty text into a Boolean stores NULL
  query.setText("merker", "");
  query.next();              // moving posts the pending change
  EXPECT_EQ(scalar("select coalesce(kpx::text, 'null') || '|' || merker from phone"), "null|");
}

TEST_F(PgQueryTest, FailedPostKeepsTheChangePendingUntilCancel) {
  database_->exec("insert into phone (name) values ('A')");
  PgQuery query(*connection_);
  query.setSql("select * from phone");
  query.open();
  query.edit();
  query.setText("name", std::string(51, 'x'));  // longer than varchar(50)
  try {
    query.post();
    FAIL() << "expected PgError";
  } catch (const PgError& e) {
    EXPECT_EQ(e.sqlState(), "22001");
  }
  EXPECT_EQ(query.state(), DataSetState::Edit);
  query.cancel();
  EXPECT_EQ(query.text("name"), "A");

  database_->exec("delete from phone");  // another writer removes the record
  query.edit();
  query.setText("name", "B");
  EXPECT_THROW(query.post(), PgError);
  query.cancel();
}

TEST_F(PgQueryTest, TableWithoutPrimaryKeyNeedsKeyFields) {
  database_->exec("create table nopk (code varchar(10), name text); insert into nopk values ('a1', 'x'), ('b2', 'y')");
  PgQuery query(*connection_);
  query.setSql("select * from nopk order by code");
  query.open();
  query.edit();
  query.setText("name", "changed");
  EXPECT_THROW(query.post(), PgError);
  query.cancel();

  query.setKeyFields("code");
  query.edit();
  query.setText("name", "changed");
  query.post();
  EXPECT_EQ(scalar("select string_agg(code || '=' || name, ',' order by code) from nopk"), "a1=changed,b2=y");
  EXPECT_THROW(query.setKeyFields("code = code or 1"), harvelo::db::InvalidIdentifierError);

  database_->exec("insert into nopk values ('a1', 'twin')");  // the key is no longer unique: use the row address
  PgQuery byAddress(*connection_);
  byAddress.setSql("select ctid, * from nopk where name = $1");
  byAddress.setParams({"twin"});
  byAddress.setKeyFields("ctid");
  byAddress.open();
  byAddress.edit();
  byAddress.setText("name", "only this one");
  byAddress.post();
  byAddress.edit();  // a new row version has a new address, which came back
  byAddress.setText("name", "only this one again");
  byAddress.post();
  EXPECT_EQ(scalar("select string_agg(code || '=' || name, ',' order by code, name) from nopk"),
            "a1=changed,a1=only this one again,b2=y");
  EXPECT_THROW(query.setUpdateTable("nopk; drop table phone"), harvelo::db::InvalidIdentifierError);
}

TEST_F(PgQueryTest, ANewStatementWritesToItsOwnTable) {
  database_->exec("insert into phone (name) values ('A'); create table other (name text, id serial primary key);"
                  "insert into other (name) values ('B')");
  PgQuery query(*connection_);
  for (const char* table : {"phone", "other", "phone"}) {
    query.setSql(std::string("select name, * from ") + table);
    query.open();
    query.edit();
    query.setText("name", std::string("in ") + table);
    query.post();
  }
  EXPECT_EQ(scalar("select name from phone"), "in phone");
  EXPECT_EQ(scalar("select name from other"), "in other");
}

TEST_F(PgQueryTest, ComputedColumnsCannotBeWritten) {
  database_->exec("insert into phone (name) values ('A')");
  PgQuery query(*connection_);
  query.setSql("select uid, name, upper(name) as shout from phone");
  query.open();
  query.edit();
  query.setText("name", "b");
  query.post();
  EXPECT_EQ(query.text("shout"), "A");  // the computed value stays as read
  query.edit();
  query.setText("shout", "X");
  EXPECT_THROW(query.post(), PgError);
  query.cancel();
  EXPECT_EQ(scalar("select name from phone"), "b");
}

TEST_F(PgQueryTest, ExecSqlReportsAffectedRows) {
  database_->exec("insert into phone (name, merker) select 'n' || g, '' from generate_series(1, 250) g");
  PgQuery query(*connection_);
  query.setSql("delete from phone where uid in (select uid from phone where merker not like 'nicht_l%' limit 100)");
  std::vector<std::int64_t> batches;
  for (std::int64_t n = -1; n != 0;) batches.push_back(n = query.execSql());
  EXPECT_EQ(batches, (std::vector<std::int64_t>{100, 100, 50, 0}));
}

}  // namespace
