// The Excel import from .xlsx workbooks written here with libxlsxwriter and from the .xls fixture.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <fstream>

#include "common/ini/ini_file.h"
#include "import_fixture.h"
#include "program_copy.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;

// Name | Vorname | Telefon | Mobil | Info | Betrag, rows 1 (header) to 6; A5 is empty.
void WriteContacts(const fs::path& path) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Kontakte");
  const char* header[] = {"Name", "Vorname", "Telefon", "Mobil", "Info", "Betrag"};
  for (int c = 0; c < 6; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
  worksheet_write_string(sheet, 1, 0, " M\xC3\xBCller ", nullptr);
  worksheet_write_string(sheet, 1, 1, "J\xC3\xB6rg", nullptr);
  worksheet_write_string(sheet, 1, 2, "030/1234", nullptr);
  worksheet_write_string(sheet, 1, 3, "0171/1234567", nullptr);
  worksheet_write_string(sheet, 1, 4, "O'Neil's", nullptr);
  worksheet_write_number(sheet, 1, 5, 3.25, nullptr);
  worksheet_write_string(sheet, 2, 0, "Gr\xC3\xB6\xC3\x9F" "e", nullptr);
  worksheet_write_number(sheet, 2, 2, 301234, nullptr);  // a phone number stored as a number
  worksheet_write_string(sheet, 3, 0, "Wei\xC3\x9F", nullptr);
  worksheet_write_string(sheet, 3, 1, "Ana", nullptr);
  worksheet_write_string(sheet, 4, 1, "x", nullptr);
  worksheet_write_string(sheet, 5, 0, "Later", nullptr);
  worksheet_write_string(sheet, 5, 1, "y", nullptr);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

std::string ExcelSection(const fs::path& file, const std::string& more) {
  return "[Excel]\naktiv=1\npfad=" + file.string() + "\nsheet=kontakte\n" + more;
}

TEST(ExcelImport, ImportsRowsUntilTheFirstEmptyContinueCell) {
  TempDir dir;
  const fs::path xlsx = dir / "kontakte.xlsx";
  WriteContacts(xlsx);
  ImportJob job(ExcelSection(xlsx,
                             "start_zeile=2\nNAME=1\nVORNAME=2\nBUERO=3\nMOBIL=4\nINFO1=5\nINFO2=6\n"
                             "kanonisch_buero=1\nkanonisch_mobil=1\nAKZ=0\n"),
                {"/AUTO"});
  PutOldRecord(job.staging());
  job.Import();

  const auto rows =
      ReadRows(job.staging(), {"NAME", "VORNAME", "BUERO", "BUERO_NR", "MOBIL", "MOBIL_NR", "INFO1", "INFO2"});
  ASSERT_EQ(rows.size(), 3u) << job.log();
  EXPECT_EQ(rows[0].at("NAME"), "M\xC3\xBCller");
  EXPECT_EQ(rows[0].at("VORNAME"), "J\xC3\xB6rg");
  EXPECT_EQ(rows[0].at("BUERO"), "+49(30)1234");
  EXPECT_EQ(rows[0].at("BUERO_NR"), "00301234");
  EXPECT_EQ(rows[0].at("MOBIL"), "+49(171)12 34 567");
  EXPECT_EQ(rows[0].at("MOBIL_NR"), "001711234567");
  EXPECT_EQ(rows[0].at("INFO1"), "O'Neil's");  // single quotes stay in an Excel import
  EXPECT_EQ(rows[0].at("INFO2"), "3.25");
  EXPECT_EQ(rows[1].at("NAME"), "Gr\xC3\xB6\xC3\x9F" "e");
  EXPECT_EQ(rows[1].at("VORNAME"), "");
  // The rule takes the first character for the trunk 0; a number stored without it loses a digit.
  EXPECT_EQ(rows[1].at("BUERO"), "+49(0123)4");
  EXPECT_EQ(rows[1].at("MOBIL"), "");
  EXPECT_EQ(rows[1].at("MOBIL_NR"), "");
  EXPECT_EQ(rows[2].at("NAME"), "Wei\xC3\x9F");

  EXPECT_NE(job.log().find("(inf): 3 records from Excel imported"), std::string::npos);
  EXPECT_EQ(job.job().FJobIni->readString("Excel", "CONTINUE", ""), "1");  // a missing key is written as 1
  EXPECT_EQ(IndexesOf(job.staging()).size(), 2u);
  EXPECT_EQ(job.runs(), 1);
}

TEST(ExcelImport, StartRowIsImportedEvenWithAnEmptyContinueCell) {
  TempDir dir;
  const fs::path xlsx = dir / "kontakte.xlsx";
  WriteContacts(xlsx);
  ImportJob job(ExcelSection(xlsx, "start_zeile=3\nCONTINUE=2\nNAME=1\n"));
  job.Import();
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"),
            (std::vector<std::string>{"Gr\xC3\xB6\xC3\x9F" "e", "Wei\xC3\x9F", "", "Later"}));
  EXPECT_NE(job.log().find("(inf): 4 records from Excel imported"), std::string::npos);
}

