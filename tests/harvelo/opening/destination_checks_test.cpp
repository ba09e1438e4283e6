// A destination that breaks what the run takes for granted is refused at the opening, with a message naming
// the job-file keys, and Start stays disabled: a dBase marker or source-name field too narrow for its value,
// a TurboDB or dBase index that does not begin with the key field, a PostgreSQL row identifier that is not
// unique. A run started anyway (the delete option ticked after the opening) ends before it writes.
#include <gtest/gtest.h>

#include <fstream>

#include "common/ini/ini_file.h"
#include "harvelo/run/job_run.h"
#include "opening_fixture.h"
#include "platform/dbase/table_operations.h"
#include "sqlite_test_file.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

using engine::Control;

// A job reading PHONE.DBF (created in `folder`) by its NAME index.
JobText DbaseSourceJob(const std::filesystem::path& folder) {
  CreateDbaseSource(folder);
  JobText text;
  text.set("Quelle", "DataBaseName", folder.string())
      .set("Quelle", "TableName", "PHONE.DBF")
      .set("Quelle", "IndexName", "NAME")
      .set("Quelle", "Schluessel", "NAME");
  return text;
}

// A table source and a dBase destination PHONE2.DBF (ID, NAME, MERKER, QUELLE of the given widths, tags ID and
// NAME) in `folder`, the delete option on.
JobText DbaseJob(const std::filesystem::path& folder, int markerWidth, int sourceNameWidth, const char* index) {
  dbase::createTable(folder / "PHONE2.DBF",
                     {{"ID", 'C', 10, 0}, {"NAME", 'C', 20, 0}, {"MERKER", 'C', markerWidth, 0},
                      {"QUELLE", 'C', sourceNameWidth, 0}},
                     {{"ID", "ID", "", false, false}, {"NAME", "NAME", "", false, false}});
  JobText text = DbaseSourceJob(folder);
  text.set("Defaults", "DESTINATION_dbase", "1")
      .set("Defaults", "Loesche_nicht_vorhandene", "1")
      .set("Ziel", "DataBaseName", folder.string())
      .set("Ziel", "TableName", "PHONE2.DBF")
      .set("Ziel", "IndexName", index)
      .set("Ziel", "Schluessel", "ID")
      .set("Ziel", "Merkerfeld", "MERKER")
      .set("Ziel", "Quellenfeld", "QUELLE");
  return text;
}

struct FileCase {
  const char* name;
  int markerWidth, sourceNameWidth;
  const char* index;
  const char* message;  // empty: the destination opens
};

class FileDestinationChecks : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileDestinationChecks, RefuseWhatWouldLoseRecords) {
  const FileCase& c = GetParam();
  TempDir tables;
  OpeningJob opened(DbaseJob(tables.path(), c.markerWidth, c.sourceNameWidth, c.index));
  opened.job().Opening();

  if (std::string(c.message).empty()) {
    EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
    EXPECT_TRUE(opened.startEnabled());
    return;
  }
  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  EXPECT_EQ(opened.ui().messages[0].rfind(c.message, 0), 0u) << opened.ui().messages[0];
  EXPECT_FALSE(opened.startEnabled());
  EXPECT_EQ(opened.caption2(), "Destination");
  EXPECT_FALSE(opened.job().Data.Table2->isOpen());
}

// The source name is "harveloJOB" (10 characters).
INSTANTIATE_TEST_SUITE_P(
    Dbase, FileDestinationChecks,
    ::testing::Values(FileCase{"fits", 7, 10, "ID", ""},
                      FileCase{"narrow_marker", 5, 10, "ID",
                               "[Ziel] Merkerfeld \"MERKER\" holds 5 characters, but the marker \"nicht_l\" needs 7"},
                      FileCase{"narrow_source_name", 7, 8, "ID",
                               "[Ziel] Quellenfeld \"QUELLE\" holds 8 characters, but the source name \"harveloJOB\" "
                               "needs 10"},
                      FileCase{"index_without_key", 7, 10, "NAME",
                               "[Ziel] IndexName \"NAME\" does not begin with the key field [Ziel] Schluessel \"ID\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DestinationChecks, TurboDbIndexThatDoesNotBeginWithTheKeyIsRefused) {
  TempDir tables;
  std::ifstream in(sourceDir() / "docs" / "turbodb-phonebook.sql");
  sqliteExec(tables.path() / "phonebook.tdb",
             std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  JobText text = DbaseSourceJob(tables.path());
  text.set("Defaults", "DESTINATION_TurboDB", "1")
      .set("Ziel", "DataBaseName", tables.path().string())
      .set("Ziel", "TableName", "phonebook")
      .set("Ziel", "IndexName", "name")
      .set("Ziel", "Schluessel", "id");
  OpeningJob opened(text);
  opened.job().Opening();
  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  EXPECT_EQ(opened.ui().messages[0].rfind("[Ziel] IndexName \"name\" does not begin with the key field [Ziel] "
                                          "Schluessel \"id\"",
                                          0),
            0u)
      << opened.ui().messages[0];
  EXPECT_FALSE(opened.startEnabled());
  EXPECT_FALSE(opened.job().Data.Table4->isOpen());

  // An index that begins with the key opens.
  opened.job().FJobIni->writeString("Ziel", "IndexName", "id");
  opened.ui().messages.clear();
  opened.job().BitBtn3Click();
  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
  EXPECT_TRUE(opened.startEnabled());
}

TEST(DestinationChecks, PostgresRowIdentifierMustBeUniqueWhenTheRunDeletes) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  PgTestDatabase database;
  database.exec("create table phone (pk serial primary key, uid int, id varchar(20), name varchar(50), "
                "merker varchar(20))");
  TempDir tables;
  JobText text = DbaseSourceJob(tables.path());
  text.set("Defaults", "Loesche_nicht_vorhandene", "1")
      .set("Ziel", "Schluessel", "id")
      .set("Ziel", "Merkerfeld", "merker");
  PostgresDestination(text, database, "phone", "name");
  OpeningJob opened(text);
  opened.job().Opening();
  ASSERT_EQ(opened.ui().messages.size(), 1u) << opened.everything();
  EXPECT_EQ(opened.ui().messages[0].rfind("[Ziel] ID \"uid\" is neither the primary key of \"phone\" nor unique", 0),
            0u)
      << opened.ui().messages[0];
  EXPECT_FALSE(opened.startEnabled());

  // Without the delete option the identifier is not used: the job opens. Ticking the option afterwards
  // does not get a run past the check.
  opened.ui().SetChecked(Control::CheckBox1, false);
  opened.ui().messages.clear();
  opened.job().BitBtn3Click();
  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
  ASSERT_TRUE(opened.startEnabled());
  opened.ui().SetChecked(Control::CheckBox1, true);
  opened.ui().yesNoAnswers = {true};
  run::BitBtn2Click(opened.job(), run::DefaultRunHooks());
  EXPECT_EQ(database.scalar("select count(*) from phone"), "0");
  EXPECT_NE(opened.everything().find("\n[Ziel] ID \"uid\" is neither the primary key"), std::string::npos)
      << opened.everything();

  database.exec("alter table phone alter uid set not null; create unique index phone_uid on phone (uid)");
  opened.ui().messages.clear();
  opened.job().BitBtn3Click();
  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
  EXPECT_TRUE(opened.startEnabled());
}

}  // namespace
}  // namespace harvelo::test
