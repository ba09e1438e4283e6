#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "db/dataset/sql_identifiers.h"
#include "db/postgres/pg_table.h"
#include "pg_test_connection.h"
#include "test_env.h"

using harvelo::db::PgConnection;
using harvelo::db::PgError;
using harvelo::db::PgTable;
using harvelo::test::PgTestDatabase;
using harvelo::test::pgSettingsOf;

namespace {

std::vector<std::string> column(PgTable& table, const std::string& field) {
  std::vector<std::string> out;
  for (table.first(); !table.eof(); table.next()) out.push_back(table.text(field));
  return out;
}

TEST(PgTable, IndexOrderRangesKeySearchAndEmptying) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec(
      "create table book (name varchar(50), info3 varchar(255), uid serial primary key);"
      "create index book_by_name on book (name, info3);"
      "insert into book (name, info3) values ('c', '3'), ('a', '1'), ('b', '2'), ('b', '22')");
  PgConnection connection(pgSettingsOf(database));
  PgTable table(connection);
  table.setTableName("Book");  // unquoted: the same table as "book"
  table.setIndexFieldNames("info3");
  table.open();
  EXPECT_EQ(column(table, "name"), (std::vector<std::string>{"a", "b", "b", "c"}));

  ASSERT_TRUE(table.findKey({"22"}));
  EXPECT_EQ(table.text("name"), "b");
  table.edit();
  table.setText("name", "bb");
  table.post();
  EXPECT_FALSE(table.findKey({"99"}));
  EXPECT_EQ(table.text("info3"), "22");  // a failed search leaves the cursor
  table.append();
  table.setText("info3", "99");
  table.setText("name", "new");
  table.post();
  ASSERT_TRUE(table.findKey({"99"}));
  EXPECT_EQ(table.text("name"), "new");

  table.setIndexName("BOOK_BY_NAME");
  EXPECT_EQ(table.indexFields(), (std::vector<std::string>{"name", "info3"}));
  table.setRange({"b"}, {"c"});
  EXPECT_EQ(column(table, "info3"), (std::vector<std::string>{"2", "22", "3"}));
  table.setRange({"bb", "22"});
  EXPECT_EQ(table.recordCount(), 1);
  table.clearRange();
  EXPECT_EQ(table.recordCount(), 5);

  // Walk and delete what is not wanted, as a backwards check does.
  table.setIndexFieldNames("info3");
  for (table.first(); !table.eof();) {
    if (table.text("info3").size() == 2)
      table.deleteCurrent();
    else
      table.next();
  }
  EXPECT_EQ(database.scalar("select string_agg(info3, ',' order by info3) from book"), "1,2,3");
  table.emptyTable();
  EXPECT_EQ(table.recordCount(), 0);
  EXPECT_EQ(database.scalar("select count(*) from book"), "0");
}

// The book of the write-behind tests: k1..k300 named "old", opened in the order of info3.
void openBookOf300(PgTestDatabase& database, PgTable& table, const std::string& extraColumns = "") {
  database.exec("create table book (name varchar(10), info3 varchar(20)" + extraColumns +
                ", uid serial primary key);"
                "insert into book (name, info3) select 'old', 'k' || g from generate_series(1, 300) g");
  table.setTableName("book");
  table.setIndexFieldNames("info3");
  table.open();
}

// The book of 300 records on a connection of its own, with the failures its writes behind reported.
struct WriteBehindBook {
  PgTestDatabase database;
  PgConnection connection{pgSettingsOf(database)};
  std::vector<std::string> failures;
  PgTable table{connection};
  explicit WriteBehindBook(const std::string& extraColumns = "") { openBookOf300(database, table, extraColumns); }
};

// A read limit refuses a table whose rows take more (the statement is cancelled and the connection stays
// usable); rows within it open as usual.
TEST(PgTable, ReadLimitRefusesTablesWhoseRowsTakeMore) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec("create table book (name text, uid serial primary key);"
                "insert into book (name) select repeat('x', 1000) from generate_series(1, 3000)");
  PgConnection connection(pgSettingsOf(database));
  PgTable table(connection);
  table.setTableName("book");
  table.setReadLimit(100 * 1000);
  EXPECT_THROW(table.open(), harvelo::db::PgReadLimitExceeded);
  EXPECT_FALSE(table.isOpen());
  EXPECT_EQ(connection.query("select count(*) from book").value(0, 0), "3000");
  table.setReadLimit(4 * 1000 * 1000);
  table.open();
  EXPECT_EQ(table.recordCount(), 3000);
}

