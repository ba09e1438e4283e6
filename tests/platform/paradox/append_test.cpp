// Appending to tables that pxlib wrote: the key check, the order of a keyed table and its primary index as
// pxlib and an index walk of the tests' own see them, auto-increment numbers, code pages and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "paradox_test_support.h"
#include "platform/dbase/dbase_error.h"
#include "platform/paradox/paradox_table.h"
#include "temp_dir.h"

namespace harvelo::paradox::test {
namespace {

using dbase::Access;
using dbase::DbaseError;
using dbase::ErrorCode;

std::vector<std::string> column(ParadoxTable& table, const std::string& field) {
  std::vector<std::string> values;
  for (table.first(); !table.eof(); table.next()) values.push_back(table.value(field).value_or("<null>"));
  return values;
}

// Appends a record; false when post() refused its key.
bool appendRow(ParadoxTable& table, const std::vector<std::pair<std::string, std::string>>& values) {
  table.append();
  for (const auto& [field, value] : values) table.setText(field, value);
  try {
    table.post();
  } catch (const DbaseError& e) {
    EXPECT_EQ(e.code(), ErrorCode::KeyViolation) << e.what();
    EXPECT_EQ(table.state(), dbase::CursorState::Browse);
    return false;
  }
  return true;
}

TEST(ParadoxAppend, DuplicateKeysAreSkippedAndCountedAndTheTableStaysInKeyOrder) {
  harvelo::test::TempDir dir;
  auto db = dir / "buch.db";
  writePxlibTable(db, {{{"Name", 'A', 20}, {"Ort", 'A', 20}}, 1},
                  {{"Adler", "Bonn"}, {"Meier", "Ulm"}, {"Zander", "Kiel"}});
  {
    ParadoxTable table;
    table.open(db, Access::Shared);
    std::vector<bool> kept;
    for (auto name : {"Becker", "Meier", "Ahrens", "Becker", "Yilmaz"})
      kept.push_back(appendRow(table, {{"Name", name}, {"Ort", "Neu"}}));
    EXPECT_EQ(kept, (std::vector<bool>{true, false, true, false, true}));
    table.flush();
    auto result = table.takeAppendResult();
    EXPECT_EQ(result.appended, 3u);
    EXPECT_EQ(result.skipped, 0u);
    EXPECT_EQ(column(table, "Name"),
              (std::vector<std::string>{"Adler", "Ahrens", "Becker", "Meier", "Yilmaz", "Zander"}));
    EXPECT_EQ(column(table, "Ort"), (std::vector<std::string>{"Bonn", "Neu", "Neu", "Ulm", "Neu", "Kiel"}));
  }
  auto pxlib = pxlibRows(db);
  ASSERT_EQ(pxlib.size(), 6u);
  EXPECT_EQ(pxlib[1][0], "Ahrens");
  EXPECT_EQ(pxlib[3][1], "Ulm");
  EXPECT_EQ(pxlibAttachIndex(db, dir / "buch.px"), "");
  EXPECT_EQ(checkPrimaryIndex(db, dir / "buch.px"), "");
}

TEST(ParadoxAppend, LargeAppendsKeepATwoLevelPrimaryIndexValid) {
  harvelo::test::TempDir dir;
  auto db = dir / "gross.db";
  // 1 KiB blocks of ten 100-byte records; 22 index entries per block: more than 22 blocks need two levels.
  TableSpec spec{{{"Schluessel", 'A', 40}, {"Rest", 'A', 60}}, 1, 1252, 1};
  writePxlibTable(db, spec, {{"K0500", "erster"}});
  std::vector<int> numbers(600);
  for (int i = 0; i < 600; ++i) numbers[static_cast<std::size_t>(i)] = i;
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  ParadoxTable table;
  table.open(db, Access::Exclusive);
  int refused = 0;
  for (int n : numbers) {
    char key[16];
    std::snprintf(key, sizeof key, "K%04d", n);
    if (!appendRow(table, {{"Schluessel", key}, {"Rest", std::to_string(n)}})) ++refused;
  }
  EXPECT_EQ(refused, 1);  // K0500 was there
  table.flush();
  EXPECT_EQ(table.takeAppendResult().appended, 599u);
  auto keys = column(table, "Schluessel");
  ASSERT_EQ(keys.size(), 600u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  table.close();
  EXPECT_EQ(static_cast<unsigned char>(readFile(dir / "gross.px")[0x20]), 2) << "index levels";
  EXPECT_EQ(pxlibAttachIndex(db, dir / "gross.px"), "");
  EXPECT_EQ(checkPrimaryIndex(db, dir / "gross.px"), "");
  EXPECT_EQ(pxlibRows(db).size(), 600u);
}

TEST(ParadoxAppend, MoreRecordsThanTwoIndexLevelsHoldAreRefusedBeforeAnythingIsWritten) {
  harvelo::test::TempDir dir;
  auto db = dir / "voll.db";
  TableSpec spec{{{"Schluessel", 'A', 40}, {"Rest", 'A', 60}}, 1, 1252, 1};
  writePxlibTable(db, spec, {{"A", "x"}});
  std::string before = readFile(db);
  ParadoxTable table;
  table.open(db, Access::Shared);
  for (int n = 0; n < 5000; ++n) appendRow(table, {{"Schluessel", "K" + std::to_string(n)}});
  auto [code, message] = errorOf([&] { table.flush(); });
  EXPECT_EQ(code, ErrorCode::InvalidParameter);
  EXPECT_NE(message.find("two levels"), std::string::npos) << message;
  EXPECT_EQ(readFile(db), before);
  EXPECT_EQ(table.recordCount(), 1u);
}

TEST(ParadoxAppend, UnkeyedTablesAppendAtTheEndAndNumberAutoIncrementFields) {
  harvelo::test::TempDir dir;
  auto db = dir / "liste.db";
  writePxlibTable(db, {{{"Nr", '+'}, {"Name", 'A', 10}}, 0}, {{"5", "fuenf"}, {"2", "zwei"}});
  ParadoxTable table;
  table.open(db, Access::Shared);
  appendRow(table, {{"Name", "neu1"}, {"Nr", "99"}});
  appendRow(table, {{"Name", "neu2"}});
  table.close();
  table.open(db, Access::ReadOnly);
  EXPECT_EQ(column(table, "Name"), (std::vector<std::string>{"fuenf", "zwei", "neu1", "neu2"}));
  EXPECT_EQ(column(table, "Nr"), (std::vector<std::string>{"5", "2", "6", "7"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "liste.px"));
}

TEST(ParadoxAppend, InternationalSortOrderIgnoresCaseAndAccentsFirst) {
  harvelo::test::TempDir dir;
  auto db = dir / "intl.db";
  writePxlibTable(db, {{{"Name", 'A', 20}}, 1}, {{"Bach"}});  // pxlib writes an international sort order
  ParadoxTable table;
  table.open(db, Access::Shared);
  for (auto name : {"zeder", "\xC3\x84pfel", "adler", "Zeder"}) appendRow(table, {{"Name", name}});
  table.flush();
  EXPECT_EQ(column(table, "Name"), (std::vector<std::string>{"adler", "Äpfel", "Bach", "Zeder", "zeder"}));
  table.close();
  EXPECT_EQ(checkPrimaryIndex(db, dir / "intl.px"), "");
}

TEST(ParadoxAppend, TextIsStoredInTheTablesCodePage) {
  harvelo::test::TempDir dir;
  auto db = dir / "dos.db";
  writePxlibTable(db, {{{"Name", 'A', 20}}, 0, 850}, {});
  ParadoxTable table;
  table.open(db, Access::Shared);
  appendRow(table, {{"Name", "Müller"}});
  table.flush();
  EXPECT_EQ(table.recordBytes().substr(0, 6), "M\x81ller");
  EXPECT_EQ(table.text("Name"), "Müller");
  table.close();
  EXPECT_EQ(pxlibRows(db)[0][0], "M\x81ller");
}

TEST(ParadoxAppend, ValuesThatDoNotFitAreRefusedByName) {
  harvelo::test::TempDir dir;
  auto db = dir / "typen.db";
  writePxlibTable(db, {{{"Nr", 'S'}, {"Datum", 'D'}}, 0}, {});
  ParadoxTable table;
  table.open(db, Access::Shared);
  table.append();
  auto [code, message] = errorOf([&] { table.setText("Nr", "40000"); });
  EXPECT_EQ(code, ErrorCode::ValueInvalid);
  EXPECT_NE(message.find("Nr"), std::string::npos) << message;
  EXPECT_THROW(table.setText("Datum", "31.02.2001"), DbaseError);
  table.setText("Datum", "29.02.2000");
  EXPECT_EQ(table.text("Datum"), "2000-02-29");
  table.cancel();
}

TEST(ParadoxAppend, AppendingNeedsTheTableAlone) {
  harvelo::test::TempDir dir;
  auto db = dir / "geteilt.db";
  writePxlibTable(db, {{{"Name", 'A', 20}}, 1}, {{"Adler"}});
  std::string before = readFile(db);
  ParadoxTable reader, writer;
  reader.open(db, Access::ReadOnly);
  writer.open(db, Access::Shared);
  appendRow(writer, {{"Name", "Berg"}});
  EXPECT_EQ(errorOf([&] { writer.flush(); }).first, ErrorCode::TableBusy);
  EXPECT_EQ(readFile(db), before);
  reader.close();
  writer.flush();
  EXPECT_EQ(writer.recordCount(), 2u);
}

}  // namespace
}  // namespace harvelo::paradox::test

namespace harvelo::paradox::test {
namespace {

TEST(ParadoxTableOperations, PrimaryIndexRebuiltAndTableEmptied) {
  harvelo::test::TempDir dir;
  auto db = dir / "ops.db";
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({"K" + std::to_string(1000 + i), std::string(600, 'm')});
  writePxlibTable(db, {{{"Name", 'A', 40}, {"Notiz", 'M', 11}}, 1, 1252, 1}, rows);
  writeFile(dir / "ops.px", std::string(4096, '\x07'));  // a broken index
  ASSERT_NE(pxlibAttachIndex(db, dir / "ops.px"), "");
  ParadoxTable table;
  table.open(db, Access::Shared);
  EXPECT_EQ(errorOf([&] { table.regeneratePrimaryIndex(); }).first, ErrorCode::TableBusy);
  table.close();
  table.open(db, Access::Exclusive);
  table.regeneratePrimaryIndex();
  EXPECT_EQ(pxlibAttachIndex(db, dir / "ops.px"), "");
  EXPECT_EQ(checkPrimaryIndex(db, dir / "ops.px"), "");
  EXPECT_TRUE(table.moveTo(250));
  EXPECT_EQ(table.text("Name"), "K1250");
  EXPECT_EQ(table.text("Notiz"), std::string(600, 'm'));
  EXPECT_FALSE(table.moveTo(300));

  table.emptyTable();
  EXPECT_EQ(table.recordCount(), 0u);
  EXPECT_TRUE(table.eof());
  EXPECT_EQ(std::filesystem::file_size(dir / "ops.mb"), 4096u);
  table.append();
  table.setText("Name", "neu");
  table.setText("Notiz", std::string(3000, 'n'));
  table.post();
  table.close();
  table.open(db, Access::ReadOnly);
  EXPECT_EQ(table.recordCount(), 1u);
  EXPECT_EQ(table.text("Notiz"), std::string(3000, 'n'));
  EXPECT_EQ(checkPrimaryIndex(db, dir / "ops.px"), "");
}

}  // namespace
}  // namespace harvelo::paradox::test
