// Memo, blob and graphic fields: data in the leader, in sub-allocated blocks and in blocks of their own,
// read by the engine and by the tests' own .mb reader, before and after appending.
#include <gtest/gtest.h>

#include "paradox_test_support.h"
#include "platform/paradox/paradox_table.h"
#include "temp_dir.h"

namespace harvelo::paradox::test {
namespace {

using dbase::Access;

std::string bytesOf(std::size_t size, int seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) % 256);
  return s;
}

// Name A10 (key), Notiz M15 (5-byte leader), Bild G10 (no leader), Daten B20 (10-byte leader).
TableSpec blobTable() { return {{{"Name", 'A', 10}, {"Notiz", 'M', 15}, {"Bild", 'G', 10}, {"Daten", 'B', 20}}, 1}; }

struct Expected {
  std::string name, memo, picture, data;
};

// Checks every record through the engine and, for the blob fields, through the tests' own reader.
void expectRecords(const std::filesystem::path& db, const std::vector<Expected>& expected) {
  ParadoxTable table;
  table.open(db, Access::ReadOnly);
  ASSERT_EQ(table.recordCount(), expected.size());
  std::string mb = readFile(std::filesystem::path(db).replace_extension(".mb"));
  std::size_t i = 0;
  for (table.first(); !table.eof(); table.next(), ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(table.text("Name"), e.name);
    EXPECT_EQ(table.value("Notiz").value_or("<null>"), e.memo.empty() ? "<null>" : e.memo) << e.name;
    EXPECT_EQ(table.text("Bild"), e.picture) << e.name;
    EXPECT_EQ(table.text("Daten"), e.data) << e.name;
    std::string record(table.recordBytes());
    std::string memoCp1252 = e.memo == "Grüße" ? "Gr\xFC\xDF" "e" : e.memo;
    EXPECT_EQ(readBlobIndependently(mb, record.substr(10, 15)), memoCp1252) << e.name;
    std::string picture = readBlobIndependently(mb, record.substr(25, 10));
    EXPECT_EQ(picture.empty() ? picture : picture.substr(8), e.picture) << e.name;
    EXPECT_EQ(readBlobIndependently(mb, record.substr(35, 20)), e.data) << e.name;
  }
}

TEST(ParadoxBlobs, PxlibTablesWithBlobsFromOurMbCodeReadBackByBothReaders) {
  harvelo::test::TempDir dir;
  auto db = dir / "bilder.db";
  std::vector<Expected> rows{
      {"A", "kurz", "", ""},                                                   // memo in the leader
      {"B", std::string(300, 'm'), bytesOf(100, 1), bytesOf(8, 2)},            // sub-allocated blocks
      {"C", std::string(5000, 'x'), bytesOf(30000, 3), bytesOf(2100, 4)},      // blocks of their own
      {"D", "Grüße", "", std::string("\0\1\0", 3)},                            // code page; zero bytes
  };
  std::vector<Row> pxRows;
  for (const auto& r : rows)
    pxRows.push_back({r.name, r.memo == "Grüße" ? "Gr\xFC\xDF" "e" : r.memo, r.picture, r.data});
  writePxlibTable(db, blobTable(), pxRows);
  expectRecords(db, rows);
  EXPECT_EQ(pxlibRows(db).size(), 4u);
}

TEST(ParadoxBlobs, AppendedBlobsLandBesideTheExistingOnes) {
  harvelo::test::TempDir dir;
  auto db = dir / "mehr.db";
  std::vector<Expected> rows{{"B", std::string(300, 'm'), bytesOf(100, 1), bytesOf(5000, 2)}};
  writePxlibTable(db, blobTable(), {{"B", rows[0].memo, rows[0].picture, rows[0].data}});
  {
    ParadoxTable table;
    table.open(db, Access::Shared);
    // Enough small blobs to fill more than one sub-allocated block (64 pointers each).
    for (int i = 0; i < 150; ++i) {
      table.append();
      table.setText("Name", "N" + std::to_string(1000 + i));
      table.setText("Notiz", std::string(static_cast<std::size_t>(20 + i), static_cast<char>('a' + i % 26)));
      table.setValue("Bild", bytesOf(static_cast<std::size_t>(i % 3 == 0 ? 3000 : 40), i));
      table.post();
      rows.push_back({"N" + std::to_string(1000 + i), std::string(static_cast<std::size_t>(20 + i), static_cast<char>('a' + i % 26)),
                      bytesOf(static_cast<std::size_t>(i % 3 == 0 ? 3000 : 40), i), ""});
    }
    table.append();
    table.setText("Name", "A");
    table.setText("Notiz", "kurz");
    table.post();
    rows.insert(rows.begin(), {"A", "kurz", "", ""});
  }
  expectRecords(db, rows);
  EXPECT_EQ(checkPrimaryIndex(db, dir / "mehr.px"), "");
}

TEST(ParadoxBlobs, TheBlobFileIsCreatedWhenTheFirstBlobNeedsIt) {
  harvelo::test::TempDir dir;
  auto db = dir / "leer.db";
  writePxlibTable(db, blobTable(), {{"A", "kurz"}});
  ASSERT_FALSE(std::filesystem::exists(dir / "leer.mb"));
  ParadoxTable table;
  table.open(db, Access::Shared);
  table.append();
  table.setText("Name", "B");
  table.setText("Notiz", std::string(4000, 'q'));
  table.post();
  table.close();
  expectRecords(db, {{"A", "kurz", "", ""}, {"B", std::string(4000, 'q'), "", ""}});
}

}  // namespace
}  // namespace harvelo::paradox::test
