// Whole-table operations: create, copy, rename, delete, pack, empty, batch move, progress.
#include <gtest/gtest.h>

#include "dbase_test_support.h"
#include "platform/dbase/callback_registry.h"
#include "platform/dbase/dbase_error.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;
namespace fs = std::filesystem;

class TableOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "kunden.dbf";
    createTable(path_, phoneBookFields(), {{"NAME", "NAME", "", false, false}});
    DbaseTable t;
    t.open(path_, Access::Exclusive);
    for (int i = 0; i < 10; ++i) {
      t.append();
      t.setText("NAME", "Name" + std::to_string(9 - i));
      t.setText("INFO", "Notiz " + std::to_string(i));
      t.post();
    }
  }
  TempDir dir_;
  fs::path path_;
};

TEST_F(TableOperations, CopyRenameAndDeleteMoveTheWholeFamily) {
  copyTable(path_, dir_ / "kopie.dbf");
  EXPECT_TRUE(fs::exists(dir_ / "kopie.dbt"));
  EXPECT_TRUE(fs::exists(dir_ / "kopie.mdx"));
  EXPECT_EQ(readFile(dir_ / "kopie.mdx").substr(4, 5), "KOPIE");
  try {
    copyTable(path_, dir_ / "kopie.dbf");
    FAIL() << "copy over an existing table";
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.code(), ErrorCode::TargetExists);
  }
  try {
    copyTable(path_, dir_ / "kopie.txt");
    FAIL();
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.numericCode(), 9987);
    EXPECT_FALSE(fs::exists(dir_ / "kopie.txt"));
  }
  renameTable(dir_ / "kopie.dbf", dir_ / "neu.dbf");
  EXPECT_FALSE(fs::exists(dir_ / "kopie.dbt"));
  DbaseTable t;
  t.open(dir_ / "neu.dbf", Access::Shared);
  t.setIndexName("NAME");
  EXPECT_EQ(t.text("INFO"), "Notiz 9");
  EXPECT_THROW(deleteTable(dir_ / "neu.dbf"), DbaseError);  // open elsewhere
  t.close();
  deleteTable(dir_ / "neu.dbf");
  EXPECT_TRUE(existingFamily(dir_ / "neu.dbf").empty());
  EXPECT_EQ(dbfreadRows(path_, "NAME").substr(0, 6), "Name9\n");
}

TEST_F(TableOperations, PackDropsDeletedRecordsAndRebuildsMemosAndIndex) {
  DbaseTable t;
  t.open(path_, Access::Exclusive);
  for (t.first(); !t.eof();) {
    if (t.recNo() % 2 == 0)
      t.deleteRecord();
    else
      t.next();
  }
  std::vector<int> percents;
  t.pack([&](int percent, const std::string&) {
    percents.push_back(percent);
    return true;
  });
  EXPECT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(t.physicalRecordCount(), 5u);
  t.setIndexName("NAME");
  t.first();
  EXPECT_EQ(t.text("NAME"), "Name1");
  EXPECT_EQ(t.text("INFO"), "Notiz 8");
  t.close();
  EXPECT_EQ(dbfreadRows(path_, "NAME,INFO"), "Name9|Notiz 0\nName7|Notiz 2\nName5|Notiz 4\nName3|Notiz 6\nName1|Notiz 8\n");
  auto entries = perlTagEntries(dir_ / "kunden.mdx", "NAME");
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], std::make_pair(std::string("Name1"), 5));
  EXPECT_LT(fs::file_size(dir_ / "kunden.dbt"), 512u * 12);
}

TEST_F(TableOperations, AnAbortedPackChangesNothing) {
  DbaseTable t;
  t.open(path_, Access::Exclusive);
  t.first();
  t.deleteRecord();
  t.flush();
  std::string before = readFile(path_);
  EXPECT_THROW(t.pack([](int, const std::string&) { return false; }), DbaseError);
  EXPECT_EQ(readFile(path_), before);
  EXPECT_FALSE(fs::exists(dir_ / "kunden.dbf.new"));
  EXPECT_EQ(t.recordCount(), 9u);
}

TEST_F(TableOperations, EmptyKeepsStructureAndIndexDefinitions) {
  DbaseTable t;
  t.open(path_, Access::Exclusive);
  t.emptyTable();
  EXPECT_EQ(t.recordCount(), 0u);
  EXPECT_TRUE(t.eof());
  t.append();
  t.setText("NAME", "Neu");
  t.post();
  t.close();
  EXPECT_EQ(dbfreadRows(path_, "NAME"), "Neu\n");
  EXPECT_EQ(perlTagEntries(dir_ / "kunden.mdx", "NAME").size(), 1u);
}

