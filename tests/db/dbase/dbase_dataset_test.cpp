// The dBase table as a data set: opening, order by tag or field list, ranges, edits, deletes, blobs,
// two shared opens at once, and emptying.
#include <gtest/gtest.h>

#include "db/dbase/dbase_dataset.h"
#include "platform/dbase/table_operations.h"
#include "temp_dir.h"

namespace harvelo::db {
namespace {

using harvelo::test::TempDir;

struct Row {
  const char* name;
  const char* vorname;
  const char* ort;  // "" leaves the field blank
  const char* plz;
};

const Row kRows[] = {
    {"Meier", "Anna", "Stuttgart", "70173"}, {"Schulz", "Bernd", "", "10115"},
    {"Meier", "Carla", "Köln", "50667"},     {"Abel", "Dora", "München", "80331"},
    {"Meier", "Fritz", "Düsseldorf", "40210"},
};

class DbaseDataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbase::createTable(dir_ / "PHONE.DBF",
                       {{"NAME", 'C', 20, 0},
                        {"VORNAME", 'C', 15, 0},
                        {"ORT", 'C', 20, 0},
                        {"PLZ", 'N', 5, 0},
                        {"INFO", 'M', 10, 0},
                        {"BILD", 'B', 10, 0}},
                       {{"NAME", "NAME", "", false, false}, {"NAMEVOR", "NAME+VORNAME", "", false, false}});
    DbaseDataSet t;
    configure(t);
    t.open();
    for (const Row& r : kRows) {
      t.append();
      t.setText("NAME", r.name);
      t.setText("VORNAME", r.vorname);
      if (*r.ort) t.setText("ORT", r.ort);
      t.setText("PLZ", r.plz);
      t.post();
    }
  }

  void configure(DbaseDataSet& t) const {
    t.setDatabaseName(dir_.path().string());
    t.setTableName("phone");  // no extension, other case: finds PHONE.DBF
  }

  static std::vector<std::string> walk(DbaseDataSet& t, const char* field = "VORNAME") {
    std::vector<std::string> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.text(field));
    return out;
  }

  TempDir dir_;
};

TEST_F(DbaseDataSetTest, ReadsFieldsAsUtf8WithBlankFieldsAsNull) {
  DbaseDataSet t;
  configure(t);
  t.open();
  EXPECT_EQ(t.tablePath().filename(), "PHONE.DBF");
  ASSERT_EQ(t.fields().size(), 6u);
  EXPECT_EQ(t.fields()[0].kind, FieldKind::Text);
  EXPECT_EQ(t.fields()[3].kind, FieldKind::Other);
  EXPECT_EQ(t.fields()[4].kind, FieldKind::Text);
  EXPECT_EQ(t.fields()[5].kind, FieldKind::Binary);
  EXPECT_EQ(t.recordCount(), 5);
  EXPECT_EQ(walk(t), (std::vector<std::string>{"Anna", "Bernd", "Carla", "Dora", "Fritz"}));  // physical order
  t.first();
  t.next();
  EXPECT_EQ(t.value("ort"), std::nullopt);  // blank character field
  EXPECT_EQ(t.value("INFO"), std::nullopt);  // empty memo
  t.next();
  EXPECT_EQ(t.value("ORT"), std::optional<std::string>("Köln"));
  EXPECT_EQ(t.value("PLZ"), std::optional<std::string>("50667"));
  EXPECT_THROW(t.value("NOPE"), DataSetError);
}

