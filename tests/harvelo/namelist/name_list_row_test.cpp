#include <gtest/gtest.h>

#include <memory>

#include "../../db/postgres/pg_test_connection.h"
#include "db/postgres/pg_query.h"
#include "harvelo/namelist/name_list_entry.h"
#include "harvelo/namelist/name_list_row.h"
#include "name_list_test_support.h"
#include "test_env.h"

using harvelo::namelist::WriteNameListRow;
using namelist_test::CapturedLog;
using namelist_test::Line;

namespace {

constexpr const char* kWxnames =
    "create table wxnames (ini_name varchar(100), ini_values text, date_time timestamp default now(), "
    "uid serial primary key)";

class NameListRowTest : public harvelo::test::PgDatabaseFixture {
 protected:
  bool write(const std::string& iniName, const std::vector<std::string>& lines) {
    return WriteNameListRow(*connection_, iniName, lines, log_.sink());
  }
  std::string rows() {
    return database_->scalar(
        "select coalesce(string_agg(ini_name || ':' || replace(replace(ini_values, E'\\r', '\\r'), E'\\n', '\\n'), "
        "' | ' order by uid), '') from wxnames");
  }

  CapturedLog log_;
};

TEST_F(NameListRowTest, AppendsThenUpdatesTheRowOfTheName) {
  database_->exec(kWxnames);
  database_->exec("insert into wxnames (ini_name, ini_values) values ('other', 'x=y')");

  EXPECT_TRUE(write("Team", {"2201=Miller Anna", "2201=Smith"}));
  EXPECT_EQ(rows(), "other:x=y | Team:2201=Miller Anna\\r\\n2201=Smith\\r\\n");
  EXPECT_EQ(scalar("select date_time is not null from wxnames where ini_name = 'Team'"), "t");  // the default

  database_->exec("update wxnames set date_time = '2001-01-01'");
  EXPECT_TRUE(write("TEAM", {"3300=Jones"}));  // differs only in case: same row, the stored name is kept
  EXPECT_EQ(rows(), "other:x=y | Team:3300=Jones\\r\\n");
  EXPECT_EQ(scalar("select date_time > now() - interval '1 hour' from wxnames where ini_name = 'Team'"), "t");
  EXPECT_EQ(scalar("select date_time from wxnames where ini_name = 'other'"), "2001-01-01 00:00:00");

  EXPECT_EQ(log_.lines, (std::vector<Line>{{"wxnames Team with 2 entries written", "inf"},
                                           {"wxnames TEAM with 1 entries written", "inf"}}));
}

TEST_F(NameListRowTest, NonAsciiNameUpdatesItsRowInPlace) {
  database_->exec(kWxnames);
  // "Büro Süd" as stored; the job names it in another case, also in its non-ASCII letters where the server's
  // upper() knows them.
  const std::string stored = "B\xC3\xBCro S\xC3\xBC" "d";
  const bool serverFoldsUmlauts = scalar("select upper('\xC3\xBC') = '\xC3\x9C'") == "t";
  const std::string other = serverFoldsUmlauts ? "B\xC3\x9CRO S\xC3\x9C" "D" : "BüRO SüD";

  EXPECT_TRUE(write(stored, {"1=a"}));
  EXPECT_TRUE(write(stored, {"2=b"}));
  EXPECT_TRUE(write(other, {"3=c"}));
  EXPECT_EQ(scalar("select count(*) from wxnames"), "1");
  EXPECT_EQ(rows(), stored + ":3=c\\r\\n");
}

TEST_F(NameListRowTest, PrefersTheRowWrittenExactlyAmongRowsThatDifferInCase) {
  database_->exec(kWxnames);
  database_->exec("insert into wxnames (ini_name, ini_values) values ('TEAM', 'old'), ('Team', 'old'), "
                  "('team', 'old')");
  EXPECT_TRUE(write("Team", {"1=a"}));
  EXPECT_EQ(rows(), "TEAM:old | Team:1=a\\r\\n | team:old");
}

TEST_F(NameListRowTest, ValuesAreDataNotStatementText) {
  database_->exec(kWxnames);
  const std::string name = "x' or '1'='1";
  database_->exec("insert into wxnames (ini_name, ini_values) values ('victim', 'keep')");
  EXPECT_TRUE(write(name, {"1=O'Brien"}));
  EXPECT_EQ(rows(), "victim:keep | x' or '1'='1:1=O'Brien\\r\\n");
}

TEST_F(NameListRowTest, MissingTableOrColumnLogsTheErrorsLineAndReturns) {
  EXPECT_FALSE(write("Team", {"1=a", "2=b", "3=c"}));
  database_->exec("create table wxnames (ini_name text, ini_values text, uid serial)");  // no date_time
  database_->exec("insert into wxnames values ('Team', 'old')");
  EXPECT_FALSE(write("team", {"1=a"}));
  EXPECT_EQ(rows(), "Team:old");  // the failed update left the row as it was
  // Each "errors" line is followed by the server's reason.
  EXPECT_EQ(log_.lines,
            (std::vector<Line>{{"wxnames Team with 3 errors", "err"},
                               {"ERROR:  relation \"wxnames\" does not exist", "err"},
                               {"wxnames team with 1 errors", "err"},
                               {"ERROR:  column \"date_time\" of relation \"wxnames\" does not exist", "err"}}));

  // the connection is still usable afterwards (no transaction left open)
  EXPECT_TRUE(write("Fresh", {"1=a"}));
}

TEST_F(NameListRowTest, ReconnectsAfterAScheduledRunClosedTheConnection) {
  database_->exec(kWxnames);
  connection_->connect();
  connection_->disconnect();
  EXPECT_TRUE(write("Team", {"1=a"}));
  EXPECT_EQ(rows(), "Team:1=a\\r\\n");
}

TEST_F(NameListRowTest, EmptyListWritesNothing) {
  database_->exec(kWxnames);
  EXPECT_FALSE(write("Team", {}));
  EXPECT_EQ(rows(), "");
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(NameListRowTest, ReadsTheValuesOfATableOrOdbcRecordAsTheyAre) {
  harvelo::db::PgQuery source(*connection_);
  source.setSql("select ' Miller ' as sn, null::text as given, '+49 89-2201' as tel");
  source.open();
  harvelo::namelist::NameListState state;
  state.FNamesMode = true;
  state.FNamesName1Field = "SN";
  state.FNamesName2Field = "given";
  state.FNamesLineField = "tel";
  harvelo::namelist::ReadNameListValues(state, source);
  EXPECT_EQ(state.FNamesName1Value, " Miller ");
  EXPECT_EQ(state.FNamesName2Value, "");
  EXPECT_EQ(state.FNamesLineValue, "+49 89-2201");

  state.FNamesName1Field = "missing";
  state.FNamesLineField = "";
  harvelo::namelist::ReadNameListValues(state, source);
  EXPECT_EQ(state.FNamesName1Value, "");
  EXPECT_EQ(state.FNamesLineValue, "");
}

}  // namespace