TEST_F(TableOperations, CreateReplacesATableButNotOneInUse) {
  DbaseTable t;
  t.open(path_, Access::Shared);
  EXPECT_THROW(createTable(path_, {{"X", 'C', 5, 0}}), DbaseError);
  t.close();
  CreateOptions keep;
  keep.replaceExisting = false;
  EXPECT_THROW(createTable(path_, {{"X", 'C', 5, 0}}, {}, keep), DbaseError);
  createTable(path_, {{"X", 'C', 5, 0}, {"F", 'F', 0, 0}});
  EXPECT_FALSE(fs::exists(dir_ / "kunden.dbt"));  // the old family goes with it
  EXPECT_FALSE(fs::exists(dir_ / "kunden.mdx"));
  t.open(path_, Access::Shared);
  EXPECT_EQ(t.fields()[1].length, 20);  // a float field of size 0 gets dBase's default width
  EXPECT_EQ(t.fields()[1].decimals, 4);
  for (auto bad : std::vector<std::vector<FieldDef>>{{}, {{"1X", 'C', 5, 0}}, {{"X", 'C', 0, 0}}, {{"X", 'Q', 5, 0}},
                                                      {{"X", 'C', 5, 0}, {"x", 'N', 5, 0}}, {{"LANGERNAME1", 'C', 5, 0}}})
    EXPECT_THROW(createTable(dir_ / "bad.dbf", bad), DbaseError);
  EXPECT_FALSE(fs::exists(dir_ / "bad.dbf"));
}

TEST_F(TableOperations, BatchMoveAppendsThroughAFieldMapAndCountsWhatDidNotFit) {
  auto target = dir_ / "ziel.dbf";
  createTable(target, {{"NACHNAME", 'C', 10, 0}, {"NUMMER", 'N', 3, 0}, {"TEXT", 'M', 10, 0}},
              {{"NACHNAME", "NACHNAME", "", false, false}});
  DbaseTable source, destination;
  source.open(path_, Access::ReadOnly);
  destination.open(target, Access::Shared);
  {
    DbaseTable edit;
    edit.open(path_, Access::Shared);
  }
  auto map = parseFieldMap({"NACHNAME=NAME", "TEXT=INFO"}, source, destination);
  EXPECT_THROW(parseFieldMap({"NACHNAME"}, source, destination), DbaseError);
  EXPECT_THROW(parseFieldMap({"NACHNAME=NOPE"}, source, destination), DbaseError);
  int calls = 0;
  auto result = batchMoveAppend(source, destination, map, 2, [&](int, const std::string&) {
    ++calls;
    return true;
  });
  EXPECT_EQ(result.appended, 8u);
  EXPECT_EQ(calls, 8);
  destination.setIndexName("NACHNAME");
  destination.first();
  EXPECT_EQ(destination.text("NACHNAME"), "Name0");
  EXPECT_EQ(destination.text("TEXT"), "Notiz 9");
  // A value that does not fit is skipped and reported, not stored half.
  auto numbers = batchMoveAppend(source, destination, {{"NUMMER", "NAME"}});
  EXPECT_EQ(numbers.appended, 0u);
  EXPECT_EQ(numbers.skipped, 10u);
  EXPECT_FALSE(numbers.problems.empty());
  // A table moved into itself ends after its own records.
  DbaseTable self;
  self.open(target, Access::Shared);
  auto twice = batchMoveAppend(self, destination, {{"NACHNAME", "NACHNAME"}});
  EXPECT_EQ(twice.appended, 8u);
}

}  // namespace
}  // namespace harvelo::dbase

namespace harvelo::dbase {
namespace {

TEST(CallbackRegistry, ProgressGoesToTheRegisteredCallbackAndUnknownTypesAreRefused) {
  CallbackRegistry registry;
  EXPECT_TRUE(registry.progress()(10, "nobody listens"));
  std::string seen;
  registry.registerCallback(CallbackType::GeneralProgress, [&](int percent, const std::string& message) {
    seen += std::to_string(percent) + " " + message + ";";
    return percent < 50;
  });
  auto progress = registry.progress();
  EXPECT_TRUE(progress(-1, "Bitte warten"));
  EXPECT_FALSE(progress(60, "halt"));
  EXPECT_EQ(seen, "-1 Bitte warten;60 halt;");
  registry.unregisterCallback(CallbackType::GeneralProgress);
  try {
    registry.unregisterCallback(CallbackType::GeneralProgress);
    FAIL();
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.numericCode(), 9990);
  }
}

}  // namespace
}  // namespace harvelo::dbase
