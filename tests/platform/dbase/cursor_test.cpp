// The cursor: index order, key ranges, edit/append/post/cancel, locking between opens.
#include <gtest/gtest.h>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;

struct Person {
  const char* name;
  const char* vorname;
  const char* plz;
  const char* geburt;
};

const Person kPeople[] = {
    {"Meier", "Anna", "70173", "1980-05-01"}, {"Schulz", "Bernd", "10115", "1975-12-24"},
    {"meier", "Carla", "70173", "1990-01-15"}, {"Abel", "Dora", "80331", "1980-05-01"},
    {"Zander", "Emil", "01067", "2001-07-07"}, {"Meier", "Fritz", "50667", "1969-03-03"},
};

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "phone.dbf";
    createTable(path_, phoneBookFields(),
                {{"NAME", "NAME", "", false, false},
                 {"NAMEVOR", "NAME+VORNAME", "", false, false},
                 {"UNAME", "UPPER(NAME)", "", false, false},
                 {"PLZ", "PLZ", "", false, false},
                 {"GEBURT", "GEBURT", "", false, false},
                 {"PLZDESC", "STR(PLZ,5)+DTOS(GEBURT)", "", false, true},
                 {"UNIQPLZ", "PLZ", "", true, false},
                 {"ABC", "LEFT(NAME,3)", "PLZ > 50000", false, false}});
    DbaseTable t;
    t.open(path_, Access::Exclusive);
    for (const auto& p : kPeople) {
      t.append();
      t.setText("NAME", p.name);
      t.setText("VORNAME", p.vorname);
      t.setText("PLZ", p.plz);
      t.setText("GEBURT", p.geburt);
      t.post();
    }
  }

  static std::string walk(DbaseTable& t, const char* field = "VORNAME") {
    std::string out;
    for (t.first(); !t.eof(); t.next()) out += t.text(field) + ",";
    return out;
  }

  TempDir dir_;
  std::filesystem::path path_;
};

TEST_F(CursorTest, TagsGiveTheirOrder) {
  DbaseTable t;
  t.open(path_, Access::Shared);
  EXPECT_EQ(walk(t), "Anna,Bernd,Carla,Dora,Emil,Fritz,");  // physical order
  t.setIndexName("name");
  EXPECT_EQ(walk(t), "Dora,Anna,Fritz,Bernd,Emil,Carla,");  // bytewise: lower case after upper
  t.setIndexName("UNAME");
  EXPECT_EQ(walk(t), "Dora,Anna,Carla,Fritz,Bernd,Emil,");
  t.setIndexName("PLZ");
  EXPECT_EQ(walk(t), "Emil,Bernd,Fritz,Anna,Carla,Dora,");
  t.setIndexName("PLZDESC");
  EXPECT_EQ(walk(t), "Dora,Carla,Anna,Fritz,Bernd,Emil,");
  t.setIndexName("UNIQPLZ");  // dBase UNIQUE: the first record of each key only
  EXPECT_EQ(walk(t), "Emil,Bernd,Fritz,Anna,Dora,");
  EXPECT_EQ(t.recordCount(), 5u);
  t.setIndexName("ABC");  // FOR PLZ > 50000
  EXPECT_EQ(walk(t), "Dora,Anna,Fritz,Carla,");
  t.setIndexName("");
  EXPECT_EQ(walk(t), "Anna,Bernd,Carla,Dora,Emil,Fritz,");
  EXPECT_THROW(t.setIndexName("NOPE"), DbaseError);
}

