// The table interface over dBase tables: structure, order, record numbers and bookmarks, editing, engine
// errors with their codes, and the whole-family file operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/dbase/table_operations.h"
#include "platform/tables/table.h"
#include "dbase_test_support.h"
#include "platform/tables/table_error.h"
#include "temp_dir.h"
#include "test_env.h"

namespace harvelo::tables {
namespace {

namespace fs = std::filesystem;
using harvelo::test::TempDir;

int errorCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const TableError& e) {
    return e.code();
  }
  return 0;
}

class TableInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "Phone.DBF";
    dbase::createTable(path_,
                       {{"NAME", 'C', 20, 0}, {"PLZ", 'N', 5, 0}, {"BETRAG", 'N', 8, 2}, {"GEBURT", 'D', 8, 0},
                        {"AKTIV", 'L', 1, 0}, {"INFO", 'M', 10, 0}, {"BILD", 'B', 10, 0}},
                       {{"NAME", "NAME", "", false, false}, {"PLZNAME", "STR(PLZ,5)+NAME", "", false, false}});
    auto t = openTable(path_, Access::Exclusive);
    const char* names[] = {"Meier", "Abel", "Zander", "Kurz"};
    for (int i = 0; i < 4; ++i) {
      t->append();
      t->setText(0, names[i]);
      t->setText(1, std::to_string(70000 + i));
      t->setText(5, std::string("Notiz ") + names[i]);
      t->post();
    }
    t->close();
  }

  static std::string walk(Table& t) {
    std::string out;
    for (t.first(); !t.eof(); t.next()) out += t.text(0) + ",";
    return out;
  }

  TempDir dir_;
  fs::path path_;
};

TEST_F(TableInterfaceTest, DescribesTypeLevelFieldsAndIndexes) {
  ASSERT_NE(formatFor(dir_ / "x.dbf"), nullptr);
  EXPECT_EQ(formatFor(dir_ / "x.DbF")->typeName(), "DBASE");
  EXPECT_EQ(formatFor(dir_ / "x.txt"), nullptr);
  EXPECT_EQ(errorCode([&] { openTable(dir_ / "x.txt", Access::Shared); }), code::kUnsupported);
  EXPECT_EQ(errorCode([&] { openTable(dir_ / "missing.dbf", Access::Shared); }), code::kFileNotFound);

  auto t = openTable(path_, Access::ReadOnly);
  EXPECT_EQ(t->typeName(), "DBASE");
  EXPECT_EQ(t->level(), 4);
  EXPECT_FALSE(t->isExclusive());
  const auto& f = t->fields();
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[0].type, FieldType::String);
  EXPECT_EQ(f[0].size, 20);
  EXPECT_EQ(f[2].type, FieldType::Float);
  EXPECT_EQ(f[2].size, 8);
  EXPECT_EQ(f[2].decimals, 2);
  EXPECT_EQ(f[3].type, FieldType::Date);
  EXPECT_EQ(f[4].type, FieldType::Boolean);
  EXPECT_EQ(f[5].type, FieldType::Memo);
  EXPECT_FALSE(f[5].binary());
  EXPECT_EQ(f[6].type, FieldType::Blob);
  EXPECT_TRUE(f[6].binary());
  EXPECT_EQ(t->fieldIndex("plz"), 1);
  EXPECT_EQ(t->fieldIndex("TELEFON"), -1);
  auto indexes = t->indexes();
  ASSERT_EQ(indexes.size(), 2u);
  EXPECT_EQ(indexes[1].name, "PLZNAME");
  EXPECT_EQ(indexes[1].fields, (std::vector<std::string>{"PLZ", "NAME"}));
  EXPECT_EQ(t->indexNames(), (std::vector<std::string>{"NAME", "PLZNAME"}));
}