TEST(PgTable, WriteBehindSendsAheadAndReportsFailuresLater) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  PgConnection connection(pgSettingsOf(database));
  std::vector<std::string> failures;
  {
    PgTable table(connection);
    openBookOf300(database, table);
    table.setWriteBehind([&](const PgError& e) { failures.push_back(e.sqlState()); });
    for (int i = 1; i <= 600; ++i) {
      const std::string key = "k" + std::to_string(i);
      if (table.findKey({key})) {
        table.edit();
      } else {
        table.append();
        table.setText("info3", key);
      }
      table.setText("name", i == 7 || i == 450 ? "far too long for the column" : "new");
      table.post();
    }
    EXPECT_GT(connection.deferredCount(), 0u);  // answers still on their way
    ASSERT_TRUE(table.findKey({"k599"}));
    table.edit();  // a record appended ahead gets its key before it is changed again
    table.setText("name", "again");
    table.post();
    ASSERT_TRUE(table.findKey({"k600"}));
    table.deleteCurrent();
    table.flushWrites();
    EXPECT_EQ(failures, (std::vector<std::string>{"22001", "22001"}));
    EXPECT_EQ(table.recordCount(), 598);  // the refused append of k450 is not in the table
    ASSERT_TRUE(table.findKey({"k598"}));
    EXPECT_EQ(table.text("uid"), database.scalar("select uid from book where info3 = 'k598'"));
    for (int i = 0; i < 5; ++i) {  // left pending when the table goes away
      table.edit();
      table.setText("name", "last");
      table.post();
    }
  }
  EXPECT_EQ(connection.deferredCount(), 0u);
  EXPECT_EQ(database.scalar("select count(*) from book where name = 'new'"), "595");
  EXPECT_EQ(database.scalar("select string_agg(info3 || '=' || name, ',' order by uid) from book "
                            "where info3 in ('k7', 'k450', 'k599', 'k600', 'k598')"),
            "k7=old,k598=last,k599=again");
}

TEST(PgTable, WriteBehindRefusedRecordsInsideAUnitFailAlone) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  WriteBehindBook book(" unique, n integer");
  auto& [database, connection, failures, table] = book;
  database.exec("delete from book where info3 = 'k290'");  // behind the table's back
  // Edits of k1..k300, then appends of k301..k700, in units of 256 records; each refused record names
  // itself in its report.
  const std::string tooLong = "far too long for the column";
  for (int i = 1; i <= 700; ++i) {
    const std::string key = "k" + std::to_string(i);
    table.setWriteBehind([&failures, key](const PgError& e) { failures.push_back(key + ":" + e.sqlState()); });
    if (table.findKey({key})) {
      table.edit();
    } else {
      table.append();
      table.setText("info3", i == 600 ? "k5" : key);  // k5 exists: the unique index refuses it
    }
    table.setText("name", i == 120 || i == 650 ? tooLong : "new");
    table.setText("n", std::to_string(i));
    table.post();
  }
  // Another statement on the connection sees every record posted before it.
  EXPECT_EQ(connection.query("select count(*) from book where n is not null").text(0, 0), "696");
  table.flushWrites();
  EXPECT_EQ(failures, (std::vector<std::string>{"k120:22001", "k290:", "k600:23505", "k650:22001"}));
  EXPECT_EQ(database.scalar("select count(*) || ' ' || sum(n) from book where name = 'new'"),
            "696 " + std::to_string(700 * 701 / 2 - 120 - 290 - 600 - 650));
  EXPECT_EQ(database.scalar("select name from book where info3 = 'k120'"), "old");
  // Appended records neighbouring a refused one carry the keys the server gave them.
  for (const std::string key : {"k301", "k599", "k601", "k700"}) {
    ASSERT_TRUE(table.findKey({key})) << key;
    EXPECT_EQ(table.text("uid"), database.scalar("select uid from book where info3 = '" + key + "'")) << key;
  }
}

