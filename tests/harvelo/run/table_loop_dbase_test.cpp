// The record loop into a dBase phone book (our own DBF/MDX engine): key ranges on the ID index, appends,
// edits, duplicates marked and reviewed, column names matched without regard to case.
#include <gtest/gtest.h>

#include "db/dbase/dbase_dataset.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "run_fixture.h"

namespace harvelo::test {
namespace {

// A dBase phone book phone.dbf (ID of `idWidth` characters, tag ID) in <folder>/destination holding `records`
// (ID, NAME), open in the ID index.
std::unique_ptr<db::DbaseDataSet> DbasePhoneBook(const std::filesystem::path& folder, int idWidth,
                                                 const std::vector<std::pair<std::string, std::string>>& records) {
  const std::filesystem::path destination = folder / "destination";
  std::filesystem::create_directories(destination);
  dbase::createTable(destination / "phone.dbf",
                     {{"ID", 'C', idWidth, 0}, {"NAME", 'C', 40, 0}, {"VORNAME", 'C', 40, 0}, {"BUERO", 'C', 30, 0},
                      {"MOBIL", 'C', 30, 0}, {"MERKER", 'C', 20, 0}, {"SICHTBAR", 'C', 20, 0},
                      {"QUELLE", 'C', 40, 0}},
                     {{"ID", "ID", "", false, false}});
  auto table = std::make_unique<db::DbaseDataSet>();
  table->setDatabaseName(destination.string());
  table->setTableName("phone.dbf");
  table->setIndexName("ID");
  table->open();
  for (const auto& [id, name] : records) {
    table->append();
    table->setText("ID", id);
    table->setText("NAME", name);
    table->post();
  }
  return table;
}

// A job into phone.dbf (tag ID) with the delete phase on.
std::string DbaseJobWithDeletePhase() {
  return JobText({{"Defaults.DESTINATION_TurboDB", "<none>"},
                  {"Defaults.DESTINATION_dbase", "1"},
                  {"Defaults.Loesche_nicht_vorhandene", "1"},
                  {"Ziel.TableName", "phone.dbf"},
                  {"Ziel.indexName", "ID"}});
}

TEST(TableLoopDbase, AppendsEditsAndReviewsDuplicatesOnKeyRanges) {
  RunFixture fixture(JobText({{"Defaults.DESTINATION_TurboDB", "<none>"},
                              {"Defaults.DESTINATION_dbase", "1"},
                              {"Defaults.Loesche_nicht_vorhandene", "1"},
                              {"Defaults.Frage_bei_Mehreren", "1"},
                              {"Ziel.TableName", "phone.dbf"},
                              {"Ziel.indexName", "ID"}}));
  WriteDbaseSource(fixture.folder(), {{"1", "New"}, {"K", "Fresh", "", "040"}, {"2", "Two", "Vo"}, {"3", "Three"}});
  auto table = DbasePhoneBook(fixture.folder(), 20, {{"K", "One"}, {"2", "Old"}, {"K", "Dup"}});
  auto& job = fixture.job();
  job.Data.Table1 = OpenDbaseSource(fixture.folder());
  job.Data.Table2 = std::move(table);
  std::vector<std::string> reviewed;
  fixture.ui().onReview = [&reviewed](engine::DuplicateReview& review) {
    for (int i = 0; i < review.MatchCount(); ++i) reviewed.push_back(review.Row(i).at(1));
    review.Delete(1);  // "Dup"
    review.Synch(0);   // "One"
  };
  int deletes = 0;
  run::RunHooks hooks;
  hooks.deletePhase = [&deletes](engine::Job&) { ++deletes; };
  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run(hooks);

  EXPECT_EQ(reviewed, (std::vector<std::string>{"One", "Dup"}));
  db::TableDataSet& destination = *job.Data.Table2;
  destination.setIndexName("ID");
  std::vector<std::string> records;
  for (destination.first(); !destination.eof(); destination.next()) {
    records.push_back(destination.text("ID") + "=" + destination.text("NAME") + "=" + destination.text("VORNAME") +
                      "=" + destination.text("BUERO") + "=" + destination.text("MERKER") + "=" +
                      destination.text("SICHTBAR") + "=" + destination.text("QUELLE"));
  }
  const std::string source = job.FSourceName;
  EXPECT_EQ(records, (std::vector<std::string>{"1=New===nicht_l=1=" + source, "2=Two=Vo==nicht_l=2=" + source,
                                               "3=Three===nicht_l=3=" + source, "K=Fresh==040=nicht_lnicht_l=K="}));
  EXPECT_EQ(fixture.Lines("inf"),
            (std::vector<std::string>{"Start", "1 duplicate found", "2 records processed", "2 records added",
                                      "1 record deleted", "Process finished without errors"}));
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(fixture.ui().Text(engine::Control::Label2).rfind("Destination 4 rec --> ", 0), 0u);
}

// A key longer than the dBase key field would be cut and merge two contacts into one: the record is an
// error, the others are written, and the delete phase does not run.
TEST(TableLoopDbase, KeyLongerThanTheKeyFieldIsARecordErrorAndBlocksTheDeletePhase) {
  RunFixture fixture(DbaseJobWithDeletePhase());
  WriteDbaseSource(fixture.folder(), {{"1234", "Cut"}, {"1235", "Cut too"}, {"12", "Fits"}});
  fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
  fixture.job().Data.Table2 = DbasePhoneBook(fixture.folder(), 3, {{"9", "Kept"}});
  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();

  db::TableDataSet& destination = *fixture.job().Data.Table2;
  std::vector<std::string> records;
  for (destination.first(); !destination.eof(); destination.next()) {
    records.push_back(destination.text("ID") + "=" + destination.text("NAME"));
  }
  EXPECT_EQ(records, (std::vector<std::string>{"12=Fits", "9=Kept"}));
  EXPECT_EQ(fixture.job().FErrorCount, 2);
  EXPECT_EQ(fixture.CountLines("(err): Key 1234 is longer than the destination's key field id; the record was not "
                               "processed"),
            1);
  EXPECT_EQ(fixture.CountLines("(err): The delete phase was skipped because a key of the source is longer than "
                               "the destination's key field"),
            1);
}

// A source cut short after it was opened, before Start (an export rewriting it in place): the run's err line
// says that the source could not be read, and nothing is deleted.
TEST(TableLoopDbase, SourceCutBetweenItsOpeningAndStartIsNamedAsTheSource) {
  RunFixture fixture(DbaseJobWithDeletePhase());
  WriteDbaseSource(fixture.folder(), {{"1", "One"}, {"2", "Two"}, {"3", "Three"}});
  fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
  fixture.job().Data.Table2 = DbasePhoneBook(fixture.folder(), 20, {{"1", "One"}, {"2", "Two"}, {"3", "Three"}});
  const std::filesystem::path source = fixture.folder() / "people.dbf";
  std::filesystem::resize_file(source, std::filesystem::file_size(source) - 100);
  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();

  const std::vector<std::string> errors = fixture.Lines("err");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().rfind("The source could not be read", 0), 0u) << errors.front();
  EXPECT_NE(errors.front().find(source.string()), std::string::npos) << errors.front();
  EXPECT_EQ(fixture.job().Data.Table2->recordCount(), 3);
}

// A run started by hand, after its window opened the source: another program rewrote a record meanwhile
// (deleted it and appended it anew, past the count the source's header had at the opening) and appended one.
// The run reads the count anew before its loop: it meets both, and deletes nothing that the source holds.
TEST(TableLoopDbase, RecordsRewrittenOrAppendedBetweenTheOpeningAndStartAreMet) {
  RunFixture fixture(DbaseJobWithDeletePhase());
  WriteDbaseSource(fixture.folder(), {{"1", "One"}, {"2", "Two"}, {"3", "Three"}});
  fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
  fixture.job().Data.Table2 = DbasePhoneBook(fixture.folder(), 20, {{"1", "One"}, {"2", "Two"}, {"3", "Three"}});
  {
    dbase::DbaseTable other;
    other.open(fixture.folder() / "people.dbf", dbase::Access::Shared);
    ASSERT_TRUE(other.gotoRecord(2));
    other.deleteRecord();
    for (const auto& [id, name] : {std::pair{"2", "Two again"}, std::pair{"4", "Four"}}) {
      other.append();
      other.setText("ID", id);
      other.setText("NAME", name);
      other.post();
    }
  }
  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();

  db::TableDataSet& destination = *fixture.job().Data.Table2;
  destination.setIndexName("ID");
  std::vector<std::string> records;
  for (destination.first(); !destination.eof(); destination.next()) {
    records.push_back(destination.text("ID") + "=" + destination.text("NAME"));
  }
  EXPECT_EQ(records, (std::vector<std::string>{"1=One", "2=Two again", "3=Three", "4=Four"}));
  EXPECT_EQ(fixture.CountLines("(inf): 3 records processed"), 1);
  EXPECT_EQ(fixture.CountLines("(inf): 1 record added"), 1);
  EXPECT_EQ(fixture.CountLines("(inf): 0 records  deleted"), 1);
}

// The same run, the source emptied record by record since its window opened it: the run sees an empty source
// and refuses it, as it refuses every empty source, and deletes nothing.
TEST(TableLoopDbase, ASourceEmptiedBetweenTheOpeningAndStartIsRefusedAsEmpty) {
  RunFixture fixture(DbaseJobWithDeletePhase());
  WriteDbaseSource(fixture.folder(), {{"1", "One"}, {"2", "Two"}});
  fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
  EXPECT_EQ(fixture.job().Data.Table1->recordCount(), 2);
  fixture.job().Data.Table2 = DbasePhoneBook(fixture.folder(), 20, {{"1", "One"}, {"2", "Two"}});
  {
    dbase::DbaseTable other;
    other.open(fixture.folder() / "people.dbf", dbase::Access::Shared);
    for (other.first(); !other.eof();) other.deleteRecord();
  }
  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();

  EXPECT_EQ(fixture.CountLines("No data in source, operation canceled"), 1);
  EXPECT_EQ(fixture.job().Data.Table2->recordCount(), 2);
}

// Without the delete option, records another program appends while the loop reads the source in a tag's order,
// ahead of its cursor and behind it, are written in this run, each once.
TEST(TableLoopDbase, RecordsAppendedDuringTheLoopAreEachWrittenOnceWithoutTheDeleteOption) {
  RunFixture fixture(JobText({{"Defaults.DESTINATION_TurboDB", "<none>"},
                              {"Defaults.DESTINATION_dbase", "1"},
                              {"Ziel.TableName", "phone.dbf"},
                              {"Ziel.indexName", "ID"}}));
  dbase::createTable(fixture.folder() / "people.dbf",
                     {{"ID", 'C', 20, 0}, {"NAME", 'C', 40, 0}, {"VORNAME", 'C', 40, 0}, {"BUERO", 'C', 30, 0},
                      {"MOBIL", 'C', 30, 0}},
                     {{"NAME", "NAME", "", false, false}});
  constexpr int kRecords = 300;  // the tag's keys fill many pages
  dbase::DbaseTable other;
  other.open(fixture.folder() / "people.dbf", dbase::Access::Shared);
  const auto append = [&other](const std::string& id, const std::string& name) {
    other.append();
    other.setText("ID", id);
    other.setText("NAME", name);
    other.post();
  };
  for (int n = 1; n <= kRecords; ++n) append(std::to_string(n), "Name " + std::to_string(1000 + n));
  fixture.job().Data.Table1 = OpenDbaseSource(fixture.folder());
  fixture.job().Data.Table1->setIndexName("NAME");
  fixture.job().Data.Table2 = DbasePhoneBook(fixture.folder(), 20, {});
  bool appended = false;
  fixture.ui().onPendingMessages = [&] {
    // As the loop's second record begins: "Zora" lies ahead of the cursor, "Anna" behind it.
    if (appended || fixture.ui().statusPanels[0] != "2") return;
    appended = true;
    append("zora", "Zora");
    append("anna", "Anna");
  };
  fixture.ui().yesNoAnswers.push_back(true);
  fixture.Run();

  ASSERT_TRUE(appended);
  EXPECT_EQ(fixture.job().Data.Table2->recordCount(), kRecords + 2);
  EXPECT_EQ(fixture.Lines("inf"),
            (std::vector<std::string>{"Start", "0 duplicates found", "0 records processed", "302 records added",
                                      "0 records  deleted", "Process finished without errors"}));
}

}  // namespace
}  // namespace harvelo::test
