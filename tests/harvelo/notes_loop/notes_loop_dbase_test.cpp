// The Notes loop into a dBase phone book (our own DBF/DBT/MDX engine through DbaseDataSet): a generated store
// of a few hundred documents, pictures in a binary memo field, a second run that changes nothing and the
// delete phase.
#include <gtest/gtest.h>

#include <functional>

#include "db/dbase/dbase_dataset.h"
#include "notes_loop_fixture.h"
#include "platform/dbase/table_operations.h"
#include "sample_pictures.h"

namespace harvelo::test {
namespace {

class NotesLoopDbase : public ::testing::Test {
 protected:
  NotesLoopDbase()
      : fixture({{"Defaults.DESTINATION_postgres", "<none>"},
                 {"Defaults.DESTINATION_dbase", "1"},
                 {"Defaults.Loesche_nicht_vorhandene", "1"},
                 {"Ziel.TableName", "phone.dbf"},
                 {"Ziel.IndexName", "ID"},
                 {"Ziel.Schluessel", "ID"}}) {
    destination = fixture.folder() / "destination";
    std::filesystem::create_directories(destination);
    dbase::createTable(destination / "phone.dbf",
                       {{"ID", 'C', 60, 0},
                        {"NAME", 'C', 50, 0},
                        {"VORNAME", 'C', 50, 0},
                        {"BUERO", 'C', 30, 0},
                        {"MOBIL", 'C', 30, 0},
                        {"MERKER", 'C', 20, 0},
                        {"INFO1", 'C', 40, 0},
                        {"INFO3", 'C', 60, 0},
                        {"REFCODE", 'C', 20, 0},
                        {"IMAGE", 'B', 10, 0}},
                       {{"ID", "ID", "", false, false}});
    auto table = std::make_unique<db::DbaseDataSet>();
    table->setDatabaseName(destination.string());
    table->setTableName("phone.dbf");
    table->setIndexName("ID");
    table->open();
    fixture.job().Data.Table2 = std::move(table);
  }

  db::TableDataSet& Table() { return *fixture.job().Data.Table2; }

  void Run() {
    fixture.OpenNotes();
    fixture.Run();
  }

  // Every record with every field (the picture by a hash of its bytes), in key order.
  std::vector<std::string> Snapshot() {
    Table().refresh();
    std::vector<std::string> records;
    for (Table().first(); !Table().eof(); Table().next()) {
      std::string record;
      for (const std::string& field : Table().fieldNames()) {
        const std::string value = Table().text(field);
        record += (field == "IMAGE" ? std::to_string(std::hash<std::string>{}(value)) : value) + "|";
      }
      records.push_back(record);
    }
    return records;
  }

  NotesLoopFixture fixture;
  std::filesystem::path destination;
};

TEST_F(NotesLoopDbase, SynchronisesAStoreAgainWithoutChangesAndDeletesWhatLeftTheView) {
  constexpr unsigned kDocuments = 250;
  for (unsigned n = 1; n <= kDocuments; ++n) {
    fixture.store().Add(PersonDocument(n, n % 2 ? PictureFormat::Jpeg : PictureFormat::Png, 30 + n % 40, 50));
  }
  Run();
  EXPECT_TRUE(fixture.Logged("(inf): 250 records added"));
  EXPECT_TRUE(fixture.Logged("(inf): Process finished without errors"));

  const std::vector<std::string> first = Snapshot();
  ASSERT_EQ(first.size(), kDocuments);
  ASSERT_TRUE(Table().findKey({KeyOf(UniversalIdOf(9))}));
  EXPECT_EQ(Table().text("NAME"), "Name9");
  EXPECT_EQ(Table().text("MOBIL"), "0170 9");
  // A dBase destination gets no columns of the document's origin.
  EXPECT_EQ(Table().text("INFO1") + Table().text("INFO3") + Table().text("REFCODE"), "");
  for (Table().first(); !Table().eof(); Table().next()) {
    const pictures::RgbImage picture = pictures::samples::readJpeg(Table().text("IMAGE"));
    ASSERT_EQ(picture.width, 256) << Table().text("ID");
    ASSERT_EQ(picture.height, 256) << Table().text("ID");
  }

  Run();
  EXPECT_TRUE(fixture.Logged("(inf): 250 records processed"));
  EXPECT_TRUE(fixture.Logged("(inf): 0 records added"));
  EXPECT_EQ(Snapshot(), first);

  fixture.store().HideFromView(UniversalIdOf(100));
  Run();
  EXPECT_TRUE(fixture.Logged("(inf): 1 record deleted"));
  EXPECT_EQ(Snapshot().size(), kDocuments - 1);
  EXPECT_FALSE(Table().findKey({KeyOf(UniversalIdOf(100))}));
}

}  // namespace
}  // namespace harvelo::test