TEST_F(CursorTest, KeyRangesOnCharacterNumericDateAndExpressionTags) {
  DbaseTable t;
  t.open(path_, Access::Shared);
  t.setIndexName("NAME");
  t.setRange({"Meier"});
  EXPECT_EQ(t.recordCount(), 2u);
  EXPECT_EQ(walk(t), "Anna,Fritz,");
  t.setRange({"Nobody"});
  EXPECT_EQ(t.recordCount(), 0u);
  EXPECT_TRUE(t.eof());
  t.setIndexFieldNames("NAME;VORNAME");
  EXPECT_EQ(t.indexName(), "NAMEVOR");
  t.setRange({"Meier", "Fritz"});
  EXPECT_EQ(walk(t), "Fritz,");
  t.setRange({"Meier"});  // prefix of a field-list key
  EXPECT_EQ(walk(t), "Anna,Fritz,");
  t.setIndexName("PLZ");
  t.setRange({"70173"});
  EXPECT_EQ(walk(t), "Anna,Carla,");
  t.setRange({"10000"}, {"60000"});
  EXPECT_EQ(walk(t), "Bernd,Fritz,");
  t.setIndexName("GEBURT");
  t.setRange({"1980-05-01"});
  EXPECT_EQ(walk(t), "Anna,Dora,");
  t.setIndexName("UNAME");
  t.setRange({"meier"});  // the value goes through the key expression
  EXPECT_EQ(walk(t), "Anna,Carla,Fritz,");
  t.clearRange();
  EXPECT_EQ(t.recordCount(), 6u);
  EXPECT_TRUE(t.findKey({"ZANDER"}));
  EXPECT_EQ(t.text("VORNAME"), "Emil");
  EXPECT_THROW(t.setIndexFieldNames("ORT"), DbaseError);
}

TEST_F(CursorTest, EditAppendDeleteKeepEveryTagInStep) {
  DbaseTable t;
  t.open(path_, Access::Shared);
  t.setIndexName("NAME");
  t.setRange({"Meier"});
  t.edit();
  t.setText("NAME", "Albers");
  t.post();
  t.cancel();  // nothing to cancel after a post
  t.setRange({"Albers"});
  EXPECT_EQ(walk(t), "Anna,");
  t.first();
  t.edit();
  t.setText("NAME", "Verworfen");
  t.cancel();
  EXPECT_EQ(t.text("NAME"), "Albers");
  t.clearRange();
  t.append();
  t.setText("NAME", "Meier");
  t.setText("VORNAME", "Gerd");
  t.setText("PLZ", "70173");
  t.post();
  t.setRange({"Meier"});
  EXPECT_EQ(walk(t), "Fritz,Gerd,");
  t.first();
  t.deleteRecord();
  EXPECT_EQ(t.text("VORNAME"), "Gerd");
  EXPECT_EQ(t.recordCount(), 1u);
  t.close();
  // Every tag matches the table on reopen, and perl XBase reads the same order.
  t.open(path_, Access::Exclusive);
  t.setIndexName("PLZ");
  EXPECT_EQ(walk(t), "Emil,Bernd,Anna,Carla,Gerd,Dora,");
  t.setIndexName("UNIQPLZ");
  t.setRange({"50667"});
  EXPECT_EQ(t.recordCount(), 0u);  // Fritz (deleted) still holds the key, as in dBase
  t.close();
  auto entries = perlTagEntries(dir_ / "phone.mdx", "NAME");
  std::string names;
  for (const auto& [key, recno] : entries) names += key + ":" + std::to_string(recno) + ",";
  EXPECT_EQ(names, "Abel:4,Albers:1,Meier:6,Meier:7,Schulz:2,Zander:5,meier:3,");
}

TEST_F(CursorTest, ExclusiveAndSharedOpensExcludeEachOtherAlsoInOneProcess) {
  DbaseTable a, b;
  a.open(path_, Access::Exclusive);
  try {
    b.open(path_, Access::Shared);
    FAIL() << "shared open beside an exclusive one";
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.code(), ErrorCode::TableLockedExclusive);
  }
  a.close();
  a.open(path_, Access::Shared);
  b.open(path_, Access::ReadOnly);
  DbaseTable c;
  try {
    c.open(path_, Access::Exclusive);
    FAIL() << "exclusive open beside a shared one";
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.code(), ErrorCode::TableBusy);
  }
  EXPECT_THROW(b.edit(), DbaseError);  // read-only
  a.edit();
  b.first();
  DbaseTable d;
  d.open(path_, Access::Shared);
  try {
    d.edit();
    FAIL() << "second edit of a locked record";
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.code(), ErrorCode::RecordLocked);
  }
  a.cancel();
  d.edit();
  d.cancel();
  EXPECT_THROW(a.pack(), DbaseError);  // needs exclusive access
}