TEST_F(TableInterfaceTest, OrderRecordNumbersBookmarksAndPositions) {
  auto t = openTable(path_, Access::Exclusive);
  EXPECT_EQ(walk(*t), "Meier,Abel,Zander,Kurz,");
  t->setIndexName("NAME");
  EXPECT_EQ(walk(*t), "Abel,Kurz,Meier,Zander,");
  EXPECT_EQ(errorCode([&] { t->setIndexName("NOPE"); }), code::kNoSuchIndex);
  t->setIndexName("");
  EXPECT_TRUE(t->moveToPosition(2));
  EXPECT_EQ(t->text(0), "Zander");
  EXPECT_EQ(t->recordNumber(), 3u);

  // A soft delete: numbers stay physical, positions pass over the deleted record.
  t->moveToPosition(1);
  t->deleteRecord();
  EXPECT_EQ(t->text(0), "Zander");
  EXPECT_EQ(t->recordNumber(), 3u);
  EXPECT_EQ(t->recordCount(), 3u);
  EXPECT_TRUE(t->moveToPosition(2));  // past the deleted record
  EXPECT_EQ(t->text(0), "Kurz");
  t->last();
  EXPECT_EQ(t->recordNumber(), 4u);
  auto mark = t->bookmark();
  ASSERT_TRUE(mark);
  t->setIndexName("NAME");
  t->first();
  EXPECT_FALSE(t->moveToPosition(0));  // a deleted record stands in the tag: not without reading
  EXPECT_TRUE(t->gotoBookmark(*mark));
  EXPECT_EQ(t->text(0), "Kurz");
  t->next();
  EXPECT_EQ(t->text(0), "Meier");
  EXPECT_FALSE(t->gotoBookmark(2));  // deleted
  EXPECT_EQ(t->text(0), "Meier");
}

TEST_F(TableInterfaceTest, EditsMemosAndBinaryValues) {
  auto t = openTable(path_, Access::Shared);
  t->first();
  t->edit();
  EXPECT_EQ(t->state(), EditState::Edit);
  t->setText(0, "Müller");
  t->setText(6, std::string("\x89PNG\0\x1A", 6));
  t->setNull(5);
  t->post();
  EXPECT_EQ(t->state(), EditState::Browse);
  t->close();
  t = openTable(path_, Access::ReadOnly);
  t->first();
  EXPECT_EQ(t->text(0), "Müller");
  EXPECT_EQ(t->text(6), std::string("\x89PNG\0\x1A", 6));
  EXPECT_TRUE(t->isNull(5));
  t->next();
  EXPECT_EQ(t->text(5), "Notiz Abel");
  EXPECT_EQ(errorCode([&] { t->edit(); }), code::kReadOnly);
  t->first();
  EXPECT_EQ(errorCode([&] { t->emptyTable({}); }), code::kReadOnly);
}

TEST_F(TableInterfaceTest, AccessConflictsStaleIndexAndRepair) {
  auto shared = openTable(path_, Access::Shared);
  EXPECT_EQ(errorCode([&] { openTable(path_, Access::Exclusive); }), code::kTableBusy);
  EXPECT_EQ(errorCode([&] { shared->pack({}); }), code::kTableBusy);
  shared.reset();
  auto exclusive = openTable(path_, Access::Exclusive);
  EXPECT_EQ(errorCode([&] { openTable(path_, Access::ReadOnly); }), code::kTableLockedExclusive);
  exclusive.reset();

  // An index left behind by an older state of the table: out of date.
  fs::path mdx = dir_ / "Phone.mdx";
  if (!fs::exists(mdx)) mdx = dir_ / "Phone.MDX";
  fs::copy_file(mdx, dir_ / "old.mdx");
  {
    auto t = openTable(path_, Access::Exclusive);
    t->append();
    t->setText(0, "Neu");
    t->post();
  }
  fs::copy_file(dir_ / "old.mdx", mdx, fs::copy_options::overwrite_existing);
  EXPECT_EQ(errorCode([&] { openTable(path_, Access::Exclusive); }), code::kIndexOutOfDate);

  auto repair = openTable(path_, Access::Exclusive, OpenOptions{false});
  EXPECT_FALSE(repair->indexesInUse());
  EXPECT_EQ(repair->indexNames(), (std::vector<std::string>{"NAME", "PLZNAME"}));
  EXPECT_EQ(walk(*repair), "Meier,Abel,Zander,Kurz,Neu,");
  EXPECT_NE(errorCode([&] { repair->first(), repair->edit(); }), 0);
  int reports = 0;
  repair->regenerateIndexes([&](int, const std::string&) { return ++reports > 0; });
  EXPECT_GT(reports, 0);
  EXPECT_TRUE(repair->indexesInUse());
  repair->setIndexName("NAME");
  EXPECT_EQ(walk(*repair), "Abel,Kurz,Meier,Neu,Zander,");
  repair.reset();
  EXPECT_NO_THROW(openTable(path_, Access::Exclusive));
}

