// Reading tables that pxlib wrote: every field type, blank values, code pages, access and locks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paradox_test_support.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"
#include "platform/paradox/paradox_table.h"
#include "temp_dir.h"

namespace harvelo::paradox::test {
namespace {

using dbase::Access;
using dbase::DbaseError;
using dbase::ErrorCode;

// One column of each fixed-size type, with the alpha Name as the single key field.
TableSpec everyType() {
  return {{{"Name", 'A', 20},
           {"Anzahl", 'S'},
           {"Nummer", 'I'},
           {"Betrag", 'N'},
           {"Preis", '$'},
           {"Datum", 'D'},
           {"Zeit", 'T'},
           {"Stempel", '@'},
           {"Aktiv", 'L'}},
          1};
}

TEST(ParadoxRead, ReadsTheValuesPxlibWroteAndBlankFieldsAsNull) {
  harvelo::test::TempDir dir;
  auto db = dir / "kunden.db";
  // Three rows: every value set, every value blank, and zeros that must not read as blank.
  writePxlibTable(db, everyType(),
                  {{"Adler", "-12", "70000", "3.25", "-1234.5", "1998-05-12", "08:30:15", "2001-02-03 04:05:06", "T"},
                   {"Blank", "", "", "", "", "", "", "", ""},
                   {"Null", "0", "0", "0", "0", "0001-01-01", "00:00:00", "", "F"}});
  ParadoxTable table;
  table.open(db, Access::Shared);
  ASSERT_EQ(table.recordCount(), 3u);
  EXPECT_EQ(table.keyFieldCount(), 1);
  EXPECT_EQ(table.level(), 7);
  std::vector<std::string> names;
  for (const auto& f : table.fields()) names.push_back(f.name + ":" + typeLetter(f.type));
  EXPECT_EQ(names, (std::vector<std::string>{"Name:A", "Anzahl:S", "Nummer:I", "Betrag:N", "Preis:$", "Datum:D",
                                             "Zeit:T", "Stempel:@", "Aktiv:L"}));

  // Reads each field through value(), showing NULL as "<null>" so blank and zero stay
  // distinguishable.
  auto row = [&] {
    std::vector<std::string> out;
    for (const auto& f : table.fields()) out.push_back(table.value(f.name).value_or("<null>"));
    return out;
  };
  EXPECT_EQ(row(), (std::vector<std::string>{"Adler", "-12", "70000", "3.25", "-1234.5", "1998-05-12", "08:30:15",
                                             "2001-02-03 04:05:06", "T"}));
  table.next();
  // Blank Long, Date and Time fields are NULL here; pxlib reads them as -2147483648 or a year-0 date.
  std::vector<std::string> blank(9, "<null>");
  blank[0] = "Blank";
  EXPECT_EQ(row(), blank);
  table.next();
  // Zero is a value, not a blank.
  EXPECT_EQ(row(), (std::vector<std::string>{"Null", "0", "0", "0", "0", "0001-01-01", "00:00:00", "<null>", "F"}));

  // pxlib's own reading of the set values agrees.
  auto pxlib = pxlibRows(db);
  ASSERT_EQ(pxlib.size(), 3u);
  EXPECT_EQ(pxlib[0][0], "Adler");
  EXPECT_EQ(pxlib[0][2], "70000");
  EXPECT_EQ(pxlib[0][5], "1998-05-12");
  EXPECT_EQ(pxlib[0][6], "08:30:15");
  EXPECT_EQ(pxlib[0][7], "2001-02-03 04:05:06");
}

// A collection of types as other programs wrote it: a date before the year 1 (day -366), a BCD field whose
// first byte carries only its decimals (blank), BCD numbers. The values this engine cannot represent read
// as NULL with their reason, and every record reads to the end of the table.
TEST(ParadoxRead, ValuesThatCannotBeRepresentedReadAsNullAndTheTableReadsToItsEnd) {
  harvelo::test::TempDir dir;
  auto db = dir / "typen.db";
  std::string blankBcd(17, '\0');
  blankBcd[0] = 0x06;
  // The # column's width comes from fieldLength (17), with 6 decimals. The raw cells replace
  // Vier's empty Betrag with blankBcd and Fünf's empty Zeit with four stored bytes.
  writePxlibTable(db, {{{"Name", 'A', 10}, {"Datum", 'D'}, {"Betrag", '#', 0, 6}, {"Zeit", 'T'}}, 0},
                  {{"Eins", "2001-02-03", "12.5", "08:00:00"},
                   {"Zwei", "", "-3.25", ""},
                   {"Drei", "-366", "7.0", "09:30:00"},
                   {"Vier", "1999-12-31", "", "10:00:00"},
                   {"F\xFCnf", "2020-02-29", "0.000001", ""}},
                  {{3, 2, blankBcd}, {4, 3, std::string("\x85\x26\x5C\x00", 4)}});  // the time: a whole day
  ParadoxTable table;
  table.open(db, Access::ReadOnly);
  std::vector<std::string> rows, problems;
  for (table.first(); !table.eof(); table.next()) {
    std::string row;
    for (const auto& f : table.fields()) {
      row += table.value(f.name).value_or("<null>") + "|";
      if (auto why = table.unreadableValue(f.name)) problems.push_back(*why);
    }
    rows.push_back(row);
  }
  // BCD values print with the column's six decimals, so "12.5" reads as "12.500000". The code page
  // 1252 byte in "F\xFCnf" reads as "Fünf".
  EXPECT_EQ(rows, (std::vector<std::string>{"Eins|2001-02-03|12.500000|08:00:00|", "Zwei|<null>|-3.250000|<null>|",
                                            "Drei|<null>|7.000000|09:30:00|", "Vier|1999-12-31|<null>|10:00:00|",
                                            "Fünf|2020-02-29|0.000001|<null>|"}));
  // Only the values that cannot be represented give reasons. Zwei's blank fields and Vier's blank
  // BCD read as NULL without any reason.
  EXPECT_EQ(problems, (std::vector<std::string>{"date -366 out of range in field Datum",
                                                "time 86400000 ms out of range in field Zeit"}));
  // pxlib reads the BCD numbers alike, and the day number as it was written.
  auto pxlib = pxlibRows(db);
  ASSERT_EQ(pxlib.size(), 5u);
  EXPECT_EQ(pxlib[0][2], "12.500000");
  EXPECT_EQ(pxlib[1][2], "-3.250000");
  EXPECT_EQ(pxlib[4][2], "0.000001");
}

TEST(ParadoxRead, TextAndFieldNamesComeFromTheTablesCodePage) {
  harvelo::test::TempDir dir;
  auto db = dir / "orte.db";
  // The spec's 850 makes both the field name bytes and the cell bytes code page 850 text.
  TableSpec spec{{{"Stra\xE1" "e", 'A', 30}, {"Ort", 'A', 20}}, 0, 850};  // "Straße" in code page 850
  writePxlibTable(db, spec, {{"M\x81hlenweg 3", "K\x94ln"}});
  ParadoxTable table;
  table.open(db, Access::ReadOnly);
  EXPECT_EQ(table.codePage().name(), "CP850");
  EXPECT_EQ(table.fields()[0].name, "Straße");
  // Field lookup ignores case: "straße" finds "Straße" and "ORT" finds "Ort".
  EXPECT_EQ(table.text("straße"), "Mühlenweg 3");
  EXPECT_EQ(table.text("ORT"), "Köln");
}

TEST(ParadoxRead, ReadOnlyFileOpensForReading) {
  harvelo::test::TempDir dir;
  auto db = dir / "fest.db";
  writePxlibTable(db, {{{"Name", 'A', 10}}, 0}, {{"Eins"}, {"Zwei"}});
  ::chmod(db.c_str(), 0444);
  ParadoxTable table;
  table.open(db, Access::ReadOnly);
  EXPECT_EQ(table.text("Name"), "Eins");
  table.next();
  EXPECT_EQ(table.text("Name"), "Zwei");
  table.next();
  EXPECT_TRUE(table.eof());
  EXPECT_THROW(table.append(), DbaseError);
  // A root user can still open read-only files for writing, so the refusal is only expected for
  // other users.
  if (::geteuid() != 0) {
    ParadoxTable writable;
    EXPECT_EQ(errorOf([&] { writable.open(db, Access::Shared); }).first, ErrorCode::FileAccessDenied);
  }
}

TEST(ParadoxRead, ExclusiveOpenIsRefusedWhileTheTableIsOpen) {
  harvelo::test::TempDir dir;
  auto db = dir / "t.db";
  writePxlibTable(db, {{{"Name", 'A', 10}}, 0}, {{"Eins"}});
  ParadoxTable shared, second, exclusive;
  // A shared and a read-only open can coexist. Either one blocks an exclusive open with TableBusy,
  // and an exclusive open then blocks a shared one with TableLockedExclusive.
  shared.open(db, Access::Shared);
  second.open(db, Access::ReadOnly);
  EXPECT_EQ(errorOf([&] { exclusive.open(db, Access::Exclusive); }).first, ErrorCode::TableBusy);
  shared.close();
  second.close();
  exclusive.open(db, Access::Exclusive);
  EXPECT_EQ(errorOf([&] { shared.open(db, Access::Shared); }).first, ErrorCode::TableLockedExclusive);
}

TEST(ParadoxRead, NavigationAndSequenceNumbers) {
  harvelo::test::TempDir dir;
  auto db = dir / "n.db";
  std::vector<Row> rows;
  for (int i = 0; i < 50; ++i) rows.push_back({std::to_string(1000 + i)});
  writePxlibTable(db, {{{"Nr", 'A', 8}}, 1, 1252, 1}, rows);
  ParadoxTable table;
  table.open(db, Access::ReadOnly);
  // recNo counts from 1: moveBy(30) from the first record reaches record 31, whose key is "1030".
  EXPECT_EQ(table.recNo(), 1u);
  table.moveBy(30);
  EXPECT_EQ(table.text("Nr"), "1030");
  EXPECT_EQ(table.recNo(), 31u);
  table.last();
  EXPECT_EQ(table.text("Nr"), "1049");
  table.prior();
  EXPECT_EQ(table.text("Nr"), "1048");
  // The record's bytes begin with the raw Name field, so its first four bytes are the key text.
  EXPECT_EQ(table.recordBytes().substr(0, 4), "1048");
}

}  // namespace
}  // namespace harvelo::paradox::test
