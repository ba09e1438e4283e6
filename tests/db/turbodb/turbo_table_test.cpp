#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "db/dataset/sql_identifiers.h"
#include "db/turbodb/turbo_table.h"
#include "sqlite_test_file.h"
#include "temp_dir.h"
#include "test_env.h"

using harvelo::db::DataSetError;
using harvelo::db::DataSetState;
using harvelo::db::FieldKind;
using harvelo::turbodb::TurboError;
using harvelo::turbodb::TurboTable;

namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TurboTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harvelo::test::sqliteExec(dir_ / "phonebook.tdb", readFile(harvelo::test::sourceDir() / "docs/turbodb-phonebook.sql"));
    table_.setDatabaseName(dir_.path().string());
    table_.setTableName("PhoneBook");  // file names compare without regard to case
  }
  void add(const std::string& name, const std::string& id, const std::string& info3 = "") {
    table_.append();
    table_.setText("name", name);
    table_.setText("id", id);
    table_.setText("info3", info3);
    table_.post();
  }
  std::vector<std::string> walk(const std::string& field) {
    std::vector<std::string> out;
    for (table_.first(); !table_.eof(); table_.next()) out.push_back(table_.value(field).value_or("<null>"));
    return out;
  }

  harvelo::test::TempDir dir_;
  TurboTable table_;
};

TEST_F(TurboTableTest, DocumentedLayoutOpensWithItsFieldsAndIndexes) {
  std::vector<bool> events;
  table_.setOpenStateListener([&](bool open) { events.push_back(open); });
  table_.setIndexName("info3");
  table_.open();
  EXPECT_EQ(events, std::vector<bool>{true});
  EXPECT_EQ(table_.fields().size(), 42u);
  EXPECT_EQ(table_.fields().front().name, "name");
  EXPECT_EQ(table_.fields().back().name, "uid");
  auto kind = [&](const char* f) {
    for (const auto& info : table_.fields())
      if (info.name == f) return info.kind;
    return FieldKind::Text;
  };
  EXPECT_EQ(kind("image"), FieldKind::Binary);
  EXPECT_EQ(kind("kpx"), FieldKind::Other);
  EXPECT_EQ(kind("buero_nr"), FieldKind::Text);
  EXPECT_EQ(table_.indexFields(), std::vector<std::string>{"info3"});
  table_.setIndexName("NAME");
  EXPECT_EQ(table_.indexFields(), (std::vector<std::string>{"name", "vorname"}));
  EXPECT_EQ(table_.recordCount(), 0);
  EXPECT_TRUE(table_.eof());
  table_.setTableName("phonebook");  // closes
  EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

TEST_F(TurboTableTest, AppendEditPostCancelAndDelete) {
  table_.setIndexName("id");
  table_.open();
  add("Müller-Lüdenscheidt", "k2");
  EXPECT_EQ(table_.text("uid"), "1");
  add("O'Neil", "k1");
  EXPECT_EQ(table_.recordCount(), 2);
  EXPECT_EQ(walk("name"), (std::vector<std::string>{"O'Neil", "Müller-Lüdenscheidt"}));

  table_.first();
  table_.edit();
  table_.setText("buero", "+49 (30) 1234");
  EXPECT_EQ(table_.text("buero"), "+49 (30) 1234");
  table_.cancel();
  EXPECT_EQ(table_.state(), DataSetState::Browse);
  EXPECT_TRUE(table_.isNull("buero"));

  table_.edit();
  table_.setText("buero", "030 1234");
  table_.setText("kpx", "");  // empty text into a Boolean stores NULL
  table_.next();              // moving posts
  table_.first();
  EXPECT_EQ(table_.text("buero"), "030 1234");
  EXPECT_TRUE(table_.isNull("kpx"));

  table_.deleteCurrent();  // the successor becomes current
  EXPECT_EQ(table_.text("id"), "k2");
  table_.deleteCurrent();
  EXPECT_TRUE(table_.eof());
  EXPECT_EQ(table_.recordCount(), 0);
  EXPECT_THROW(table_.edit(), DataSetError);
}

TEST_F(TurboTableTest, KeyRangesOnTheCurrentIndex) {
  table_.setIndexName("name");  // name, vorname
  table_.open();
  for (auto [name, id] : std::vector<std::pair<std::string, std::string>>{
           {"Meier", "1"}, {"Müller", "2"}, {"Adam", "3"}, {"Meier", "4"}, {"Zander", "5"}})
    add(name, id);
  table_.append();
  table_.setText("id", "6");  // NULL name sorts first
  table_.post();
  EXPECT_EQ(walk("id"), (std::vector<std::string>{"6", "3", "1", "4", "2", "5"}));

  table_.setRange({"Meier"});
  EXPECT_EQ(table_.recordCount(), 2);
  EXPECT_EQ(table_.text("id"), "1");  // positioned on the first hit
  EXPECT_EQ(walk("id"), (std::vector<std::string>{"1", "4"}));

  table_.setRange({"M"}, {"N"});
  EXPECT_EQ(walk("name"), (std::vector<std::string>{"Meier", "Meier", "Müller"}));
  table_.setRange({"nobody"});
  EXPECT_EQ(table_.recordCount(), 0);
  EXPECT_TRUE(table_.eof());

  table_.clearRange();
  EXPECT_EQ(table_.recordCount(), 6);

  table_.setIndexFieldNames("id");
  table_.setRange({"4"});
  table_.edit();
  table_.setText("merker", "nicht_l");
  table_.post();
  table_.clearRange();
  table_.refresh();
  EXPECT_EQ(walk("merker"), (std::vector<std::string>{"<null>", "<null>", "<null>", "nicht_l", "<null>", "<null>"}));
  EXPECT_THROW(table_.setRange({"1", "2", "3"}), DataSetError);
}

TEST_F(TurboTableTest, FindKeyBlobAndEmptying) {
  table_.open();
  table_.setIndexName("info3");
  add("A", "1", "tobit-1");
  add("B", "2", "tobit-2");
  ASSERT_TRUE(table_.findKey({"tobit-1"}));
  EXPECT_EQ(table_.text("name"), "A");
  EXPECT_FALSE(table_.findKey({"tobit-9"}));
  EXPECT_EQ(table_.text("name"), "A");

  const std::string jpeg("\xff\xd8\xff\x00\x10JFIF\x00\x01", 11);
  table_.edit();
  table_.loadBlob("image", jpeg);
  table_.post();
  table_.refresh();
  EXPECT_EQ(table_.text("name"), "A");  // refresh keeps the record
  EXPECT_EQ(table_.value("image"), jpeg);
  table_.next();
  EXPECT_EQ(table_.text("name"), "B");

  table_.emptyTable();
  EXPECT_EQ(table_.recordCount(), 0);
  EXPECT_TRUE(table_.eof());
}

TEST_F(TurboTableTest, DeletingWalkOverManyRecords) {
  table_.setIndexName("id");
  table_.open();
  for (int i = 0; i < 1000; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "%04d", i);
    add("n" + std::to_string(i), id);
  }
  int visited = 0;
  for (table_.first(); !table_.eof(); ++visited) {
    if (std::stoi(table_.text("id")) % 3 == 0)
      table_.deleteCurrent();
    else
      table_.next();
  }
  EXPECT_EQ(visited, 1000);
  EXPECT_EQ(table_.recordCount(), 666);
  table_.refresh();
  EXPECT_EQ(table_.recordCount(), 666);
}