TEST(ExcelImport, ContinueBelowOneImportsNothingAndIsWrittenBack) {
  TempDir dir;
  const fs::path xlsx = dir / "kontakte.xlsx";
  WriteContacts(xlsx);
  ImportJob job(ExcelSection(xlsx, "CONTINUE=0\n"), {"/AUTO"});
  PutOldRecord(job.staging());
  job.Import();
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"Old"}));
  EXPECT_EQ(job.job().FJobIni->readString("Excel", "CONTINUE", ""), "0");
  EXPECT_EQ(job.runs(), 0);
  EXPECT_EQ(job.job().GetExitStatus(), engine::ExitStatus::RunErrors);
}

// Start-up refuses such a value; one written since is not read as 1 and not written back over the file's.
TEST(ExcelImport, AContinueColumnThatIsNoNumberIsNeitherReadNorWrittenBack) {
  TempDir dir;
  const fs::path xlsx = dir / "kontakte.xlsx";
  WriteContacts(xlsx);
  ImportJob job(ExcelSection(xlsx, "CONTINUE=2\nNAME=1\n"), {"/AUTO"});
  PutOldRecord(job.staging());
  std::string edited = readFileText(job.jobFile());
  edited.replace(edited.find("CONTINUE=2\n"), 11, "CONTINUE=2 ; column B\n");
  std::ofstream(job.jobFile()) << edited;
  job.Import();
  EXPECT_EQ(readFileText(job.jobFile()), edited);
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"Old"}));
  EXPECT_NE(job.log().find("(err): [Excel] CONTINUE \"2 ; column B\" is not a whole number"), std::string::npos)
      << job.log();
  EXPECT_EQ(job.runs(), 0);
  EXPECT_EQ(job.job().GetExitStatus(), engine::ExitStatus::RunErrors);
}

TEST(ExcelImport, ReadsXlsWorkbooks) {
  ImportJob job(ExcelSection(fixturePath("spreadsheet/contacts.xls"), "start_zeile=2\nNAME=1\nVORNAME=2\nBUERO=3\n"));
  job.Import();
  const auto rows = ReadRows(job.staging(), {"NAME", "VORNAME", "BUERO"});
  ASSERT_EQ(rows.size(), 2u) << job.log();
  EXPECT_EQ(rows[0], (Row{{"NAME", "M\xC3\xBCller"}, {"VORNAME", "J\xC3\xB6rg"}, {"BUERO", "4930123456"}}));
  EXPECT_EQ(rows[1], (Row{{"NAME", "Gr\xC3\xB6\xC3\x9F" "e \xC3\x84\xC3\x96\xC3\x9C \xC3\x9F"}, {"VORNAME", ""}, {"BUERO", "42"}}));
}

TEST(ExcelImport, MissingSheetIsLoggedWithPathAndSheet) {
  TempDir dir;
  const fs::path xlsx = dir / "kontakte.xlsx";
  WriteContacts(xlsx);
  ImportJob job("[Excel]\naktiv=1\npfad=" + xlsx.string() + "\nsheet=Nope\n", {"/AUTO"});
  PutOldRecord(job.staging());
  job.Import();
  EXPECT_NE(job.log().find("(err): Excel error path: " + xlsx.string() + " Sheet: Nope: "), std::string::npos)
      << job.log();
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"Old"}));
  EXPECT_EQ(job.runs(), 0);
  EXPECT_EQ(job.ui().closeRequests, 1);
}

TEST(ExcelImport, ColumnOutsideTheSheetFailsEachRowButNotTheImport) {
  TempDir dir;
  const fs::path xlsx = dir / "kontakte.xlsx";
  WriteContacts(xlsx);
  ImportJob job(ExcelSection(xlsx, "start_zeile=2\nNAME=0\n"), {"/AUTO"});
  job.Import();
  EXPECT_TRUE(ReadColumn(job.staging(), "NAME").empty());
  EXPECT_NE(job.log().find("(err): Rec. 0 Excel Import Error\n<time> (err): Row 2, column 0 lies outside the worksheet"),
            std::string::npos)
      << job.log();
  EXPECT_NE(job.log().find("(err): Rec. 2 Excel Import Error"), std::string::npos);
  EXPECT_EQ(job.runs(), 1);
}

TEST(ExcelImport, StagingTableInUseEndsTheImportAndKeepsItsRecords) {
  TempDir dir;
  const fs::path xlsx = dir / "kontakte.xlsx";
  WriteContacts(xlsx);
  ImportJob job(ExcelSection(xlsx, "start_zeile=2\nNAME=1\n"), {"/AUTO"});
  PutOldRecord(job.staging());
  {
    dbase::DbaseTable holder;
    holder.open(job.staging(), dbase::Access::Shared);
    job.Import();
  }
  EXPECT_NE(job.log().find("(err): Error while deleting temporary input table for Excel"), std::string::npos)
      << job.log();
  EXPECT_EQ(job.log().find("records from Excel imported"), std::string::npos);
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"Old"}));
  EXPECT_EQ(IndexesOf(job.staging()).size(), 2u);
  EXPECT_EQ(job.runs(), 0);
  EXPECT_TRUE(job.ui().IsEnabled(engine::Control::Form));
}

}  // namespace
}  // namespace harvelo::test