TEST_F(DbaseDataSetTest, UnknownTagFailsSoTheCallerCanUseTheFieldList) {
  DbaseDataSet t;
  configure(t);
  t.setIndexName("BYNAME");
  try {
    t.open();
    FAIL() << "opened with a tag that does not exist";
  } catch (const DbaseDataSetError& e) {
    EXPECT_EQ(e.code(), dbase::ErrorCode::NoSuchIndex);
  }
  EXPECT_FALSE(t.isOpen());
  t.setIndexFieldNames("NAME;VORNAME");
  t.open();
  EXPECT_EQ(t.indexFields(), (std::vector<std::string>{"NAME", "VORNAME"}));
  EXPECT_EQ(walk(t), (std::vector<std::string>{"Dora", "Anna", "Carla", "Fritz", "Bernd"}));

  EXPECT_THROW(t.setIndexName("NOTATAG"), DbaseDataSetError);  // at once while open
  t.setIndexName("name");
  EXPECT_EQ(t.indexName(), "name");
  EXPECT_EQ(t.indexFields(), (std::vector<std::string>{"NAME"}));
  EXPECT_THROW(t.setIndexFieldNames("ORT"), DbaseDataSetError);  // no tag on ORT
}

TEST_F(DbaseDataSetTest, RangeLimitsWalkCountAndSearchUntilCleared) {
  DbaseDataSet t;
  configure(t);
  t.setIndexName("NAMEVOR");
  t.open();
  t.setRange({"Meier"});
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_EQ(walk(t), (std::vector<std::string>{"Anna", "Carla", "Fritz"}));
  EXPECT_FALSE(t.findKey({"Schulz"}));  // outside the range
  EXPECT_TRUE(t.findKey({"Meier", "Carla"}));
  EXPECT_EQ(t.text("ORT"), "Köln");
  t.setRange({"Meier", "Carla"}, {"Meier", "Carla"});
  EXPECT_EQ(t.recordCount(), 1);
  t.setRange({"Nobody"});
  EXPECT_EQ(t.recordCount(), 0);
  EXPECT_TRUE(t.eof());
  EXPECT_THROW(t.value("NAME"), DataSetError);
  t.clearRange();
  EXPECT_EQ(t.recordCount(), 5);
  EXPECT_TRUE(t.findKey({"Schulz"}));
  EXPECT_THROW(t.setRange({"a", "b", "c"}, {"a", "b", "c"}), DataSetError);  // wider than the index
}

TEST_F(DbaseDataSetTest, DeletingInARangeMakesTheSuccessorCurrent) {
  DbaseDataSet t;
  configure(t);
  t.setIndexFieldNames("NAME;VORNAME");
  t.open();
  t.setRange({"Meier"});
  t.first();
  t.next();  // Carla
  t.deleteCurrent();
  ASSERT_FALSE(t.eof());
  EXPECT_EQ(t.text("VORNAME"), "Fritz");
  t.deleteCurrent();
  EXPECT_TRUE(t.eof());  // after the last one in the range
  EXPECT_EQ(t.recordCount(), 1);
  t.clearRange();
  EXPECT_EQ(walk(t), (std::vector<std::string>{"Dora", "Anna", "Bernd"}));
}

TEST_F(DbaseDataSetTest, EditAppendCancelAndNullWrites) {
  DbaseDataSet t;
  configure(t);
  t.setIndexName("NAMEVOR");
  t.open();
  ASSERT_TRUE(t.findKey({"Abel", "Dora"}));
  t.edit();
  t.setText("ORT", "Würzburg");
  t.setText("INFO", "Zeile 1\r\nZeile 2 – Ü");
  t.setNull("PLZ");
  EXPECT_EQ(t.state(), DataSetState::Edit);
  EXPECT_EQ(t.value("ORT"), std::optional<std::string>("Würzburg"));  // the pending value
  t.post();
  EXPECT_EQ(t.text("ORT"), "Würzburg");
  EXPECT_EQ(t.value("PLZ"), std::nullopt);

  t.edit();
  t.setText("ORT", "Nirgendwo");
  t.cancel();
  EXPECT_EQ(t.text("ORT"), "Würzburg");

  t.append();
  t.setText("NAME", "Zander");
  t.setText("VORNAME", "Emil");
  t.setText("ORT", "");  // empty text blanks the field
  t.post();
  EXPECT_EQ(t.text("VORNAME"), "Emil");  // the appended record is current
  EXPECT_TRUE(t.isNull("ORT"));

  t.close();
  t.open();
  ASSERT_TRUE(t.findKey({"Abel"}));
  EXPECT_EQ(t.text("INFO"), "Zeile 1\r\nZeile 2 – Ü");
  EXPECT_EQ(t.recordCount(), 6);

  t.edit();
  t.setText("PLZ", "not a number");
  EXPECT_THROW(t.post(), DbaseDataSetError);  // the change stays pending for the caller to mend
  EXPECT_EQ(t.state(), DataSetState::Edit);
  t.cancel();
  t.refresh();
  EXPECT_EQ(t.value("PLZ"), std::nullopt);
}

