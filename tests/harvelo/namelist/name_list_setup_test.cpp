#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "../../db/postgres/pg_test_connection.h"
#include "common/ini/ini_file.h"
#include "harvelo/namelist/name_list_state.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "name_list_test_support.h"
#include "temp_dir.h"
#include "test_env.h"

using harvelo::IniFile;
using harvelo::namelist::NameListState;
using harvelo::namelist::PrepareNameList;
using namelist_test::CapturedLog;
using namelist_test::Line;

namespace {

class PrepareNameListTest : public ::testing::Test {
 protected:
  IniFile& jobFile(const std::string& wendrixNames) {
    {
      std::ofstream out(dir_ / "job.ini", std::ios::binary);
      out << "[WendrixNames]\r\n" << wendrixNames;
    }
    ini_ = std::make_unique<IniFile>(dir_ / "job.ini");
    return *ini_;
  }
  harvelo::namelist::EnsurePictureTableFn recordingEnsure(bool result) {
    return [this, result](const std::string& name) {
      ensured_.push_back(name);
      return result;
    };
  }

  harvelo::test::TempDir dir_;
  std::unique_ptr<IniFile> ini_;
  CapturedLog log_;
  std::vector<std::string> ensured_;
};

constexpr const char* kComplete =
    "aktiv=1\r\nininame=Sales Team 2\r\nwxnames_name1=sn\r\nwxnames_name2=givenName\r\nwxnames_line=tel\r\n"
    "wxnames_line_prefix=  ip office phone:  \r\nwxnames_line_size=4\r\nwxnames_line_onlynumbers=0\r\n";

TEST_F(PrepareNameListTest, ReadsTheKeysAndMakesThePictureTableReady) {
  NameListState state;
  PrepareNameList(state, jobFile(kComplete), true, log_.sink(), recordingEnsure(true));
  EXPECT_TRUE(state.FNamesMode);
  EXPECT_EQ(state.FNamesName1Field, "sn");
  EXPECT_EQ(state.FNamesName2Field, "givenName");
  EXPECT_EQ(state.FNamesLineField, "tel");
  EXPECT_EQ(state.FNamesIniName, "Sales Team 2");
  EXPECT_EQ(state.FNamesLinePrefix, "ip office phone: ");
  EXPECT_EQ(state.FNamesLineSize, 4);
  EXPECT_FALSE(state.FNamesLineDigitsOnly);
  EXPECT_TRUE(state.FNamesPictures);
  EXPECT_EQ(state.FPictureTable, "wxpictures_salesteam2");
  EXPECT_TRUE(state.FPictureTableOk);
  EXPECT_EQ(ensured_, std::vector<std::string>{"wxpictures_salesteam2"});
  EXPECT_EQ(log_.lines, (std::vector<Line>{{"wxpictures_salesteam2 OK", "inf"}}));
}

TEST_F(PrepareNameListTest, OtherDestinationsNeverCollectNames) {
  NameListState state;
  state.FNamesMode = true;  // left over from an earlier run
  state.FPictureTableOk = true;
  PrepareNameList(state, jobFile(kComplete), false, log_.sink(), recordingEnsure(true));
  EXPECT_FALSE(state.FNamesMode);
  EXPECT_FALSE(state.FPictureTableOk);
  EXPECT_TRUE(ensured_.empty());
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(PrepareNameListTest, IncompleteConfigurationSwitchesTheListOff) {
  for (const char* missing : {"ininame", "wxnames_name1", "wxnames_line"}) {
    SCOPED_TRACE(missing);
    log_.lines.clear();
    std::string keys = "aktiv=1\r\nininame=team\r\nwxnames_name1=sn\r\nwxnames_line=tel\r\n";
    keys.replace(keys.find(std::string(missing) + "="), std::string(missing).size() + 1, std::string("x") + missing + "=");
    NameListState state;
    PrepareNameList(state, jobFile(keys), true, log_.sink(), recordingEnsure(true));
    EXPECT_FALSE(state.FNamesMode);
    EXPECT_EQ(log_.lines, (std::vector<Line>{{"wxnames_mode switched off", "inf"}, {"wxnames_mode not configured", "inf"}}));
  }
  EXPECT_TRUE(ensured_.empty());
}

TEST_F(PrepareNameListTest, PicturesOffOrTableNotReady) {
  NameListState state;
  PrepareNameList(state, jobFile(std::string(kComplete) + "wxnames_wxpicture=0\r\n"), true, log_.sink(),
                  recordingEnsure(true));
  EXPECT_TRUE(state.FNamesMode);
  EXPECT_FALSE(state.FPictureTableOk);
  EXPECT_TRUE(ensured_.empty());
  EXPECT_TRUE(log_.lines.empty());

  PrepareNameList(state, jobFile("aktiv=1\r\nininame=%%\r\nwxnames_name1=sn\r\nwxnames_line=tel\r\n"), true,
                  log_.sink(), [](const std::string&) -> bool { throw std::runtime_error("lost connection"); });
  EXPECT_TRUE(state.FNamesMode);  // the run goes on with the list
  EXPECT_FALSE(state.FPictureTableOk);
  EXPECT_EQ(log_.lines, (std::vector<Line>{{"wxpictures_ error", "err"}}));
}

TEST_F(PrepareNameListTest, CreatesThePictureTableOnTheServer) {
  HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  harvelo::test::PgTestDatabase database;
  harvelo::db::PgConnection connection(harvelo::test::pgSettingsOf(database));
  harvelo::phonebook::PhoneBookTables tables(connection, log_.sink());
  auto ensure = [&tables](const std::string& name) { return tables.EnsurePictureTable(name); };

  NameListState state;
  PrepareNameList(state, jobFile(kComplete), true, log_.sink(), ensure);
  EXPECT_TRUE(state.FPictureTableOk);
  EXPECT_EQ(database.scalar("select count(*) from information_schema.columns where table_name = "
                            "'wxpictures_salesteam2'"),
            "7");
  PrepareNameList(state, jobFile(kComplete), true, log_.sink(), ensure);  // exists now: made ready again
  EXPECT_TRUE(state.FPictureTableOk);
  EXPECT_EQ(log_.lines, (std::vector<Line>{{"wxpictures_salesteam2 OK", "inf"}, {"wxpictures_salesteam2 OK", "inf"}}));

  harvelo::db::PgConnectionSettings unreachable = harvelo::test::pgSettingsOf(database);
  unreachable.port = "1";
  harvelo::db::PgConnection lost(unreachable);
  harvelo::phonebook::PhoneBookTables lostTables(lost, log_.sink());
  log_.lines.clear();
  PrepareNameList(state, jobFile(kComplete), true, log_.sink(),
                  [&lostTables](const std::string& name) { return lostTables.EnsurePictureTable(name); });
  EXPECT_FALSE(state.FPictureTableOk);
  ASSERT_FALSE(log_.lines.empty());
  EXPECT_EQ(log_.lines.back(), (Line{"wxpictures_salesteam2 error", "err"}));
}

}  // namespace
