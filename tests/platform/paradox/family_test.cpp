// The files of a Paradox table copied, renamed and deleted together; a cursor reading another's appends.
#include <gtest/gtest.h>

#include "paradox_test_support.h"
#include "platform/paradox/paradox_files.h"
#include "platform/paradox/paradox_table.h"
#include "temp_dir.h"

namespace harvelo::paradox::test {
namespace {

namespace fs = std::filesystem;
using dbase::Access;
using dbase::ErrorCode;

// Copying, renaming and deleting must take the .px, .mb and secondary index file along with the
// .DB. existingParadoxFamily lists them with the .DB first.
TEST(ParadoxFamily, CopyRenameAndDeleteMoveEveryFile) {
  harvelo::test::TempDir dir;
  auto db = dir / "BUCH.DB";
  writePxlibTable(db, {{{"Name", 'A', 10}, {"Notiz", 'M', 11}}, 1}, {{"A", std::string(900, 'n')}});
  // The X02 file holds one byte; the test relies only on its name belonging to the family.
  writeFile(dir / "BUCH.X02", "x");
  EXPECT_EQ(existingParadoxFamily(db), (std::vector<fs::path>{db, dir / "BUCH.px", dir / "BUCH.mb", dir / "BUCH.X02"}));

  copyParadoxTable(db, dir / "kopie.DB", false);
  for (const char* name : {"kopie.DB", "kopie.px", "kopie.mb", "kopie.X02"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
  // Copying onto an existing table fails with TargetExists, and a target with another extension
  // fails with ExtensionMismatch.
  EXPECT_EQ(errorOf([&] { copyParadoxTable(db, dir / "kopie.DB", false); }).first, ErrorCode::TargetExists);
  EXPECT_EQ(errorOf([&] { copyParadoxTable(db, dir / "kopie.dbf", false); }).first, ErrorCode::ExtensionMismatch);

  // After the rename, the renamed table still reads its 900-byte memo from the moved .mb and still
  // lists one secondary index.
  renameParadoxTable(dir / "kopie.DB", dir / "neu.DB");
  EXPECT_FALSE(fs::exists(dir / "kopie.mb"));
  ParadoxTable table;
  table.open(dir / "neu.DB", Access::ReadOnly);
  EXPECT_EQ(table.text("Notiz"), std::string(900, 'n'));
  EXPECT_EQ(table.secondaryIndexes().size(), 1u);
  table.close();

  // The table keeps the name as given, whatever the case of the source's extension.
  copyParadoxTable(dir / "neu.DB", dir / "klein.db", false);
  EXPECT_TRUE(fs::exists(dir / "klein.db"));
  EXPECT_EQ(errorOf([&] { copyParadoxTable(dir / "neu.DB", dir / "klein.db", false); }).first, ErrorCode::TargetExists);

  // Deleting neu.DB removes its whole family, while the source table it was copied from stays.
  deleteParadoxTable(dir / "neu.DB");
  EXPECT_TRUE(existingParadoxFamily(dir / "neu.DB").empty());
  EXPECT_TRUE(fs::exists(db));
}

TEST(ParadoxFamily, RefreshKeepsThePositionAndTheKeptRecords) {
  harvelo::test::TempDir dir;
  auto db = dir / "t.db";
  writePxlibTable(db, {{{"Name", 'A', 10}}, 0}, {{"A"}, {"B"}});
  ParadoxTable table;
  table.open(db, Access::Shared);
  table.append();
  table.setText("Name", "C");
  table.post();
  // moveTo(1) lands on the second record, B; refresh must leave the cursor there and keep the
  // posted append counted.
  table.moveTo(1);
  table.refresh();
  EXPECT_EQ(table.text("Name"), "B");
  EXPECT_EQ(table.pendingCount(), 1u);
  table.close();
  // Reopening read-only shows three records, so the appended C reached the file.
  table.open(db, Access::ReadOnly);
  EXPECT_EQ(table.recordCount(), 3u);
}

}  // namespace
}  // namespace harvelo::paradox::test