TEST_F(CursorTest, TwoSharedWritersKeepTableAndIndexesInStep) {
  DbaseTable a, b;
  a.open(path_, Access::Shared);
  b.open(path_, Access::Shared);
  for (int i = 0; i < 400; ++i) {
    DbaseTable& t = i % 2 ? a : b;
    t.append();
    t.setText("NAME", "W" + std::to_string(i % 37));
    t.setText("PLZ", std::to_string(i));
    t.post();
    if (i % 50 == 0) {
      // Edit a record the other cursor wrote.
      DbaseTable& other = i % 2 ? b : a;
      other.refresh();
      other.setIndexName("PLZ");
      other.setRange({std::to_string(i)});
      ASSERT_FALSE(other.eof());
      other.edit();
      other.setText("NAME", "Changed" + std::to_string(i));
      other.post();
      other.setIndexName("");
    }
  }
  a.refresh();
  EXPECT_EQ(a.recordCount(), 406u);
  a.close();
  b.close();
  DbaseTable check;
  check.open(path_, Access::Exclusive);  // every tag complete
  check.setIndexName("NAME");
  check.setRange({"Changed100"});
  EXPECT_EQ(check.recordCount(), 1u);
  check.setIndexName("PLZ");
  std::uint32_t count = 0;
  double previous = -1;
  for (check.first(); !check.eof(); check.next(), ++count) {
    double plz = std::stod(check.text("PLZ"));
    EXPECT_LE(previous, plz);
    previous = plz;
  }
  EXPECT_EQ(count, 406u);
}

TEST_F(CursorTest, FieldErrorsNameTheField) {
  DbaseTable t;
  t.open(path_, Access::Shared);
  try {
    t.text("TELEFON");
    FAIL();
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.code(), ErrorCode::NoSuchField);
    EXPECT_NE(std::string(e.what()).find("TELEFON"), std::string::npos);
  }
  EXPECT_THROW(t.setText("NAME", "x"), DbaseError);  // not in edit mode
  t.edit();
  try {
    t.setText("PLZ", "1234567");
    FAIL();
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.code(), ErrorCode::ValueInvalid);
    EXPECT_NE(std::string(e.what()).find("PLZ"), std::string::npos);
  }
  EXPECT_THROW(t.setText("GEBURT", "2023-02-29"), DbaseError);
  t.cancel();
}


// Walks backwards (last, prior) give the forward order reversed in every tag, also inside ranges, past
// deleted records and over index trees of several levels; gotoRecord finds a record in the current order.
TEST_F(CursorTest, BackwardWalksAndGotoRecordFollowEveryOrder) {
  DbaseTable t;
  t.open(path_, Access::Exclusive);
  for (int i = 0; i < 3000; ++i) {  // several index levels, many duplicate keys
    t.append();
    t.setText("NAME", "N" + std::to_string((i * 7919) % 613));
    t.setText("VORNAME", "V" + std::to_string(i));
    t.setText("PLZ", std::to_string(10000 + (i * 31) % 89000));
    t.post();
  }
  t.gotoRecord(17);
  t.deleteRecord();
  t.gotoRecord(2500);
  t.deleteRecord();
  auto forward = [&] {
    std::vector<std::uint32_t> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.recNo());
    return out;
  };
  auto backward = [&] {
    std::vector<std::uint32_t> out;
    for (t.last(); !t.bof(); t.prior()) out.insert(out.begin(), t.recNo());
    return out;
  };
  struct Case {
    const char* tag;
    std::vector<std::string> low, high;
  };
  const Case cases[] = {{"", {}, {}},          {"NAME", {}, {}},          {"NAME", {"N1"}, {"N3"}},
                        {"NAMEVOR", {"N5"}, {"N5"}}, {"PLZ", {"20000"}, {"40000"}}, {"PLZDESC", {}, {}},
                        {"UNIQPLZ", {}, {}},   {"ABC", {}, {}},           {"NAME", {"Z"}, {"Z"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + (c.low.empty() ? "" : c.low[0]));
    t.setIndexName(c.tag);
    if (!c.low.empty()) t.setRange(c.low, c.high);
    auto order = forward();
    EXPECT_EQ(backward(), order);
    EXPECT_EQ(order.size(), t.recordCount());
    if (order.size() > 2) {
      std::uint32_t middle = order[order.size() / 2];
      ASSERT_TRUE(t.gotoRecord(middle));
      t.next();
      EXPECT_EQ(t.recNo(), order[order.size() / 2 + 1]);
      t.prior();
      t.prior();
      EXPECT_EQ(t.recNo(), order[order.size() / 2 - 1]);
    }
    EXPECT_FALSE(t.gotoRecord(17));  // deleted
    EXPECT_FALSE(t.gotoRecord(99999));
  }
  t.setIndexName("NAME");
  ASSERT_TRUE(t.findKey({"N2"}));
  std::uint32_t outside = t.recNo();
  t.setRange({"N1"}, {"N1"});
  EXPECT_FALSE(t.gotoRecord(outside));  // outside the range
}


