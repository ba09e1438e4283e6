// The grid's rows: reading only what is shown, following deletions and index order, and changes held until
// they are posted.
#include <gtest/gtest.h>

#include "platform/tables/table_error.h"
#include "tablekeeper/model/record_window.h"
#include "tablekeeper_test_support.h"
#include "temp_dir.h"

namespace harvelo::tablekeeper {
namespace {

using harvelo::test::TempDir;

class RecordWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) names.push_back("N" + std::to_string((i * 7) % 2000 + 10000));
    test::makePhoneBook(dir_ / "gross.dbf", names);
    table_ = tables::openTable(dir_ / "gross.dbf", tables::Access::Exclusive);
  }

  TempDir dir_;
  std::unique_ptr<tables::Table> table_;
};

TEST_F(RecordWindowTest, ShowingTheLastRowsReadsOnlyThem) {
  for (const char* order : {"", "NAME"}) {
    SCOPED_TRACE(order);
    table_->setIndexName(order);
    RecordWindow w(*table_);
    ASSERT_EQ(w.rowCount(), 2000);
    for (int r = 0; r < 30; ++r) w.row(r);
    std::uint64_t before = w.rowsRead();
    EXPECT_LE(before, 31u);
    for (int r = 1970; r < 2000; ++r) w.row(r);
    EXPECT_LE(w.rowsRead() - before, 31u);
    if (std::string(order).empty())
      EXPECT_EQ(w.row(1999)[1], "V2000");
    else
      EXPECT_EQ(w.row(1999)[0], "N11999");
    // Back up again near the top: from rows already read, not from the end.
    before = w.rowsRead();
    w.row(35);
    EXPECT_LE(w.rowsRead() - before, 7u);
  }
}

TEST_F(RecordWindowTest, RowsFollowDeletionsAndPlaceholders) {
  table_->first();
  table_->deleteRecord();  // record 1
  RecordWindow w(*table_);
  EXPECT_EQ(w.rowCount(), 2000);  // the records in the file, until they are counted
  EXPECT_EQ(w.row(0)[1], "V2");
  EXPECT_FALSE(w.countExact());
  EXPECT_EQ(w.row(1998)[1], "V2000");  // rows further down count first
  EXPECT_TRUE(w.countExact());
  EXPECT_EQ(w.rowCount(), 1999);
  EXPECT_EQ(w.row(500)[1], "V502");
  EXPECT_EQ(w.row(500)[4], "(MEMO)");
  EXPECT_TRUE(w.row(2500).empty() || w.row(2500)[0].empty());
  w.moveTo(10);
  w.deleteCurrent();
  EXPECT_EQ(w.rowCount(), 1998);
  EXPECT_EQ(w.currentRow(), 10);
  EXPECT_EQ(w.row(10)[1], "V13");
}

TEST_F(RecordWindowTest, ChangesArePendingUntilPostedAndTheRowFollowsItsKey) {
  table_->setIndexName("NAME");
  RecordWindow w(*table_);
  w.moveTo(5);
  std::string before = w.row(5)[0];
  w.setValue(0, "A-first");
  EXPECT_EQ(w.state(), tables::EditState::Edit);
  EXPECT_EQ(w.row(5)[0], "A-first");
  w.row(1500);  // reading elsewhere keeps the change
  EXPECT_EQ(w.row(5)[0], "A-first");
  w.cancel();
  EXPECT_EQ(w.row(5)[0], before);

  w.setValue(0, "A-first");
  w.setValue(2, "0711 99");
  w.post();
  EXPECT_EQ(w.currentRow(), 0);  // the new key sorts first
  EXPECT_EQ(w.row(0)[2], "0711 99");

  w.moveTo(100);
  w.setValue(3, "not a number");
  EXPECT_THROW(w.post(), tables::TableError);
  EXPECT_EQ(w.state(), tables::EditState::Edit);  // still pending
  EXPECT_THROW(w.next(), tables::TableError);     // a move posts first, and fails with it
  EXPECT_EQ(w.currentRow(), 100);
  w.cancel();

  w.insert();
  EXPECT_EQ(w.rowCount(), 2001);
  EXPECT_EQ(w.currentRow(), 2000);
  w.setValue(0, "N10500x");
  w.setValue(1, "Neu");
  w.post();
  EXPECT_EQ(w.rowCount(), 2001);
  EXPECT_EQ(w.row(w.currentRow())[1], "Neu");
  EXPECT_EQ(w.row(w.currentRow() - 1)[0], "N10500");
  w.insert();
  w.setValue(0, "Z");
  w.prior();  // posts the new record, then moves to the one before it
  EXPECT_EQ(w.rowCount(), 2002);
  EXPECT_EQ(w.row(w.currentRow() + 1)[0], "Z");
}

TEST_F(RecordWindowTest, NavigatorStates) {
  RecordWindow w(*table_);
  EXPECT_TRUE(w.bof());
  w.prior();
  EXPECT_TRUE(w.bof());
  EXPECT_EQ(w.currentRow(), 0);
  w.last();
  EXPECT_TRUE(w.eof());
  w.prior();
  EXPECT_FALSE(w.eof());
  w.next();
  w.next();
  EXPECT_TRUE(w.eof());
  EXPECT_EQ(w.currentRow(), 1999);
  w.moveBy(4);
  EXPECT_EQ(w.currentRow(), 4);
  EXPECT_FALSE(w.bof());
  w.moveBy(0);
  EXPECT_TRUE(w.bof());
}

TEST(RecordWindowReadOnlyTest, ReadOnlyTablesRefuseChanges) {
  TempDir dir;
  test::makePhoneBook(dir / "t.dbf", {"A", "B"});
  auto t = tables::openTable(dir / "t.dbf", tables::Access::ReadOnly);
  RecordWindow w(*t);
  EXPECT_FALSE(w.editable(0));
  EXPECT_THROW(w.insert(), tables::TableError);
  EXPECT_EQ(w.state(), tables::EditState::Browse);
  // A record another user is changing cannot be edited.
  auto t2 = tables::openTable(dir / "t.dbf", tables::Access::Shared);
  auto other = tables::openTable(dir / "t.dbf", tables::Access::Shared);
  other->first();
  other->edit();
  RecordWindow w2(*t2);
  EXPECT_THROW(w2.setValue(0, "x"), tables::TableError);
  EXPECT_EQ(w2.state(), tables::EditState::Browse);
  other->cancel();
  w2.setValue(0, "x");
  w2.post();
  EXPECT_EQ(w2.row(0)[0], "x");
}

}  // namespace
}  // namespace harvelo::tablekeeper
