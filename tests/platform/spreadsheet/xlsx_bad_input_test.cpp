// Hand-made .xlsx packages: unusual but valid content, damaged files and hostile ones.
#include <fstream>

#include <gtest/gtest.h>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "temp_dir.h"
#include "test_packages.h"
#include "platform/spreadsheet/workbook.h"

namespace {

namespace fs = std::filesystem;
using harvelo::spreadsheet::SpreadsheetError;
using harvelo::test::oneSheetWorkbook;
using harvelo::test::writeZip;

// The message of the SpreadsheetError that f throws, or "" when it throws none.
template <typename F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const SpreadsheetError& e) {
    return e.what();
  }
  return "";
}

class XlsxPackageTest : public ::testing::Test {
 protected:
  fs::path write(const harvelo::test::ZipParts& parts) {
    const fs::path path = dir / "book.xlsx";
    writeZip(path, parts);
    return path;
  }
  harvelo::test::TempDir dir;
};

TEST_F(XlsxPackageTest, ReadsRichTextEscapesAndCellsWithoutReferences) {
  const fs::path path = write(oneSheetWorkbook(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><r><t>Tele</t></r><r><t xml:space=\"preserve\">fon </t></r></is></c>"
      "<c r=\"D1\" t=\"str\"><f>A1</f><v>Formel</v></c></row>"
      "<row><c><v>1.5E3</v></c><c/><c t=\"b\"><v>1</v></c></row>",  // row 2, cells A2, B2 (empty), C2
      {"<r><t>Ver</t></r><r><t>trieb</t></r><rPh sb=\"0\" eb=\"1\"><t>ignored</t></rPh>", "<t>Zeile_x000D_\nzwei_x005F_x</t>"}));
  auto workbook = harvelo::spreadsheet::openWorkbookReadOnly(path);
  auto& sheet = workbook->worksheet("tabelle1");
  EXPECT_EQ(sheet.cellText(1, 1), "Vertrieb");
  EXPECT_EQ(sheet.cellText(1, 2), "Zeile\r\nzwei_x");
  EXPECT_EQ(sheet.cellText(1, 3), "Telefon ");
  EXPECT_EQ(sheet.cellText(1, 4), "Formel");
  EXPECT_EQ(sheet.cellText(2, 1), "1500");
  EXPECT_EQ(sheet.cellText(2, 2), "");
  EXPECT_EQ(sheet.cellText(2, 3), "True");
}

TEST_F(XlsxPackageTest, ReportsCellsThatCannotBeRead) {
  const fs::path path = write(oneSheetWorkbook(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c><c r=\"B1\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"C1\"><v>12abc</v></c><c r=\"D1\" t=\"s\"><v>0</v></c></row>",
      {"<t>only one</t>"}));
  auto workbook = harvelo::spreadsheet::openWorkbookReadOnly(path);
  auto& sheet = workbook->worksheet("Tabelle1");
  EXPECT_NE(errorOf([&] { sheet.cellText(1, 1); }).find("shared string 7 is past the end of the table of 1 strings"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { sheet.cellText(1, 2); }).find("cell B1 of sheet \"Tabelle1\" holds the error value #N/A"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { sheet.cellText(1, 3); }).find("which is no number"), std::string::npos);
  EXPECT_EQ(sheet.cellText(1, 4), "only one");  // the rest of the row is still readable
}

TEST_F(XlsxPackageTest, RefusesDamagedAndHostileWorkbooks) {
  const struct {
    const char* name;
    harvelo::test::ZipParts parts;
    const char* expected;
    bool failsOnOpen;
  } cases[] = {
      {"sheet not well-formed", oneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"), "is not well-formed XML",
       false},
      {"rows out of order", oneSheetWorkbook("<row r=\"5\"/><row r=\"2\"/>"), "rows are out of order", false},
      {"bad cell reference", oneSheetWorkbook("<row r=\"1\"><c r=\"A1B\"><v>1</v></c></row>"), "is not valid", false},
      {"cells out of order", oneSheetWorkbook("<row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row>"),
       "cells are out of order", false},
      {"cell beyond Excel's length", oneSheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" +
                                                       std::string(300000, 'x') + "</v></c></row>"),
       "bytes of text", false},
      {"no workbook part", {{"hello.txt", "hello"}}, "holds no workbook part", true},
  };
  for (const auto& c : cases) {
    const fs::path path = write(c.parts);
    const std::string message = errorOf([&] {
      auto workbook = harvelo::spreadsheet::openWorkbookReadOnly(path);
      if (c.failsOnOpen) return;
      workbook->worksheet("Tabelle1").cellText(6, 1);
    });
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
  }
}

TEST_F(XlsxPackageTest, RefusesEntityExpansion) {
  auto parts = oneSheetWorkbook("");
  parts[1].second = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
                    "<workbook><sheets><sheet name=\"&lol2;\" sheetId=\"1\"/></sheets></workbook>";
  const fs::path path = write(parts);
  EXPECT_NE(errorOf([&] { harvelo::spreadsheet::openWorkbookReadOnly(path); }).find("document type declaration"),
            std::string::npos);
}

TEST_F(XlsxPackageTest, RefusesZipBombs) {
  // 40 MiB of blanks pack to a few tens of kilobytes: far beyond any ratio a real sheet reaches.
  const std::string blanks(40u << 20, ' ');
  const fs::path sheetBomb = write(oneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + blanks));
  auto workbook = harvelo::spreadsheet::openWorkbookReadOnly(sheetBomb);
  auto& sheet = workbook->worksheet("Tabelle1");
  EXPECT_EQ(sheet.cellText(1, 1), "1");  // what comes before the bomb is read
  EXPECT_NE(errorOf([&] { sheet.cellText(2, 1); }).find("zip bomb"), std::string::npos);
  workbook->close();

  const fs::path stringBomb = write(oneSheetWorkbook("", {"<t>" + blanks + "</t>"}));
  EXPECT_NE(errorOf([&] { harvelo::spreadsheet::openWorkbookReadOnly(stringBomb); }).find("zip bomb"),
            std::string::npos);

  harvelo::spreadsheet::ReaderLimits small;
  small.maxSheetBytes = 1000;
  small.ratioFreeBytes = 0;
  const fs::path modest = write(oneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(5000, ' ')));
  EXPECT_NE(errorOf([&] {
              harvelo::spreadsheet::openWorkbookReadOnly(modest, small)->worksheet("Tabelle1").cellText(3, 1);
            }).find("unpacks to more than 1000 bytes"),
            std::string::npos);
}

TEST_F(XlsxPackageTest, RefusesFilesThatAreNoWorkbooks) {
  const fs::path good = write(oneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const struct {
    const char* name;
    std::string content;
    const char* expected;
  } cases[] = {
      {"truncated", bytes.substr(0, bytes.size() / 2), "is not a readable .xlsx workbook"},
      {"text", "Name;Vorname\nMüller;Jörg\n", "is not an Excel workbook"},
      {"empty", "", "is not an Excel workbook"},
      {"zip header only", "PK\x03\x04garbage", "is not a readable .xlsx workbook"},
      {"compound file header only", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'),
       "is not a readable .xls workbook"},
  };
  for (const auto& c : cases) {
    const fs::path path = dir / "input.xlsx";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    const std::string message = errorOf([&] { harvelo::spreadsheet::openWorkbookReadOnly(path); });
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
  }
  EXPECT_NE(errorOf([&] { harvelo::spreadsheet::openWorkbookReadOnly(dir / "missing.xlsx"); }).find("cannot be opened"),
            std::string::npos);
}

}  // namespace
