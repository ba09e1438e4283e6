// Import files that cannot be read to their end: a clear error, the previous staging data kept, no job run,
// and an unattended program ends with exit status 1.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>
#include <iterator>

#include "import_fixture.h"
#include "test_packages.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

// Runs an unattended import of `section` and checks that nothing changed and no run started; returns the log.
std::string ImportFails(const std::string& section) {
  ImportJob job(section, {"/AUTO"});
  PutOldRecord(job.staging());
  job.Import();
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"Old"})) << job.log();
  EXPECT_EQ(IndexesOf(job.staging()).size(), 2u);
  EXPECT_EQ(job.runs(), 0);
  EXPECT_EQ(job.ui().closeRequests, 1);
  EXPECT_EQ(job.job().GetExitStatus(), engine::ExitStatus::RunErrors);
  EXPECT_TRUE(job.ui().IsEnabled(engine::Control::Form));
  return job.log();
}

std::string Excel(const fs::path& file, const std::string& sheet = "Tabelle1") {
  return "[Excel]\naktiv=1\npfad=" + file.string() + "\nsheet=" + sheet + "\nNAME=1\nVORNAME=2\n";
}

std::string Csv(const fs::path& file) { return "[CSV]\naktiv=1\npfad=" + file.string() + "\nNAME=1\n"; }

bool Has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

TEST(BadImportInput, TruncatedXlsx) {
  TempDir dir;
  const fs::path whole = dir / "whole.xlsx";
  lxw_workbook* workbook = workbook_new(whole.c_str());
  worksheet_write_string(workbook_add_worksheet(workbook, "Tabelle1"), 0, 0, "Name", nullptr);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const fs::path cut = dir / "cut.xlsx";
  WriteFile(cut, bytes.substr(0, bytes.size() / 2));
  const std::string log = ImportFails(Excel(cut));
  EXPECT_TRUE(Has(log, "(err): Excel error path: " + cut.string() + " Sheet: Tabelle1: ")) << log;
}

TEST(BadImportInput, SharedStringIndexPastTheTable) {
  TempDir dir;
  const fs::path path = dir / "strings.xlsx";
  writeZip(path, oneSheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                  "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>9</v></c></row>",
                                  {"<t>Name</t>"}));
  const std::string log = ImportFails(Excel(path));
  EXPECT_TRUE(Has(log, "(err): ") && Has(log, "shared string 9 is past the end of the table of 1 strings")) << log;
  EXPECT_FALSE(Has(log, "records from Excel imported"));
}

TEST(BadImportInput, ZipBomb) {
  TempDir dir;
  const fs::path path = dir / "bomb.xlsx";
  writeZip(path, oneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(40u << 20, ' ')));
  const std::string log = ImportFails(Excel(path));
  EXPECT_TRUE(Has(log, "zip bomb")) << log;
}

TEST(BadImportInput, CsvLineOfOneMegabyte) {
  TempDir dir;
  const fs::path path = dir / "long.csv";
  WriteFile(path, "a\n" + std::string(1u << 20, 'x') + "\nb\n");
  const std::string log = ImportFails(Csv(path));
  EXPECT_TRUE(Has(log, "(err): CSV file " + path.string() + ", line 2: longer than 65536 bytes")) << log;
}

// A header line is not imported, so it neither is checked nor decides the encoding of the file.
TEST(BadImportInput, HeaderLinesAreNotChecked) {
  TempDir dir;
  const fs::path path = dir / "header.csv";
  WriteFile(path, "K\xFCrzel\nM\xC3\xBCller\n");
  ImportJob job(Csv(path) + "start_zeile=2\n");
  job.Import();
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"M\xC3\xBCller"})) << job.log();
}

}  // namespace
}  // namespace harvelo::test
