// Workbooks written by libxlsxwriter, read back cell by cell.
#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "temp_dir.h"
#include "platform/spreadsheet/workbook.h"

namespace {

namespace fs = std::filesystem;
using harvelo::spreadsheet::SpreadsheetError;
using harvelo::spreadsheet::Worksheet;

// Rows as the import reads them: names, a phone number stored as a number, decimals, dates and times in
// several formats, Booleans, empty cells and an empty row.
void writeContacts(const fs::path& path, bool constantMemory) {
  lxw_workbook_options options{};
  options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  ASSERT_NE(workbook, nullptr);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Kontakte");
  workbook_add_worksheet(workbook, "Übersicht");

  lxw_format* germanDate = workbook_add_format(workbook);
  format_set_num_format(germanDate, "dd.mm.yyyy");
  lxw_format* builtinDate = workbook_add_format(workbook);
  format_set_num_format_index(builtinDate, 14);
  lxw_format* englishStamp = workbook_add_format(workbook);
  format_set_num_format(englishStamp, "[$-409]d-mmm-yy h:mm AM/PM");
  lxw_format* time = workbook_add_format(workbook);
  format_set_num_format(time, "hh:mm:ss");
  lxw_format* money = workbook_add_format(workbook);
  format_set_num_format(money, "#,##0.00 \"€\"");

  const char* header[] = {"Name", "Vorname", "Telefon", "Betrag", "Geburtstag", "Aktiv", "Zeit"};
  for (lxw_col_t c = 0; c < 7; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);

  lxw_datetime birthday = {2026, 12, 14, 0, 0, 0};
  lxw_datetime stamp = {1999, 1, 31, 14, 30, 0};
  lxw_datetime clock = {0, 0, 0, 14, 30, 5};
  worksheet_write_string(sheet, 1, 0, "Müller", nullptr);
  worksheet_write_string(sheet, 1, 1, "Jörg", nullptr);
  worksheet_write_number(sheet, 1, 2, 4930123456.0, nullptr);
  worksheet_write_number(sheet, 1, 3, 3.25, money);
  worksheet_write_datetime(sheet, 1, 4, &birthday, germanDate);
  worksheet_write_boolean(sheet, 1, 5, 1, nullptr);
  worksheet_write_datetime(sheet, 1, 6, &clock, time);

  worksheet_write_string(sheet, 2, 0, "Größe, Ärger & <Öl>", nullptr);
  // column B stays empty
  worksheet_write_number(sheet, 2, 2, 0.1, nullptr);
  worksheet_write_number(sheet, 2, 3, -42, nullptr);
  worksheet_write_datetime(sheet, 2, 4, &birthday, builtinDate);
  worksheet_write_boolean(sheet, 2, 5, 0, nullptr);
  worksheet_write_datetime(sheet, 2, 6, &stamp, englishStamp);

  // row 4 stays empty
  worksheet_write_string(sheet, 4, 0, "  Zander  ", nullptr);
  worksheet_write_formula_num(sheet, 4, 2, "=1+1", nullptr, 2);
  worksheet_write_blank(sheet, 4, 3, money);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

class XlsxWorkbookTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { writeContacts(dir / "contacts.xlsx", GetParam()); }
  harvelo::test::TempDir dir;
};

TEST_P(XlsxWorkbookTest, ReadsCellTextsRowByRow) {
  auto workbook = harvelo::spreadsheet::openWorkbookReadOnly(dir / "contacts.xlsx");
  EXPECT_EQ(workbook->sheetNames(), (std::vector<std::string>{"Kontakte", "Übersicht"}));
  Worksheet& sheet = workbook->worksheet("Kontakte");

  const std::vector<std::vector<std::string>> expected = {
      {"Name", "Vorname", "Telefon", "Betrag", "Geburtstag", "Aktiv", "Zeit"},
      {"Müller", "Jörg", "4930123456", "3.25", "14.12.2026", "True", "14:30:05"},
      {"Größe, Ärger & <Öl>", "", "0.1", "-42", "14.12.2026", "False", "31-Jan-99 2:30 PM"},
      {"", "", "", "", "", "", ""},
      {"  Zander  ", "", "2", "", "", "", ""},
      {"", "", "", "", "", "", ""},
  };
  for (long row = 1; row <= static_cast<long>(expected.size()); ++row) {
    for (long column = 1; column <= 8; ++column) {
      const std::string want = column <= 7 ? expected[row - 1][column - 1] : "";
      EXPECT_EQ(sheet.cellText(row, column), want) << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(sheet.cellText(1048576, 16384), "");
  workbook->close();
}

TEST_P(XlsxWorkbookTest, GoesBackAndFindsSheetsIgnoringCase) {
  auto workbook = harvelo::spreadsheet::openWorkbookReadOnly(dir / "contacts.xlsx");
  Worksheet& sheet = workbook->worksheet("KONTAKTE");
  EXPECT_EQ(sheet.cellText(5, 1), "  Zander  ");
  EXPECT_EQ(sheet.cellText(2, 1), "Müller");  // before the row in work: read again from the start
  EXPECT_EQ(sheet.cellText(2, 3), "4930123456");
  EXPECT_EQ(sheet.cellText(4, 1), "");        // a row the sheet does not have, between two it has
  EXPECT_EQ(sheet.cellText(5, 3), "2");

  EXPECT_EQ(workbook->worksheet("übersicht").name(), "Übersicht");
  EXPECT_EQ(workbook->worksheet("Übersicht").cellText(1, 1), "");
  EXPECT_THROW(workbook->worksheet("Tabelle1"), SpreadsheetError);
  EXPECT_THROW(sheet.cellText(0, 1), SpreadsheetError);
  EXPECT_THROW(sheet.cellText(1, 0), SpreadsheetError);
  EXPECT_THROW(sheet.cellText(1, 16385), SpreadsheetError);
  workbook->close();
  EXPECT_THROW(workbook->worksheet("Kontakte"), SpreadsheetError);
}

INSTANTIATE_TEST_SUITE_P(SharedAndInlineStrings, XlsxWorkbookTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InlineStrings" : "SharedStrings"; });

}  // namespace
