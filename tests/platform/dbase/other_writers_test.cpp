// Files other programs left: family members whose names differ in case, and formats or field types the
// engine does not read, refused by name.
#include <gtest/gtest.h>

#include <set>

#include "dbase_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "temp_dir.h"

namespace harvelo::dbase {
namespace {

using harvelo::test::TempDir;
using namespace harvelo::dbase::test;
namespace fs = std::filesystem;

std::set<std::string> folderNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(OtherWriters, MemoAndIndexFilesAreFoundWhateverTheCaseOfTheirNames) {
  TempDir dir;
  createTable(dir / "b_daten.dbf", phoneBookFields(), {{"NAME", "NAME", "", false, false}});
  {
    DbaseTable t;
    t.open(dir / "b_daten.dbf", Access::Exclusive);
    t.append();
    t.setText("NAME", "Abt");
    t.setText("INFO", "erste Notiz");
    t.post();
  }
  // As a Windows program may leave them: the extensions and base names in any case.
  fs::rename(dir / "b_daten.dbf", dir / "b_daten.DBF");
  fs::rename(dir / "b_daten.dbt", dir / "b_daten.DBt");
  fs::rename(dir / "b_daten.mdx", dir / "B_Daten.mDX");
  const auto names = folderNames(dir.path());
  {
    DbaseTable t;
    t.open(dir / "b_daten.DBF", Access::Shared);
    t.setIndexName("NAME");
    EXPECT_EQ(t.text("INFO"), "erste Notiz");
    t.append();
    t.setText("NAME", "Zander");
    t.setText("INFO", "zweite Notiz");
    t.post();
    t.first();
    EXPECT_EQ(t.text("NAME"), "Abt");
    t.last();
    EXPECT_EQ(t.text("INFO"), "zweite Notiz");
  }
  EXPECT_EQ(folderNames(dir.path()), names) << "no family member was made anew beside the existing ones";
  EXPECT_EQ(perlTagEntries(dir / "B_Daten.mDX", "NAME").size(), 2u);
  copyTable(dir / "b_daten.DBF", dir / "kopie.dbf");
  DbaseTable copy;
  copy.open(dir / "kopie.dbf", Access::ReadOnly);
  copy.setIndexName("NAME");
  copy.last();
  EXPECT_EQ(copy.text("INFO"), "zweite Notiz");
}

TEST(OtherWriters, OtherFormatsAndUnknownFieldTypesAreRefusedByName) {
  TempDir dir;
  const fs::path path = dir / "fremd.dbf";
  createTable(path, {{"NAME", 'C', 10, 0}, {"PREIS", 'N', 8, 0}});
  const std::string original = readFile(path);
  const std::size_t preisType = 32 + 32 + 11;
  struct Case {
    std::size_t offset;
    char value;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0, '\x30', "Visual FoxPro tables are not supported"},
      {0, '\x31', "Visual FoxPro tables are not supported"},
      {0, '\x32', "Visual FoxPro tables are not supported"},
      {0, '\xF5', "FoxPro tables with .fpt memo files are not supported"},
      {0, '\x02', "dBase II tables are not supported"},
      {preisType, 'Y', "field PREIS has type 'Y' (FoxPro currency)"},
      {preisType, 'T', "field PREIS has type 'T' (FoxPro date and time)"},
      {preisType, 'I', "field PREIS has type 'I' (FoxPro integer)"},
  };
  for (const auto& c : cases) {
    std::string bytes = original;
    bytes[c.offset] = c.value;
    writeFile(path, bytes);
    for (Access access : {Access::ReadOnly, Access::Shared, Access::Exclusive}) {
      try {
        DbaseTable t;
        t.open(path, access);
        ADD_FAILURE() << "opened: " << c.message;
      } catch (const DbaseError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Unsupported) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("fremd.dbf"), std::string::npos) << e.what();
      }
      EXPECT_EQ(readFile(path), bytes);
    }
  }
}

}  // namespace
}  // namespace harvelo::dbase