TEST_F(TableInterfaceTest, PackAndEmptyReportProgressAndCanBeStopped) {
  auto t = openTable(path_, Access::Exclusive);
  t->first();
  t->deleteRecord();
  EXPECT_EQ(errorCode([&] { t->pack([](int, const std::string&) { return false; }); }), code::kAborted);
  t->close();
  t = openTable(path_, Access::Exclusive);
  EXPECT_EQ(t->recordCount(), 3u);
  t->pack({});
  t->last();
  EXPECT_EQ(t->recordNumber(), 3u);
  EXPECT_EQ(t->text(5), "Notiz Kurz");
  t->emptyTable({});
  EXPECT_EQ(t->recordCount(), 0u);
  EXPECT_TRUE(t->empty());
  EXPECT_EQ(t->fields().size(), 7u);
  EXPECT_EQ(t->indexNames().size(), 2u);
}

TEST_F(TableInterfaceTest, FamilyOperations) {
  const TableFormat& format = *formatFor(path_);
  auto before = format.family(path_);
  ASSERT_EQ(before.size(), 3u);  // .dbf, .dbt, .mdx
  format.copyTable(path_, dir_ / "copy.dbf", false);
  EXPECT_EQ(format.family(dir_ / "copy.dbf").size(), 3u);
  EXPECT_EQ(errorCode([&] { format.copyTable(path_, dir_ / "copy.dbf", false); }), code::kTargetExists);
  format.renameTable(dir_ / "copy.dbf", dir_ / "moved.dbf");
  EXPECT_TRUE(format.family(dir_ / "copy.dbf").empty());
  {
    auto t = openTable(dir_ / "moved.dbf", Access::ReadOnly);
    t->setIndexName("NAME");
    EXPECT_EQ(walk(*t), "Abel,Kurz,Meier,Zander,");
    t->first();
    EXPECT_EQ(t->text(5), "Notiz Abel");
  }
  format.deleteTable(dir_ / "moved.dbf");
  EXPECT_TRUE(format.family(dir_ / "moved.dbf").empty());
  EXPECT_EQ(format.family(path_).size(), 3u);
}

// A table with a production index written by a small script of its own, from the published file layouts (as
// another program leaves it): our engine reads it in every order, keeps its index in step when it changes
// it, and the other reader (perl XBase) reads what our engine wrote.
TEST(ForeignTableTest, ReadsAndKeepsAProductionIndexWrittenByAnotherProgram) {
  TempDir dir;
  const fs::path dbf = dir / "fremd.dbf";
  dbase::test::runProgram({"/usr/bin/python3", harvelo::test::fixturePath("tablekeeper/write_indexed_table.py").string(),
                           dbf.string()});
  auto t = openTable(dbf, Access::Exclusive);
  EXPECT_EQ(t->indexNames(), (std::vector<std::string>{"NAME", "ORTNAME"}));
  EXPECT_EQ(t->recordCount(), 299u);  // record 7 is deleted
  t->setIndexName("NAME");
  std::vector<std::string> names;
  for (t->first(); !t->eof(); t->next()) names.push_back(t->text(0));
  ASSERT_EQ(names.size(), 299u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.front(), "Name 000");
  t->last();
  EXPECT_EQ(t->text(0), "Name 299");
  t->setIndexName("ORTNAME");
  t->first();
  EXPECT_EQ(t->text(1), "Düsseldorf");
  t->last();
  EXPECT_EQ(t->text(1), "Würzburg");

  // A change through our engine, read back by the other reader.
  t->setIndexName("NAME");
  t->first();
  t->edit();
  t->setText(0, "Zuletzt");
  t->post();
  t->append();
  t->setText(0, "Aaa");
  t->setText(1, "Ulm");
  t->post();
  t->close();
  auto entries = dbase::test::perlTagEntries(dir / "fremd.mdx", "NAME");
  ASSERT_EQ(entries.size(), 301u);
  EXPECT_EQ(entries.front().first.substr(0, 3), "Aaa");
  EXPECT_EQ(entries.front().second, 301);
  EXPECT_EQ(entries.back().first.substr(0, 7), "Zuletzt");
  EXPECT_NO_THROW(openTable(dbf, Access::Exclusive));
}

}  // namespace
}  // namespace harvelo::tables
