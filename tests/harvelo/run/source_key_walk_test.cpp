// The second walk of a dBase source in physical order: it meets every record whose key the first walk did not
// see, whatever the order the data set was given, and gives the data set its order back.
#include <gtest/gtest.h>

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
        *table, seen, [&table]() -> std::optional<std::string> { return table->text("ID"); },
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
    EXPECT_EQ(steps, 1 + 1 + 6 + 1);  // physical order, first, next for each record, the order set back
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
      *table, {"0", "1", "2", "3"},
      [&table]() -> std::optional<std::string> {
        if (table->text("ID") == "1") return std::nullopt;
        return table->text("ID");
      },
      [&]() {
        visited.push_back(table->text("ID"));
        return true;
      },
      [&moves](const std::function<void()>& move) {
        if (++moves == 5) return false;  // the third next() fails: records 0 .. 2 were met
        move();
        return true;
      });
  EXPECT_FALSE(walked);
  EXPECT_EQ(visited, (std::vector<std::string>{"1"}));
  EXPECT_EQ(table->indexName(), "NAME");
}

}  // namespace
}  // namespace harvelo::test