TEST(PgTable, WriteBehindAppendsOverlapAndRefusedOnesFailAlone) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  WriteBehindBook book;
  auto& [database, connection, failures, table] = book;
  // Four units of appends, each sent while the server still works on the one before; two of them hold a
  // record the server refuses, so they are sent again record by record behind the next unit.
  const std::string tooLong = "far too long for the column";
  for (int i = 301; i <= 1324; ++i) {
    const std::string key = "k" + std::to_string(i);
    table.setWriteBehind([&failures, key](const PgError& e) { failures.push_back(key + ":" + e.sqlState()); });
    ASSERT_FALSE(table.findKey({key}));
    table.append();
    table.setText("info3", key);
    table.setText("name", i == 400 || i == 900 ? tooLong : "new");
    table.post();
    if (i == 812) {
      EXPECT_EQ(connection.deferredCount(), 2u);  // k301-k556 and k557-k812 both on their way
    }
  }
  table.flushWrites();
  EXPECT_EQ(connection.deferredCount(), 0u);
  EXPECT_EQ(failures, (std::vector<std::string>{"k400:22001", "k900:22001"}));
  EXPECT_EQ(database.scalar("select count(*) from book where name = 'new'"), "1022");
  // A refused append is not in the table: its key is not found and it is not counted.
  EXPECT_FALSE(table.findKey({"k400"}));
  EXPECT_EQ(table.recordCount(), 300 + 1022);
  for (const std::string key : {"k301", "k399", "k401", "k899", "k901", "k1324"}) {
    ASSERT_TRUE(table.findKey({key})) << key;
    EXPECT_EQ(table.text("uid"), database.scalar("select uid from book where info3 = '" + key + "'")) << key;
  }
}

// Odd values arrive as given whether each record is a statement of its own or records go together behind
// (one array per field), appended and then changed: tabs, line breaks, backslashes, quotes, braces and
// commas, the word NULL, empty texts, NULL, other scripts and bytes. A record the server refuses (a name too
// long, a number that is none) fails alone either way, with the same report.
TEST(PgTable, WriteBehindStoresOddValuesAsSingleStatementsDo) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  const std::vector<std::optional<std::string>> odd = {"tab\there",
                                                       "line\nbreak\r\nend",
                                                       "back\\slash \\N \\t \\\\",
                                                       "\"double\" 'single'",
                                                       "{a,b} (c) \"{}\"",
                                                       "NULL",
                                                       "",
                                                       std::nullopt,
                                                       " spaced ",
                                                       "M\xC3\xBCller \xE5\xBC\xA0 \xF0\x9F\x93\x9E"};
  const std::string bytes("\0\xff\\\"'\t\n{,}", 10);
  const std::string tooLong(40, 'x');
  std::map<std::string, std::vector<std::string>> failures;
  for (const std::string name : {"alone", "behind"}) {
    SCOPED_TRACE(name);
    database.exec("create table " + name +
                  " (info3 varchar(20), name varchar(30), n integer, photo bytea, uid serial primary key)");
    PgConnection connection(pgSettingsOf(database));
    PgTable table(connection);
    table.setTableName(name);
    table.setIndexFieldNames("info3");
    table.open();
    // Round 0 appends k0..k9, round 1 changes each to the next record's values; round 2 appends k10 with a
    // name too long and gives k3 a number that is none, both refused.
    std::vector<std::size_t> all(odd.size());
    std::iota(all.begin(), all.end(), 0);
    for (int round = 0; round < 3; ++round) {
      for (const std::size_t i : round < 2 ? all : std::vector<std::size_t>{3, odd.size()}) {
        const std::string key = "k" + std::to_string(i);
        std::vector<std::string>& reports = failures[name];
        if (name == "behind") {
          table.setWriteBehind([&reports, key](const PgError& e) { reports.push_back(key + ":" + e.sqlState()); });
        }
        if (round == 0 || i == odd.size()) {
          table.append();
          table.setText("info3", key);
        } else {
          ASSERT_TRUE(table.findKey({key}));
          table.edit();
        }
        const std::size_t from = (i + std::min(round, 1)) % odd.size();
        table.setValue("name", i == odd.size() ? std::optional(tooLong) : odd[from]);
        table.setText("n", round == 2 && i == 3 ? "three" : std::to_string(from));
        if (odd[from])
          table.loadBlob("photo", *odd[from] + bytes);
        else
          table.setNull("photo");
        try {
          table.post();
        } catch (const PgError& e) {
          reports.push_back(key + ":" + e.sqlState());
          table.cancel();
        }
      }
      table.flushWrites();
    }
  }
  EXPECT_EQ(failures["alone"], (std::vector<std::string>{"k3:22P02", "k10:22001"}));
  EXPECT_EQ(failures["behind"], failures["alone"]);
  EXPECT_EQ(database.scalar("select count(*) from alone a join behind b using (info3) where a.name is not distinct "
                            "from b.name and a.n = b.n and a.photo is not distinct from b.photo"),
            "10");
  EXPECT_EQ(database.scalar("select count(*) from behind"), "10");
  PgConnection connection(pgSettingsOf(database));
  PgTable behind(connection);
  behind.setTableName("behind");
  behind.setIndexFieldNames("info3");
  behind.open();
  for (std::size_t i = 0; i < odd.size(); ++i) {
    ASSERT_TRUE(behind.findKey({"k" + std::to_string(i)}));
    const std::size_t from = (i + 1) % odd.size();
    EXPECT_EQ(behind.value("name"), odd[from]) << i;
    EXPECT_EQ(behind.value("photo"), odd[from] ? std::optional(*odd[from] + bytes) : std::nullopt) << i;
  }
}