// Positions found without reading the records before them: in physical order past deleted records, in a
// plain tag while nothing is deleted; refused where they cannot be found that way.
TEST_F(CursorTest, GotoPositionFollowsTheOrderWithoutWalkingIt) {
  DbaseTable t;
  t.open(path_, Access::Exclusive);
  for (int i = 0; i < 3000; ++i) {
    t.append();
    t.setText("NAME", "N" + std::to_string((i * 7919) % 3001));
    t.setText("PLZ", std::to_string(10000 + i));
    t.post();
  }
  auto order = [&] {
    std::vector<std::uint32_t> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.recNo());
    return out;
  };
  auto check = [&](const char* tag, bool expected) {
    SCOPED_TRACE(tag);
    t.setIndexName(tag);
    auto all = order();
    for (std::size_t p : {std::size_t{0}, std::size_t{1}, all.size() / 3, all.size() - 2, all.size() - 1}) {
      ASSERT_EQ(t.gotoPosition(static_cast<std::uint32_t>(p)), expected) << p;
      if (expected) {
        EXPECT_EQ(t.recNo(), all[p]) << p;
      }
    }
    EXPECT_FALSE(t.gotoPosition(static_cast<std::uint32_t>(all.size())));
    if (expected) {  // the cursor goes on from there
      t.gotoPosition(10);
      t.next();
      EXPECT_EQ(t.recNo(), all[11]);
    }
  };
  check("", true);
  check("NAME", true);
  check("PLZDESC", true);
  t.append();  // the tag counted before changes: positions follow the change
  t.setText("NAME", "N0");
  t.setText("PLZ", "99999");
  t.post();
  check("NAME", true);
  check("ABC", false);      // FOR condition
  check("UNIQPLZ", false);  // UNIQUE
  t.setIndexName("");
  for (std::uint32_t recno : {1u, 2u, 3u, 500u, 3006u}) {
    ASSERT_TRUE(t.gotoRecord(recno));
    t.deleteRecord();
  }
  check("", true);
  check("NAME", false);  // deleted records still stand in the tag
  t.setIndexName("NAME");
  t.setRange({"N1"}, {"N2"});
  EXPECT_FALSE(t.gotoPosition(0));
}

// Opening reads no record beyond the first: the count of the records shown is made afterwards, a step at a
// time, and deletions while it is under way count wherever they fall.
TEST_F(CursorTest, TheCountIsMadeAfterTheOpenAStepAtATime) {
  {
    DbaseTable t;
    t.open(path_, Access::Exclusive);
    for (int i = 0; i < 294; ++i) {  // 300 records
      t.append();
      t.setText("NAME", "N" + std::to_string(i));
      t.post();
    }
    for (std::uint32_t recno : {2u, 150u}) {
      ASSERT_TRUE(t.gotoRecord(recno));
      t.deleteRecord();
    }
  }
  DbaseTable t;
  t.open(path_, Access::Exclusive);
  EXPECT_EQ(t.knownRecordCount(), std::nullopt);
  EXPECT_FALSE(t.countOnward(100));
  EXPECT_FALSE(t.countOnward(100));
  EXPECT_EQ(t.knownRecordCount(), std::nullopt);
  for (std::uint32_t recno : {50u, 250u}) {  // one counted already, one not yet
    ASSERT_TRUE(t.gotoRecord(recno));
    t.deleteRecord();
  }
  EXPECT_TRUE(t.countOnward(100));
  EXPECT_EQ(t.knownRecordCount(), 296u);
  ASSERT_TRUE(t.gotoPosition(148));  // past the deleted records 2, 50 and 150
  EXPECT_EQ(t.recNo(), 152u);

  t.setIndexName("ABC");  // a FOR tag is counted whole
  EXPECT_EQ(t.knownRecordCount(), std::nullopt);
  EXPECT_TRUE(t.countOnward(1));
  EXPECT_EQ(t.knownRecordCount(), 4u);
  t.setIndexName("");
  t.emptyTable();
  EXPECT_EQ(t.knownRecordCount(), 0u);
}

