// The .xls fixture (written by tests/fixtures/spreadsheet/make_contacts_xls.pl) read through libfreexl.
#include <gtest/gtest.h>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "test_env.h"
#include "platform/spreadsheet/workbook.h"

namespace {

TEST(XlsWorkbook, ReadsCellTexts) {
  auto workbook = harvelo::spreadsheet::openWorkbookReadOnly(harvelo::test::fixturePath("spreadsheet/contacts.xls"));
  EXPECT_EQ(workbook->sheetNames(), (std::vector<std::string>{"Kontakte", "Übersicht"}));
  auto& sheet = workbook->worksheet("kontakte");
  const std::vector<std::vector<std::string>> expected = {
      {"Name", "Vorname", "Telefon", "Betrag", "Geburtstag"},
      {"Müller", "Jörg", "4930123456", "3.25", "14.12.2026"},
      {"Größe ÄÖÜ ß", "", "42", "-0.1", "31.01.1999 14:30:00"},
      {"", "", "", "", ""},
  };
  for (long row = 1; row <= 4; ++row) {
    for (long column = 1; column <= 6; ++column) {
      const std::string want = column <= 5 ? expected[row - 1][column - 1] : "";
      EXPECT_EQ(sheet.cellText(row, column), want) << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(sheet.cellText(1048576, 16384), "");
  EXPECT_EQ(workbook->worksheet("ÜBERSICHT").cellText(1, 1), "");
  EXPECT_THROW(sheet.cellText(0, 1), harvelo::spreadsheet::SpreadsheetError);
  EXPECT_THROW(workbook->worksheet("Tabelle1"), harvelo::spreadsheet::SpreadsheetError);
  workbook->close();
  EXPECT_THROW(workbook->sheetNames(), harvelo::spreadsheet::SpreadsheetError);
}

}  // namespace