// The records the table holds, field by field, are the rows the server stored in the order of info3 (NULL
// as "<NULL>", the `bytes` fields as hex; rows apart by the record separator, which no value holds).
void expectHeldAsStored(PgTable& table, PgTestDatabase& database, const std::vector<std::string>& fields,
                        const std::vector<std::string>& bytes = {}) {
  const auto isBytes = [&bytes](const std::string& field) {
    return std::find(bytes.begin(), bytes.end(), field) != bytes.end();
  };
  std::vector<std::string> held;
  for (table.first(); !table.eof(); table.next()) {
    held.emplace_back();
    for (const std::string& field : fields) {
      std::optional<std::string> value = table.value(field);
      if (value && isBytes(field)) {
        std::string hex;
        for (const unsigned char c : *value) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
        value = hex;
      }
      held.back() += value.value_or("<NULL>") + "|";
    }
  }
  std::string row = "''";
  for (const std::string& field : fields)
    row += " || case when " + field + " is null then '<NULL>' else " +
           (isBytes(field) ? "encode(" + field + ", 'hex')" : "concat(" + field + ")") + " end || '|'";
  const std::string stored = database.scalar("set client_encoding to 'UTF8'; select string_agg(" + row +
                                             ", chr(30) order by info3) from book");
  std::vector<std::string> storedRows;
  for (std::size_t start = 0, end = 0; start <= stored.size(); start = end + 1) {
    end = std::min(stored.find('\x1e', start), stored.size());
    storedRows.push_back(stored.substr(start, end - start));
  }
  ASSERT_EQ(held.size(), storedRows.size());
  for (std::size_t r = 0; r < held.size(); ++r) ASSERT_EQ(held[r], storedRows[r]) << "row " << r;
}

// After appends written behind (one array per field), the records the table holds are those the server
// stored: texts as sent, or cut at the column's width where only spaces go beyond it, and what the server
// makes of a value where it may change it: a trigger, a database in another encoding, numbers and truth
// values in the server's own spelling.
TEST(PgTable, AppendsWrittenBehindHoldWhatTheServerStored) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  struct Setup {
    const char* name;
    const char* encoding;
    const char* sql;
  };
  const Setup setups[] = {
      {"texts stored as sent", "UTF8", ""},
      {"a trigger", "UTF8",
       "create function shout() returns trigger language plpgsql as $$ begin new.name := upper(new.name); "
       "new.unset := 'set'; return new; end $$; "
       "create trigger shout before insert on book for each row execute function shout();"},
      {"another encoding", "LATIN1", ""},
  };
  const std::vector<std::optional<std::string>> names = {
      "M\xC3\xBCller      ", "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9", "tab\there",
      "b\\s \"q\"", "", std::nullopt, "  lead", "x"};
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    PgTestDatabase database(setup.encoding);
    // Left out by the appends: a default, a domain's default, and none.
    database.exec(std::string("create domain said as text default 'said'; "
                              "create table book (info3 varchar(20), name varchar(8), n integer, flag boolean, "
                              "note text, fresh text default 'fresh', dom said, unset text, uid serial primary key);") +
                  setup.sql);
    PgConnection connection(pgSettingsOf(database));
    PgTable table(connection);
    table.setTableName("book");
    table.setIndexFieldNames("info3");
    table.open();
    std::vector<std::string> failures;
    table.setWriteBehind([&failures](const PgError& e) { failures.push_back(e.what()); });
    for (int i = 0; i < 300; ++i) {  // a unit and a part of one, each one statement
      table.append();
      table.setText("info3", "k" + std::to_string(1000 + i));
      table.setValue("name", names[i % names.size()]);
      table.setText("n", " " + std::to_string(i));
      table.setText("flag", i % 2 ? "yes" : "off");
      table.setValue("note", names[(i + 1) % names.size()]);
      table.post();
    }
    table.flushWrites();
    EXPECT_EQ(failures, std::vector<std::string>{});
    expectHeldAsStored(table, database, {"info3", "name", "n", "flag", "note", "fresh", "dom", "unset", "uid"});
  }
}

