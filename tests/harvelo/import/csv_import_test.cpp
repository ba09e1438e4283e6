// The CSV import into a real dBase staging table: records, phone rules, log lines, indexes, line ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/ini/ini_file.h"
#include "import_fixture.h"

namespace harvelo::test {
namespace {

namespace fs = std::filesystem;
using engine::Control;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string CsvSection(const fs::path& file, const std::string& more = "") {
  return "[CSV]\naktiv=1\npfad=" + file.string() + "\n" + more;
}

// A record that stands in the staging table before the import.
void PutOldRecord(const fs::path& dbf) {
  dbase::DbaseTable table;
  table.open(dbf, dbase::Access::Shared);
  table.append();
  table.setText("NAME", "Old");
  table.post();
}

TEST(CsvImport, RefillsTheStagingTableAndRecreatesItsIndexes) {
  TempDir dir;
  const fs::path csv = dir / "kontakte.csv";
  WriteFile(csv,
            "Name;Vorname;Telefon;Mobil\r\n"
            "\"M\xC3\xBC" "ller\";\"J\xC3\xB6rg\";1234;0171 555\r\n"
            "Schmidt;Anna;(030) 99 88;+41 44 1234\n"
            "O'Neil;Sean;;\r");
  ImportJob job(CsvSection(csv,
                           "start_zeile=2\ncount=4\ntextmarker=\"\nNAME=1\nVORNAME=2\nBUERO=3\nMOBIL=4\n"
                           "kanonisch_buero=1\nkanonisch_mobil=1\nAKZ=0\nAREA=30\n"));
  PutOldRecord(job.staging());
  const auto indexesBefore = IndexesOf(job.staging());

  job.Import();

  const auto rows = ReadRows(job.staging(), {"NAME", "VORNAME", "BUERO", "BUERO_NR", "MOBIL", "MOBIL_NR"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at("NAME"), "M\xC3\xBCller");
  EXPECT_EQ(rows[0].at("VORNAME"), "J\xC3\xB6rg");
  EXPECT_EQ(rows[0].at("BUERO"), "+49 301234");
  EXPECT_EQ(rows[0].at("BUERO_NR"), "00301234");
  EXPECT_EQ(rows[0].at("MOBIL"), "+49 171555");
  EXPECT_EQ(rows[0].at("MOBIL_NR"), "00171555");
  EXPECT_EQ(rows[1].at("BUERO"), "(030) 99 88");
  EXPECT_EQ(rows[1].at("BUERO_NR"), "00309988");
  EXPECT_EQ(rows[1].at("MOBIL"), "+41 44 1234");
  EXPECT_EQ(rows[1].at("MOBIL_NR"), "00041441234");
  EXPECT_EQ(rows[2].at("NAME"), "ONeil");  // single quotes never reach the table from a CSV file
  EXPECT_EQ(rows[2].at("BUERO"), "");
  EXPECT_EQ(rows[2].at("BUERO_NR"), "");

  const auto indexesAfter = IndexesOf(job.staging());
  ASSERT_EQ(indexesAfter.size(), indexesBefore.size());
  for (std::size_t i = 0; i < indexesAfter.size(); ++i) {
    EXPECT_EQ(indexesAfter[i].name, indexesBefore[i].name);
    EXPECT_EQ(indexesAfter[i].expression, indexesBefore[i].expression);
    EXPECT_EQ(indexesAfter[i].forExpression, indexesBefore[i].forExpression);
    EXPECT_EQ(indexesAfter[i].descending, indexesBefore[i].descending);
  }
  // The recreated expression index orders the new records.
  dbase::DbaseTable check;
  check.open(job.staging(), dbase::Access::ReadOnly);
  check.setIndexName("NAMEVOR");
  check.first();
  EXPECT_EQ(check.text("NAME"), "Schmidt");  // descending

  const auto memo = job.memo();
  EXPECT_TRUE(Contains(memo, "Using AKZ 0"));
  EXPECT_TRUE(Contains(memo, "Using AREA 30"));
  EXPECT_TRUE(Contains(memo, "Using LKZ 49"));
  EXPECT_TRUE(Contains(memo, "4 records from CSV imported"));  // the header line counts
  EXPECT_EQ(job.ui().Text(Control::Label1), "Source 3 rec --> " + job.folder().string() + "/staging.dbf");
  EXPECT_EQ(job.ui().statusPanels[0], "4");
  EXPECT_EQ(job.ui().statusPanels[1], "Getting data ready");
  EXPECT_TRUE(job.ui().IsEnabled(Control::Form));
  EXPECT_EQ(job.runs(), 0);  // interactive: the person starts the run
  ASSERT_TRUE(job.job().Data.Table1->isOpen());
  EXPECT_EQ(job.job().Data.Table1->recordCount(), 3);
}

}  // namespace
}  // namespace harvelo::test
