// Opening file tables: a dBase table source whose index setting is a field list, TurboDB and dBase
// destinations, and what the opening reports when a table cannot be opened.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "opening_fixture.h"
#include "platform/dbase/table_operations.h"
#include "sqlite_test_file.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

using engine::Control;

// A TurboDB phone-book table made the way docs/turbodb.md tells an administrator to.
void CreateTurboDbPhoneBook(const std::filesystem::path& folder) {
  std::ifstream in(sourceDir() / "docs" / "turbodb-phonebook.sql");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(script.empty());
  sqliteExec(folder / "phonebook.tdb", script);
}

JobText TableSourceToTurboDb(const std::filesystem::path& folder, const std::string& index) {
  JobText text;
  text.set("Defaults", "DESTINATION_TurboDB", "1")
      .set("Quelle", "DataBaseName", folder.string())
      .set("Quelle", "TableName", "PHONE.DBF")
      .set("Quelle", "IndexName", index)
      .set("Ziel", "DataBaseName", folder.string())
      .set("Ziel", "TableName", "phonebook")
      .set("Ziel", "IndexName", "name");
  return text;
}

class FileTablesOpening : public ::testing::Test {
 protected:
  TempDir tables_;
};

TEST_F(FileTablesOpening, IndexFieldListOpensTheTableSourceWithoutMessage) {
  CreateDbaseSource(tables_.path());
  CreateTurboDbPhoneBook(tables_.path());
  OpeningJob opened(TableSourceToTurboDb(tables_.path(), "NAME;VORNAME"));
  opened.job().Opening();

  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
  ASSERT_TRUE(opened.job().Data.Table1 && opened.job().Data.Table1->isOpen());
  EXPECT_EQ(opened.job().Data.Table1->indexFieldNames(), "NAME;VORNAME");
  opened.job().Data.Table1->first();
  EXPECT_EQ(opened.job().Data.Table1->text("NAME"), "Abel");
  EXPECT_EQ(opened.caption1(), "Source 3 rec --> " + (tables_.path() / "PHONE.DBF").string());
  EXPECT_EQ(opened.caption2(), "Destination 0 rec --> " + (tables_.path() / "phonebook").string());
  EXPECT_TRUE(opened.ui().IsVisible(Control::DBGrid1));
  EXPECT_TRUE(opened.startEnabled());
}

TEST_F(FileTablesOpening, TableSourceThatCannotBeOpenedIsReported) {
  CreateDbaseSource(tables_.path());
  CreateTurboDbPhoneBook(tables_.path());
  OpeningJob opened(TableSourceToTurboDb(tables_.path(), "NOSUCHTAG"));
  opened.job().Opening();

  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  EXPECT_EQ(opened.ui().messages[0].rfind("Could not open source " + (tables_.path() / "PHONE.DBF").string() + "\r", 0), 0u)
      << opened.ui().messages[0];
  // The message says which index file and tag were looked for.
  const std::string lookedFor = "\rLooked for the tag NOSUCHTAG (or a tag on the fields NOSUCHTAG) in the production "
                                "index " + (tables_.path() / "PHONE.MDX").string() + ": it has no such tag";
  EXPECT_NE(opened.ui().messages[0].find(lookedFor), std::string::npos) << opened.ui().messages[0];
  EXPECT_FALSE(opened.startEnabled());
  EXPECT_FALSE(opened.job().Data.Table1->isOpen());
}

TEST_F(FileTablesOpening, TableSourceWithoutProductionIndexSaysSo) {
  dbase::createTable(tables_ / "PHONE.DBF", {{"ID", 'C', 10, 0}, {"NAME", 'C', 20, 0}});
  CreateTurboDbPhoneBook(tables_.path());
  OpeningJob opened(TableSourceToTurboDb(tables_.path(), "ID"));
  opened.job().Opening();

  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  const std::string lookedFor = "\rLooked for the tag ID (or a tag on the fields ID) in the production index " +
                                (tables_.path() / "PHONE.MDX").string() + ": that file does not exist";
  EXPECT_NE(opened.ui().messages[0].find(lookedFor), std::string::npos) << opened.ui().messages[0];
  EXPECT_FALSE(opened.startEnabled());
}

TEST_F(FileTablesOpening, MissingTurboDbTableIsReportedAndStartStaysDisabled) {
  CreateDbaseSource(tables_.path());
  OpeningJob opened(TableSourceToTurboDb(tables_.path(), "NAMEVOR"));
  opened.job().Opening();

  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  const std::string& message = opened.ui().messages[0];
  const std::string tail = "\rCan not open destination " + tables_.path().string() + " phonebook";
  ASSERT_GE(message.size(), tail.size());
  EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
  EXPECT_FALSE(opened.startEnabled());
}

TEST_F(FileTablesOpening, DbaseDestinationFallsBackToItsFieldList) {
  CreateDbaseSource(tables_.path());
  CreateDbaseSource(tables_.path(), "DEST.DBF");
  JobText text = TableSourceToTurboDb(tables_.path(), "NAME");
  text.set("Defaults", "DESTINATION_TurboDB", "0")
      .set("Defaults", "DESTINATION_dbase", "1")
      .set("Ziel", "TableName", "DEST.DBF")
      .set("Ziel", "IndexName", "NAME,VORNAME");
  OpeningJob opened(text);
  opened.job().Opening();

  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
  EXPECT_EQ(opened.caption2(), "Destination 3 rec --> " + (tables_.path() / "DEST.DBF").string());
  EXPECT_TRUE(opened.startEnabled());
}

TEST_F(FileTablesOpening, DoubleClickOnTheDestinationCaptionOpensTheDbaseTable) {
  CreateDbaseSource(tables_.path(), "DEST.DBF");
  JobText text = TableSourceToTurboDb(tables_.path(), "NAME");
  text.set("Defaults", "DESTINATION_TurboDB", "0").set("Defaults", "DESTINATION_dbase", "1").set("Ziel", "TableName", "DEST.DBF");
  OpeningJob opened(text);
  opened.job().Panel5DblClick();
  ASSERT_TRUE(opened.job().Data.Table2 && opened.job().Data.Table2->isOpen());
  EXPECT_EQ(opened.caption2(), "Destination 3 rec --> " + (tables_.path() / "DEST.DBF").string());
  EXPECT_FALSE(opened.startEnabled());  // no source is open
}

TEST_F(FileTablesOpening, DbaseDestinationThatCannotBeOpenedNamesFolderAndTable) {
  CreateDbaseSource(tables_.path());
  JobText text = TableSourceToTurboDb(tables_.path(), "NAME");
  text.set("Defaults", "DESTINATION_TurboDB", "0").set("Defaults", "DESTINATION_dbase", "1").set("Ziel", "TableName", "GONE.DBF");
  OpeningJob opened(text);
  opened.job().Opening();

  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  const std::string tail = "\rCan not open destination " + (tables_.path() / "GONE.DBF").string();
  const std::string& message = opened.ui().messages[0];
  ASSERT_GE(message.size(), tail.size());
  EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
  EXPECT_FALSE(opened.startEnabled());
}

}  // namespace
}  // namespace harvelo::test
