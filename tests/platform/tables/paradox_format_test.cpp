// The table interface over Paradox tables: structure and indexes, walking in key order with record
// numbers, bookmarks and positions, appends with the key check, the refusals and their codes, and the
// whole-family file operations through the format.
#include <gtest/gtest.h>

#include <functional>

#include "paradox_test_support.h"
#include "platform/tables/table.h"
#include "platform/tables/table_error.h"
#include "temp_dir.h"

namespace harvelo::tables {
namespace {

namespace fs = std::filesystem;
using paradox::test::TableSpec;

int errorCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const TableError& e) {
    return e.code();
  }
  return 0;
}

class ParadoxFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_ / "Buch.DB";
    paradox::test::writePxlibTable(db_,
                                   TableSpec{{{"Name", 'A', 20}, {"Plz", 'I'}, {"Geburt", 'D'}, {"Notiz", 'M', 11},
                                              {"Bild", 'B', 11}},
                                             1},
                                   {{"Abel", "53111", "1970-05-04", "kurz", std::nullopt},
                                    {"Meier", std::nullopt, std::nullopt, std::string(700, 'm'), std::string("\x01\x02", 2)},
                                    {"Zander", "24103", std::nullopt, std::nullopt, std::nullopt}});
  }

  static std::string walk(Table& t) {
    std::string out;
    for (t.first(); !t.eof(); t.next()) out += t.text(0) + ",";
    return out;
  }

  harvelo::test::TempDir dir_;
  fs::path db_;
};

TEST_F(ParadoxFormatTest, DescribesFieldsAndIndexes) {
  ASSERT_NE(formatFor(dir_ / "x.DB"), nullptr);
  EXPECT_EQ(formatFor(dir_ / "x.db")->typeName(), "PARADOX");
  paradox::test::writeFile(dir_ / "Buch.X02", "x");
  auto t = openTable(db_, Access::ReadOnly);
  EXPECT_EQ(t->typeName(), "PARADOX");
  ASSERT_EQ(t->fields().size(), 5u);
  EXPECT_EQ(t->fields()[0].type, FieldType::String);
  EXPECT_EQ(t->fields()[0].size, 20);
  EXPECT_EQ(t->fields()[1].type, FieldType::Integer);
  EXPECT_EQ(t->fields()[2].type, FieldType::Date);
  EXPECT_EQ(t->fields()[3].type, FieldType::Memo);
  EXPECT_EQ(t->fields()[4].type, FieldType::Blob);
  EXPECT_TRUE(t->fields()[4].binary());
  auto indexes = t->indexes();
  ASSERT_GE(indexes.size(), 2u);
  EXPECT_TRUE(indexes[0].primary);
  EXPECT_EQ(indexes[0].fields, (std::vector<std::string>{"Name"}));
  EXPECT_FALSE(indexes[1].name.empty());
  EXPECT_EQ(t->indexNames().size(), indexes.size() - 1);
  EXPECT_EQ(errorCode([&] { t->setIndexName("GIBTESNICHT"); }), code::kNoSuchIndex);
  EXPECT_EQ(errorCode([&] { t->setIndexName(indexes[1].name); }), code::kUnsupported);
}

TEST_F(ParadoxFormatTest, WalksInKeyOrderWithNumbersBookmarksAndNulls) {
  auto t = openTable(db_, Access::ReadOnly);
  EXPECT_EQ(walk(*t), "Abel,Meier,Zander,");
  EXPECT_EQ(t->recordCount(), 3u);
  t->first();
  EXPECT_TRUE(t->bof());
  t->next();
  EXPECT_EQ(t->recordNumber(), 2u);
  EXPECT_TRUE(t->isNull(1));
  EXPECT_TRUE(t->isNull(2));
  EXPECT_EQ(t->text(3), std::string(700, 'm'));
  EXPECT_EQ(t->text(4), std::string("\x01\x02", 2));
  auto mark = t->bookmark();
  ASSERT_TRUE(mark);
  t->last();
  EXPECT_EQ(t->text(0), "Zander");
  t->next();
  EXPECT_TRUE(t->eof());
  EXPECT_EQ(t->text(0), "Zander");
  EXPECT_TRUE(t->gotoBookmark(*mark));
  EXPECT_EQ(t->text(0), "Meier");
  EXPECT_TRUE(t->moveToPosition(0));
  EXPECT_EQ(t->text(0), "Abel");
  EXPECT_EQ(t->text(2), "1970-05-04");
  EXPECT_FALSE(t->moveToPosition(3));
  EXPECT_FALSE(t->gotoBookmark(99));
  EXPECT_EQ(t->text(0), "Abel");
}

TEST_F(ParadoxFormatTest, AppendsWithTheKeyCheckAndRefusesWhatItCannotDo) {
  {
    auto ro = openTable(db_, Access::ReadOnly);
    EXPECT_EQ(errorCode([&] { ro->append(); }), code::kReadOnly);
  }
  auto t = openTable(db_, Access::Exclusive);
  EXPECT_EQ(errorCode([&] { t->edit(); }), code::kUnsupported);
  EXPECT_EQ(errorCode([&] { t->deleteRecord(); }), code::kUnsupported);
  EXPECT_EQ(errorCode([&] { t->pack({}); }), code::kUnsupported);
  t->append();
  EXPECT_EQ(t->state(), EditState::Insert);
  t->setText(0, "Meier");
  EXPECT_EQ(errorCode([&] { t->post(); }), code::kKeyViolation);
  t->cancel();
  t->append();
  t->setText(0, "Kurz");
  EXPECT_EQ(errorCode([&] { t->setText(1, "zwölf"); }), code::kValueInvalid);
  t->setText(1, "12");
  t->setText(3, "Notiz über Kurz");
  t->post();
  EXPECT_EQ(t->state(), EditState::Browse);
  t->close();

  auto again = openTable(db_, Access::ReadOnly);
  EXPECT_EQ(walk(*again), "Abel,Kurz,Meier,Zander,");
  again->moveToPosition(1);
  EXPECT_EQ(again->text(1), "12");
  EXPECT_EQ(again->text(3), "Notiz über Kurz");
  again->close();
  EXPECT_EQ(paradox::test::checkPrimaryIndex(db_, dir_ / "Buch.px"), "");
}

TEST_F(ParadoxFormatTest, FileOperationsMoveTheWholeFamily) {
  const TableFormat& format = *formatFor(db_);
  EXPECT_EQ(format.family(db_).size(), 3u);  // .DB .px .mb
  format.copyTable(db_, dir_ / "Kopie.db", false);
  EXPECT_EQ(errorCode([&] { format.copyTable(db_, dir_ / "Kopie.db", false); }), code::kTargetExists);
  format.renameTable(dir_ / "Kopie.db", dir_ / "Neu.db");
  EXPECT_EQ(walk(*openTable(dir_ / "Neu.db", Access::ReadOnly)), "Abel,Meier,Zander,");
  format.deleteTable(dir_ / "Neu.db");
  EXPECT_TRUE(format.family(dir_ / "Neu.db").empty());
  EXPECT_EQ(errorCode([&] { openTable(dir_ / "Neu.db", Access::ReadOnly); }), code::kFileNotFound);
}

}  // namespace
}  // namespace harvelo::tables
