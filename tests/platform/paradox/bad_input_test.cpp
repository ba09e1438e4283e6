// Damaged and unsupported files: clear errors that name the file and the fault, and nothing written.
#include <gtest/gtest.h>

#include "paradox_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "platform/paradox/paradox_table.h"
#include "temp_dir.h"

namespace harvelo::paradox::test {
namespace {

using dbase::Access;
using dbase::DbaseError;
using dbase::ErrorCode;

TableSpec memoTable() { return {{{"Name", 'A', 10}, {"Notiz", 'M', 11}}, 1}; }

TEST(ParadoxBadInput, ACorruptBlobFileStopsTheAppendAndNothingIsWritten) {
  harvelo::test::TempDir dir;
  auto db = dir / "memo.db";
  writePxlibTable(db, memoTable(), {{"A", std::string(500, 'a')}});
  std::string mb = readFile(dir / "memo.mb");
  mb[0] = 7;  // no longer a header block
  writeFile(dir / "memo.mb", mb);
  std::string dbBefore = readFile(db), pxBefore = readFile(dir / "memo.px");
  ParadoxTable table;
  table.open(db, Access::Shared);
  table.append();
  table.setText("Name", "B");
  table.setText("Notiz", std::string(700, 'b'));
  table.post();
  auto [code, message] = errorOf([&] { table.flush(); });
  EXPECT_EQ(code, ErrorCode::MemoCorrupt);
  EXPECT_NE(message.find("memo.mb"), std::string::npos) << message;
  EXPECT_EQ(readFile(db), dbBefore);
  EXPECT_EQ(readFile(dir / "memo.px"), pxBefore);
  EXPECT_EQ(readFile(dir / "memo.mb"), mb);
  EXPECT_EQ(table.recordCount(), 1u);
}

TEST(ParadoxBadInput, ABlobPointerOutsideTheFileIsNamedWhenRead) {
  harvelo::test::TempDir dir;
  auto db = dir / "zeiger.db";
  writePxlibTable(db, memoTable(), {{"A", std::string(500, 'a')}});
  std::string bytes = readFile(db);
  // The record's blob pointer (after the 10-byte name and the 1-byte leader) moved far past the file.
  std::size_t record = bytes.size() - 2048 + 6;
  bytes[record + 11 + 2] = 0x7F;
  writeFile(db, bytes);
  ParadoxTable table;
  table.open(db, Access::ReadOnly);
  auto [code, message] = errorOf([&] { table.value("Notiz"); });
  EXPECT_EQ(code, ErrorCode::MemoCorrupt);
  EXPECT_NE(message.find("zeiger.mb"), std::string::npos) << message;
  EXPECT_EQ(table.text("Name"), "A");
}

TEST(ParadoxBadInput, DamagedTableFilesAreRefusedByName) {
  harvelo::test::TempDir dir;
  auto db = dir / "kaputt.db";
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({"R" + std::to_string(100 + i)});
  writePxlibTable(db, {{{"Name", 'A', 100}}, 0, 1252, 1}, rows);
  std::string good = readFile(db);

  struct Case {
    const char* what;
    std::string bytes;
    ErrorCode code;
  };
  std::string loop = good;
  loop[2048] = 1;  // block 1 points to itself
  loop[2049] = 0;
  std::string cut = good.substr(0, good.size() - 1500);
  std::string garbage(3000, 'x');
  std::string index = good;
  index[4] = 1;  // a primary index file, not a table
  // Encrypted tables: pxlib would decrypt the blocks with the key and follow the chain it decrypts for ever.
  std::string keyOfLevel3 = good;
  keyOfLevel3.replace(0x25, 4, std::string("\x0a\0\0\0", 4));
  std::string keyOfLevel7 = good;  // FF00FF00 at 0x25 (as written), the key at 0x5C
  keyOfLevel7.replace(0x5C, 4, std::string("\x78\x56\x34\x12", 4));
  std::string markOfLevel7InLevel3 = good;  // FF00FF00 is the key itself below level 4
  markOfLevel7InLevel3[0x39] = 3;
  std::string unknownLevel = good;  // version bytes end at 12 (level 7)
  unknownLevel[0x39] = 14;
  std::string tooManyFields = good;  // at most 255
  tooManyFields[0x21] = 2;
  tooManyFields[0x22] = 1;
  for (const auto& c : {Case{"loop", loop, ErrorCode::FileCorrupt}, Case{"cut", cut, ErrorCode::FileCorrupt},
                        Case{"garbage", garbage, ErrorCode::HeaderCorrupt}, Case{"index", index, ErrorCode::HeaderCorrupt},
                        Case{"key at 0x25", keyOfLevel3, ErrorCode::Unsupported},
                        Case{"key at 0x5C", keyOfLevel7, ErrorCode::Unsupported},
                        Case{"level 3 key FF00FF00", markOfLevel7InLevel3, ErrorCode::Unsupported},
                        Case{"unknown level", unknownLevel, ErrorCode::HeaderCorrupt},
                        Case{"too many fields", tooManyFields, ErrorCode::HeaderCorrupt}}) {
    writeFile(db, c.bytes);
    ParadoxTable table;
    auto [code, message] = errorOf([&] { table.open(db, Access::ReadOnly); });
    EXPECT_EQ(code, c.code) << c.what << ": " << message;
    EXPECT_NE(message.find("kaputt.db"), std::string::npos) << c.what << ": " << message;
  }
}

TEST(ParadoxBadInput, TablesWithSecondaryIndexesAreListedAndNeverWritten) {
  harvelo::test::TempDir dir;
  auto db = dir / "index.db";
  writePxlibTable(db, {{{"Name", 'A', 10}, {"Ort", 'A', 10}}, 1}, {{"A", "Bonn"}});
  writeFile(dir / "INDEX.X02", std::string(2048, '\0'));
  writeFile(dir / "INDEX.Y02", std::string(2048, '\0'));
  std::string before = readFile(db);
  ParadoxTable table;
  table.open(db, Access::Shared);
  ASSERT_EQ(table.secondaryIndexes().size(), 1u);
  EXPECT_EQ(table.secondaryIndexes()[0].name, "Ort");
  auto [code, message] = errorOf([&] { table.append(); });
  EXPECT_EQ(code, ErrorCode::Unsupported);
  EXPECT_NE(message.find("Ort"), std::string::npos) << message;
  EXPECT_NE(message.find("secondary"), std::string::npos) << message;
  table.close();
  EXPECT_EQ(readFile(db), before);
}

}  // namespace
}  // namespace harvelo::paradox::test