// A shared reader meets what another cursor appended once it reads the header again (refresh), walks on from a
// record number in physical order, tells which records a FOR or UNIQUE tag holds, and sees a record recalled.
TEST_F(CursorTest, AReaderFollowsAppendsAndRecallsAndTellsWhichRecordsATagHolds) {
  DbaseTable reader, writer;
  reader.open(path_, Access::Shared);
  writer.open(path_, Access::Shared);
  std::string held;
  for (reader.first(); !reader.eof(); reader.next()) {
    held += reader.text("VORNAME") + ":" + (reader.tagHoldsCurrent("UNIQPLZ") ? "u" : "") +
            (reader.tagHoldsCurrent("ABC") ? "a" : "") + (reader.tagHoldsCurrent("NAME") ? "n" : "") + ",";
  }
  EXPECT_EQ(held, "Anna:uan,Bernd:un,Carla:an,Dora:uan,Emil:un,Fritz:uan,");
  EXPECT_THROW(reader.tagHoldsCurrent("NOPE"), DbaseError);

  // Bernd deleted and appended anew, Gustav appended: past the six records the reader's header counts.
  ASSERT_TRUE(writer.gotoRecord(2));
  writer.deleteRecord();
  for (const char* vorname : {"Bernd", "Gustav"}) {
    writer.append();
    writer.setText("NAME", "Neu");
    writer.setText("VORNAME", vorname);
    writer.setText("PLZ", "10115");
    writer.post();
  }
  EXPECT_EQ(walk(reader), "Anna,Carla,Dora,Emil,Fritz,");
  EXPECT_EQ(reader.physicalRecordCount(), 6u);
  reader.refresh();
  EXPECT_EQ(reader.physicalRecordCount(), 8u);
  EXPECT_EQ(walk(reader), "Anna,Carla,Dora,Emil,Fritz,Bernd,Gustav,");
  reader.firstFrom(6);
  ASSERT_FALSE(reader.eof());
  EXPECT_EQ(reader.text("VORNAME"), "Fritz");
  // The UNIQUE tag keeps indexing the deleted record of the key 10115: neither record appended anew is in it.
  reader.firstFrom(7);
  EXPECT_EQ(reader.text("VORNAME"), "Bernd");
  EXPECT_FALSE(reader.tagHoldsCurrent("UNIQPLZ"));
  EXPECT_TRUE(reader.tagHoldsCurrent("NAME"));
  reader.firstFrom(9);
  EXPECT_TRUE(reader.eof());
  reader.setIndexName("NAME");
  EXPECT_THROW(reader.firstFrom(1), DbaseError);
  reader.setIndexName("");

  EXPECT_TRUE(writer.recallRecord(2));
  EXPECT_FALSE(writer.recallRecord(2));
  EXPECT_THROW(writer.recallRecord(9), DbaseError);
  EXPECT_EQ(walk(reader), "Anna,Bernd,Carla,Dora,Emil,Fritz,Bernd,Gustav,");
  EXPECT_EQ(reader.recordCount(), 8u);
  reader.setIndexName("UNIQPLZ");
  EXPECT_EQ(walk(reader), "Emil,Bernd,Fritz,Anna,Dora,");
}

}  // namespace
}  // namespace harvelo::dbase
