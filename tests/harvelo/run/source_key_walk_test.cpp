// The second walk of a dBase source in physical order: it meets every record whose key the first walk did not
// see and that the data set's tag holds, whatever the order the data set was given, also records appended
// after the data set opened and while it walks, and gives the data set its order back.
#include <gtest/gtest.h>

#include "platform/dbase/dbase_table.h"

#include "db/dbase/dbase_dataset.h"
#include "harvelo/run/source_key_walk.h"
#include "platform/dbase/table_operations.h"
#include "temp_dir.h"

namespace harvelo::test {
namespace {

// people.dbf with ID and NAME and the tags ID and NAME; NAME order is the reverse of physical order.
std::unique_ptr<db::DbaseDataSet> People(const std::filesystem::path& folder, int records) {
  dbase::createTable(folder / "people.dbf", {{"ID", 'C', 10, 0}, {"NAME", 'C', 20, 0}},
                     {{"ID", "ID", "", false, false}, {"NAME", "NAME", "", false, false}});
  auto table = std::make_unique<db::DbaseDataSet>();
  table->setDatabaseName(folder.string());
  table->setTableName("people.dbf");
  table->open();
  for (int i = 0; i < records; ++i) {
    table->append();
    table->setText("ID", std::to_string(i));
    table->setText("NAME", "N" + std::to_string(100 - i));
    table->post();
  }
  return table;
}

TEST(SourceKeyWalk, MeetsTheRecordsNotSeenAndSetsTheOrderBack) {
  TempDir dir;
  auto table = People(dir.path(), 6);
  for (const auto& [indexName, fields] :
       std::vector<std::pair<std::string, std::string>>{{"NAME", ""}, {"", "ID"}, {"", ""}}) {
    SCOPED_TRACE(indexName + "/" + fields);
    if (fields.empty()) {
      table->setIndexName(indexName);
    } else {
      table->setIndexFieldNames(fields);
    }
    const std::unordered_set<std::string> seen{"0", "2", "5"};
    std::vector<std::string> visited;
    int steps = 0;
    const bool walked = run::WalkMissedRecords(
        *table, 1, seen, [&table]() -> std::optional<std::string> { return table->text("ID"); },
        [&]() {
          visited.push_back(table->text("ID") + "=" + table->text("NAME"));
          return true;
        },
        [&steps](const std::function<void()>& move) {
          ++steps;
          move();
          return true;
        });
    EXPECT_TRUE(walked);
    EXPECT_EQ(visited, (std::vector<std::string>{"1=N99", "3=N97", "4=N96"}));
    // Physical order, the count, the first record, next for each record, the count again, the order set back;
    // in a tag one look into it for each record met.
    EXPECT_EQ(steps, 1 + 1 + 1 + 6 + 1 + 1 + (indexName.empty() && fields.empty() ? 0 : 3));
    EXPECT_EQ(table->indexName(), indexName);
    EXPECT_EQ(table->indexFieldNames(), fields);
  }
}

// A key that cannot be built is not among the keys seen: the record is met, and the road of a record says why.
// A move that fails ends the walk with false; the order is set back all the same.
TEST(SourceKeyWalk, RecordsWithoutAKeyAreMetAndAFailedMoveEndsTheWalk) {
  TempDir dir;
  auto table = People(dir.path(), 4);
  table->setIndexName("NAME");
  std::vector<std::string> visited;
  int moves = 0;
  const bool walked = run::WalkMissedRecords(
      *table, 1, {"0", "1", "2", "3"},
      [&table]() -> std::optional<std::string> {
        if (table->text("ID") == "1") return std::nullopt;
        return table->text("ID");
      },
      [&]() {
        visited.push_back(table->text("ID"));
        return true;
      },
      [&moves](const std::function<void()>& move) {
        // The order, the count, the first record, next, a look into the tag for record 1, next, and the third
        // next() fails: records 0 .. 2 were met.
        if (++moves == 7) return false;
        move();
        return true;
      });
  EXPECT_FALSE(walked);
  EXPECT_EQ(visited, (std::vector<std::string>{"1"}));
  EXPECT_EQ(table->indexName(), "NAME");
}

// Records another cursor appends after the data set opened, and while the walk goes on, are met: the walk reads
// the count anew before it starts and at each end. From a record number on, only the records from there are met.
TEST(SourceKeyWalk, MeetsRecordsAppendedBeforeAndWhileItWalks) {
  TempDir dir;
  auto table = People(dir.path(), 4);
  table->setIndexName("NAME");
  dbase::DbaseTable other;
  other.open(dir.path() / "people.dbf", dbase::Access::Shared);
  const auto append = [&other](const std::string& id) {
    other.append();
    other.setText("ID", id);
    other.setText("NAME", "N" + id);
    other.post();
  };
  append("4");
  other.setIndexName("ID");
  ASSERT_TRUE(other.findKey({"1"}));
  other.deleteRecord();
  append("1");  // deleted and appended anew: a record past the count the data set read
  std::unordered_set<std::string> seen{"0", "2", "3"};
  std::vector<std::string> visited;
  const auto walk = [&](std::uint32_t from) {
    visited.clear();
    return run::WalkMissedRecords(
        *table, from, seen, [&table]() -> std::optional<std::string> { return table->text("ID"); },
        [&]() {
          const std::string id = table->text("ID");
          visited.push_back(id);
          seen.insert(id);
          if (id == "4") append("5");  // appended while the walk goes on
          return true;
        },
        [](const std::function<void()>& move) {
          move();
          return true;
        });
  };
  EXPECT_TRUE(walk(1));
  EXPECT_EQ(visited, (std::vector<std::string>{"4", "1", "5"}));
  EXPECT_EQ(table->physicalRecordCount(), 7u);
  EXPECT_EQ(table->indexName(), "NAME");
  seen.clear();
  EXPECT_TRUE(walk(6));
  EXPECT_EQ(visited, (std::vector<std::string>{"1", "5"}));
  EXPECT_TRUE(walk(8));
  EXPECT_TRUE(visited.empty());
}

// A tag with a FOR condition or a UNIQUE tag holds fewer records than the table: the loop walked only those, and
// the walk meets no other record.
TEST(SourceKeyWalk, MeetsOnlyTheRecordsTheTagHolds) {
  TempDir dir;
  dbase::createTable(dir.path() / "people.dbf", {{"ID", 'C', 10, 0}, {"NAME", 'C', 20, 0}, {"AKTIV", 'C', 1, 0}},
                     {{"NAME", "NAME", "", false, false},
                      {"AKT", "NAME", "AKTIV = \"J\"", false, false},
                      {"UAKT", "AKTIV", "", true, false}});
  db::DbaseDataSet table;
  table.setDatabaseName(dir.path().string());
  table.setTableName("people.dbf");
  table.open();
  for (int i = 0; i < 6; ++i) {
    table.append();
    table.setText("ID", std::to_string(i));
    table.setText("NAME", "N" + std::to_string(i));
    table.setText("AKTIV", i % 2 == 0 ? "J" : "N");
    table.post();
  }
  for (const auto& [tag, expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"AKT", {"0", "2", "4"}}, {"UAKT", {"0", "1"}}, {"NAME", {"0", "1", "2", "3", "4", "5"}}}) {
    SCOPED_TRACE(tag);
    table.setIndexName(tag);
    std::vector<std::string> visited;
    EXPECT_TRUE(run::WalkMissedRecords(
        table, 1, {}, [&table]() -> std::optional<std::string> { return table.text("ID"); },
        [&]() {
          visited.push_back(table.text("ID"));
          return true;
        },
        [](const std::function<void()>& move) {
          move();
          return true;
        }));
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(table.indexName(), tag);
  }
}

}  // namespace
}  // namespace harvelo::test