TEST_F(TurboTableTest, SharedOpenSeesOtherWritersAfterRefresh) {
  table_.setIndexName("id");
  table_.open();
  add("first", "1");
  TurboTable other;
  other.setDatabaseName(dir_.path().string());
  other.setTableName("phonebook");
  other.open();
  other.first();  // a walk is under way in the other handle
  EXPECT_EQ(other.text("name"), "first");
  add("second", "2");  // not blocked by the reader
  EXPECT_EQ(other.recordCount(), 2);
  other.refresh();
  other.next();
  EXPECT_EQ(other.text("name"), "second");
}

TEST_F(TurboTableTest, WriteBatchesCommitInGroups) {
  table_.setIndexName("id");
  table_.open();
  TurboTable reader;
  reader.setDatabaseName(dir_.path().string());
  reader.setTableName("phonebook");
  reader.open();
  table_.beginWriteBatch(1000);
  for (int i = 0; i < 2500; ++i) add("n", std::to_string(i));
  EXPECT_EQ(table_.recordCount(), 2500);   // this handle sees its own writes
  EXPECT_EQ(reader.recordCount(), 2000);   // others see the groups committed so far
  table_.setRange({"7"});
  table_.edit();
  table_.setText("name", "edited");
  table_.next();  // posts inside the open group
  table_.endWriteBatch();
  EXPECT_EQ(reader.recordCount(), 2500);
  reader.setIndexName("id");
  reader.setRange({"7"});
  EXPECT_EQ(reader.text("name"), "edited");
  table_.emptyTable();  // outside a batch: at once
  EXPECT_EQ(reader.recordCount(), 0);
}

TEST_F(TurboTableTest, OpeningFailuresNameWhatIsWrong) {
  auto expectMessage = [](TurboTable& t, const std::string& part) {
    try {
      t.open();
      FAIL() << "expected an error containing " << part;
    } catch (const DataSetError& e) {
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
    EXPECT_FALSE(t.isOpen());
  };
  TurboTable missing;
  missing.setDatabaseName(dir_.path().string());
  missing.setTableName("nothere");
  expectMessage(missing, "nothere.tdb not found");

  table_.setIndexName("nosuchindex");
  expectMessage(table_, "Index nosuchindex not found");
  table_.setIndexFieldNames("name;nosuchfield");
  expectMessage(table_, "Index field nosuchfield not found");

  harvelo::test::sqliteExec(dir_ / "wrong.tdb", "create table other (a text)");
  TurboTable wrong;
  wrong.setDatabaseName(dir_.path().string());
  wrong.setTableName("wrong");
  expectMessage(wrong, "holds no table wrong");

  EXPECT_THROW(missing.setTableName("../etc/passwd"), harvelo::db::InvalidIdentifierError);
}

}  // namespace