TEST_F(DbaseDataSetTest, BlobsKeepTheirBytes) {
  std::string picture("\xFF\xD8\xFF\xE0", 4);
  for (int i = 0; i < 2000; ++i) picture += static_cast<char>(i % 256);  // includes 0x1A and NUL
  DbaseDataSet t;
  configure(t);
  t.setIndexName("NAMEVOR");
  t.open();
  ASSERT_TRUE(t.findKey({"Schulz"}));
  t.edit();
  t.loadBlob("BILD", picture);
  t.post();
  t.close();
  t.open();
  ASSERT_TRUE(t.findKey({"Schulz"}));
  EXPECT_EQ(t.value("BILD"), std::optional<std::string>(picture));
}

TEST_F(DbaseDataSetTest, TwoSharedOpensSeeEachOthersChangesAfterRefresh) {
  DbaseDataSet a, b;
  configure(a);
  configure(b);
  a.setIndexName("NAMEVOR");
  b.setIndexName("NAMEVOR");
  a.open();
  b.open();
  b.append();
  b.setText("NAME", "Meier");
  b.setText("VORNAME", "Berta");
  b.post();
  ASSERT_TRUE(a.findKey({"Meier", "Carla"}));
  a.refresh();
  EXPECT_EQ(a.text("VORNAME"), "Carla");  // stays on its record
  a.setRange({"Meier"});
  EXPECT_EQ(walk(a), (std::vector<std::string>{"Anna", "Berta", "Carla", "Fritz"}));
  ASSERT_TRUE(b.findKey({"Meier", "Carla"}));
  b.deleteCurrent();
  a.refresh();
  EXPECT_EQ(a.recordCount(), 3);
}

TEST_F(DbaseDataSetTest, EmptyTableAloneAndWhileAnotherOpenHoldsIt) {
  DbaseDataSet t;
  configure(t);
  t.setIndexName("NAME");
  t.open();
  t.setRange({"Meier"});
  t.emptyTable();  // alone: the engine empties the family exclusively
  EXPECT_EQ(t.recordCount(), 0);
  t.append();
  t.setText("NAME", "Meier");
  t.post();
  t.append();
  t.setText("NAME", "Other");
  t.post();
  EXPECT_EQ(t.recordCount(), 1);  // the range is still in force

  DbaseDataSet other;
  configure(other);
  other.open();
  t.emptyTable();  // someone else has it open: deleted record by record
  EXPECT_TRUE(t.isOpen());
  t.clearRange();
  EXPECT_EQ(t.recordCount(), 0);
  other.refresh();
  EXPECT_EQ(other.recordCount(), 0);
}

TEST_F(DbaseDataSetTest, MissingTableAndReadOnlyWritesFailClearly) {
  DbaseDataSet t;
  t.setDatabaseName(dir_.path().string());
  t.setTableName("absent.dbf");
  try {
    t.open();
    FAIL();
  } catch (const DbaseDataSetError& e) {
    EXPECT_EQ(e.code(), dbase::ErrorCode::FileNotFound);
    EXPECT_NE(std::string(e.what()).find("absent.dbf"), std::string::npos);
  }
  configure(t);
  t.setAccess(dbase::Access::ReadOnly);
  t.open();
  t.first();
  t.edit();
  t.setText("ORT", "x");
  EXPECT_THROW(t.post(), DbaseDataSetError);
  t.cancel();
  EXPECT_THROW(t.emptyTable(), DbaseDataSetError);
  EXPECT_EQ(t.recordCount(), 5);
}

}  // namespace
}  // namespace harvelo::db