// Values that every record of a unit of appends holds alike go once for the unit instead of one per record:
// the records are stored as single statements store them and held as the server stored them, whichever
// fields the units share (more patterns than statements kept for them), and a shared value the server
// refuses fails each record alone, with the same report.
TEST(PgTable, AppendsWrittenBehindSharingValuesStoreWhatSingleStatementsDo) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  const std::vector<std::optional<std::string>> odd = {
      "", std::nullopt, "tab\there", "b\\s \"q\" {,}", "line\nbreak\r\n", "M\xC3\xBCller        ", "NULL", "x"};
  const std::string bytes("\0\xff\\\"'\t\n{,}", 10);
  const int units = 14;
  std::map<std::string, std::map<std::string, int>> failures;
  for (const std::string name : {"alone", "book"}) {
    SCOPED_TRACE(name);
    database.exec("create table " + name +
                  " (info3 varchar(20), name varchar(12), n integer, flag boolean, note text, photo bytea, "
                  "uid serial primary key)");
    PgConnection connection(pgSettingsOf(database));
    PgTable table(connection);
    table.setTableName(name);
    table.setIndexFieldNames("info3");
    table.open();
    std::map<std::string, int>& refused = failures[name];
    if (name == "book") table.setWriteBehind([&refused](const PgError& e) { ++refused[e.sqlState()]; });
    for (int u = 0; u < units; ++u) {
      // Bits of the fields whose value the unit's records share: name, n, flag, note, photo.
      const int shared = (u * 11) % 32;
      for (int r = 0; r < 256; ++r) {
        const int i = u * 256 + r;
        const auto pick = [&](int field) { return static_cast<std::size_t>(shared >> field & 1 ? u : i); };
        table.append();
        table.setText("info3", "k" + std::to_string(10000 + i));
        table.setValue("name", u == 9 ? std::optional<std::string>("far too long for it") : odd[pick(0) % odd.size()]);
        table.setText("n", u == 5 ? "five" : " " + std::to_string(pick(1)));
        const std::size_t flag = pick(2) % 3;
        table.setValue("flag", flag == 0 ? std::nullopt : std::optional<std::string>(flag == 1 ? "yes" : "off"));
        table.setValue("note", odd[(pick(3) + 3) % odd.size()]);
        if (const auto& photo = odd[pick(4) % odd.size()])
          table.loadBlob("photo", *photo + bytes);
        else
          table.setNull("photo");
        try {
          table.post();
        } catch (const PgError& e) {
          ++refused[e.sqlState()];
          table.cancel();
        }
      }
    }
    table.flushWrites();
    if (name != "book") continue;
    expectHeldAsStored(table, database, {"info3", "name", "n", "flag", "note", "photo", "uid"}, {"photo"});
    // A few statements serve every pattern.
    const std::string statements(connection
                                     .query("select count(*) from pg_prepared_statements where statement like "
                                            "'INSERT%unnest%'")
                                     .text(0, 0));
    EXPECT_LE(std::stoi(statements), 9);
  }
  EXPECT_EQ(failures["book"], (std::map<std::string, int>{{"22001", 256}, {"22P02", 256}}));
  EXPECT_EQ(failures["alone"], failures["book"]);
  const std::string stored = std::to_string((units - 2) * 256);
  EXPECT_EQ(database.scalar("select count(*) from book"), stored);
  EXPECT_EQ(database.scalar("select count(*) from alone a join book b using (info3) where a.name is not distinct "
                            "from b.name and a.n = b.n and a.flag is not distinct from b.flag and a.note is not "
                            "distinct from b.note and a.photo is not distinct from b.photo"),
            stored);
}

TEST(PgTable, RefusesNamesOutsideTheIdentifierRules) {
  PgConnection connection;
  PgTable table(connection);
  for (std::string bad : {"phone; drop table x", "a\"b", "1abc", "a.b.c", ""})
    EXPECT_THROW(table.setTableName(bad), harvelo::db::InvalidIdentifierError) << bad;
  EXPECT_THROW(table.setIndexFieldNames("name;;vorname"), harvelo::db::InvalidIdentifierError);
}

TEST(PgTable, MissingIndexNameFailsTheOpening) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec("create table book (name text, uid serial primary key)");
  PgConnection connection(pgSettingsOf(database));
  PgTable table(connection);
  table.setTableName("book");
  table.setIndexName("nosuchindex");
  EXPECT_THROW(table.open(), PgError);
  EXPECT_FALSE(table.isOpen());
}

}  // namespace
