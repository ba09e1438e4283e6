// The CSV import into a real dBase staging table: records, phone rules, log lines, indexes, line ends.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/ini/ini_file.h"
#include "db/dataset/dataset.h"
#include "import_fixture.h"
#include "platform/dbase/table_files.h"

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

namespace harvelo::test {
namespace {

TEST(CsvImport, LineEndsCrLfAndCrLfMixedAndSplitAcrossBuffers) {
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    TempDir dir;
    const fs::path csv = dir / "lines.csv";
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "Name" + std::to_string(i) + ";x" + end;  // crosses 8192-byte fills
    WriteFile(csv, text);
    ImportJob job(CsvSection(csv, "NAME=1\nVORNAME=2\n"));
    job.Import();
    const auto names = ReadColumn(job.staging(), "NAME");
    ASSERT_EQ(names.size(), 3000u) << "line end " << (end == "\n" ? "LF" : end == "\r" ? "CR" : "CRLF");
    EXPECT_EQ(names.front(), "Name0");
    EXPECT_EQ(names.back(), "Name2999");
  }
}

TEST(CsvImport, EdgeCasesOfLines) {
  TempDir dir;
  const fs::path csv = dir / "edge.csv";
  WriteFile(csv,
            "\xEF\xBB\xBFheader;is;counted\n"
            "a\n"                              // filled up: fields 1..count exist
            "b;c;d;e;f\n"                      // field count + 1 would keep the rest of the line
            "\n"                               // an empty line gives an empty record
            "\"Quoted\";\"with;delimiter\"\n"  // no text marker: double quotes removed
            "x;;\n");
  ImportJob job(CsvSection(csv, "start_zeile=2\ncount=3\nNAME=1\nVORNAME=2\nANREDE=3\n"));
  job.Import();
  const auto rows = ReadRows(job.staging(), {"NAME", "VORNAME", "ANREDE"});
  ASSERT_EQ(rows.size(), 5u) << job.log();
  EXPECT_EQ(rows[0], (Row{{"NAME", "a"}, {"VORNAME", ""}, {"ANREDE", ""}}));
  EXPECT_EQ(rows[1], (Row{{"NAME", "b"}, {"VORNAME", "c"}, {"ANREDE", "d"}}));
  EXPECT_EQ(rows[2], (Row{{"NAME", ""}, {"VORNAME", ""}, {"ANREDE", ""}}));
  EXPECT_EQ(rows[3], (Row{{"NAME", "Quoted"}, {"VORNAME", "with"}, {"ANREDE", "delimiter"}}));
  EXPECT_EQ(rows[4], (Row{{"NAME", "x"}, {"VORNAME", ""}, {"ANREDE", ""}}));
  EXPECT_TRUE(Contains(job.memo(), "6 records from CSV imported"));
  EXPECT_EQ(job.runs(), 0);
}

// The imported lines decide the encoding of the whole file: UTF-8 when every one of them is valid UTF-8 (with
// or without byte-order mark), Windows-1252 otherwise, as Excel on Windows writes CSV files.
TEST(CsvImport, FilesInUtf8OrWindows1252) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    std::vector<std::string> streets;
  };
  const std::vector<Case> cases = {
      {"Windows-1252", "M\xFCller;Stra\xDF" "e\r\n\x80 Gr\xF6\xDF" "e;\x84x\x93\r\n",
       {"M\xC3\xBCller", "\xE2\x82\xAC Gr\xC3\xB6\xC3\x9F" "e"}, {"Stra\xC3\x9F" "e", "\xE2\x80\x9Ex\xE2\x80\x9C"}},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBFM\xC3\xBCller;x\n\xE2\x82\xAC;y\n",
       {"M\xC3\xBCller", "\xE2\x82\xAC"}, {"x", "y"}},
      // One line that is not UTF-8 makes the file Windows-1252, also for its lines that would be UTF-8.
      {"mixed", "M\xC3\xBCller;x\nM\xFCller;y\n", {"M\xC3\x83\xC2\xBCller", "M\xC3\xBCller"}, {"x", "y"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path csv = dir / "kontakte.csv";
    WriteFile(csv, c.bytes);
    ImportJob job(CsvSection(csv, "NAME=1\nSTRASSE=2\n"));
    job.Import();
    EXPECT_EQ(ReadColumn(job.staging(), "NAME"), c.names) << c.what << "\n" << job.log();
    EXPECT_EQ(ReadColumn(job.staging(), "STRASSE"), c.streets) << c.what;
  }
}

// A line that fails is logged with its line of the file and the import goes on.
TEST(CsvImport, FailedLinesAreLoggedAndSkipped) {
  TempDir dir;
  const fs::path csv = dir / "fail.csv";
  WriteFile(csv, "ok1;1\nbad\nok2;2;3\n");
  ImportJob job(CsvSection(csv, "count=1\nNAME=1\nVORNAME=2\n"), {"/AUTO"});
  job.Import();
  const auto rows = ReadRows(job.staging(), {"NAME", "VORNAME"});
  ASSERT_EQ(rows.size(), 2u) << job.log();
  EXPECT_EQ(rows[1], (Row{{"NAME", "ok2"}, {"VORNAME", "2;3"}}));
  const std::string log = job.log();
  EXPECT_NE(log.find("(err): Rec. 2 CSV Import Error\n<time> (err): Column 2 is not among the 1 fields of the line"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(inf): 3 records from CSV imported"), std::string::npos);
  EXPECT_EQ(job.runs(), 1);  // a complete import with failed lines still starts the run
  EXPECT_EQ(job.job().FImportIncomplete, "1 line of the CSV file was not imported");

  // The next import that takes every line makes the staging table whole again.
  WriteFile(csv, "ok1;1\nok2;2\n");
  job.Import();
  EXPECT_EQ(job.job().FImportIncomplete, "");
}

// A NUL character inside a value (trimmed away at its ends) is refused like any value the table cannot store:
// the line fails naming its line and column, and its record stays out of the staging table.
TEST(CsvImport, NulCharacterInAValueFailsItsLine) {
  TempDir dir;
  const fs::path csv = dir / "nul.csv";
  WriteFile(csv, std::string("ok1;1\nNa\0me150;2\nok3;3\0\nok4;4\0x\n", 32));
  ImportJob job(CsvSection(csv, "NAME=1\nVORNAME=2\n"), {"/AUTO"});
  job.Import();
  const auto rows = ReadRows(job.staging(), {"NAME", "VORNAME"});
  EXPECT_EQ(rows, (std::vector<Row>{{{"NAME", "ok1"}, {"VORNAME", "1"}}, {{"NAME", "ok3"}, {"VORNAME", "3"}}}))
      << job.log();
  const std::string log = job.log();
  for (const std::string& failure : {csv.string() + ", line 2: column 1", csv.string() + ", line 4: column 2"}) {
    EXPECT_NE(log.find("(err): CSV file " + failure + " holds a NUL character, which a phone book cannot store"),
              std::string::npos)
        << log;
  }
  EXPECT_EQ(job.job().FImportIncomplete, "2 lines of the CSV file were not imported");
}

// The index file is dropped and built anew: it keeps its own owner, group and bits, not the table's.
TEST(CsvImport, RebuiltIndexFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other owners needs root";
  TempDir dir;
  const fs::path csv = dir / "a.csv";
  WriteFile(csv, "a\nb\n");
  ImportJob job(CsvSection(csv, "NAME=1\n"));
  const fs::path mdx = dbase::familyPath(job.staging(), "mdx");
  const uid_t nobody = 65534, daemon = 1;
  ASSERT_EQ(::chown(job.staging().c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chown(mdx.c_str(), daemon, daemon), 0);
  ASSERT_EQ(::chmod(mdx.c_str(), 0640), 0);
  job.Import();
  struct stat after {};
  ASSERT_EQ(::stat(mdx.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, daemon);
  EXPECT_EQ(after.st_gid, daemon);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(IndexesOf(job.staging()).size(), 2u);
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"a", "b"}));
}

TEST(CsvImport, MissingFileKeepsThePreviousStagingData) {
  TempDir dir;
  ImportJob job(CsvSection(dir / "missing.csv", "NAME=1\n"), {"/AUTO"});
  PutOldRecord(job.staging());
  job.Import();
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"Old"}));
  EXPECT_EQ(IndexesOf(job.staging()).size(), 2u);
  EXPECT_NE(job.log().find("(err): CSV Error: "), std::string::npos);
  EXPECT_EQ(job.runs(), 0);
  EXPECT_EQ(job.ui().closeRequests, 1);
  EXPECT_EQ(job.job().GetExitStatus(), engine::ExitStatus::RunErrors);
  EXPECT_TRUE(job.ui().IsEnabled(Control::Form));
}

TEST(CsvImport, UnusableDelimiterEndsTheImportBeforeTheTableChanges) {
  TempDir dir;
  const fs::path csv = dir / "a.csv";
  WriteFile(csv, "a\n");
  ImportJob job(CsvSection(csv, "delimiter=;;\n"));
  PutOldRecord(job.staging());
  job.Import();
  EXPECT_NE(job.log().find("(err): CSV Error: [CSV] delimiter \";;\" is not exactly one character"),
            std::string::npos);
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"Old"}));
}

TEST(CsvImport, StagingTableInUseEndsTheImport) {
  TempDir dir;
  const fs::path csv = dir / "a.csv";
  WriteFile(csv, "a\n");
  ImportJob job(CsvSection(csv), {"/AUTO"});
  dbase::DbaseTable holder;
  holder.open(job.staging(), dbase::Access::Shared);
  job.Import();
  EXPECT_NE(job.log().find("(err): Error deleting temporary input table for CSV"), std::string::npos);
  EXPECT_EQ(job.runs(), 0);
  EXPECT_EQ(job.job().GetExitStatus(), engine::ExitStatus::RunErrors);
}

TEST(Import, NeitherSectionActiveStillRunsTheClosingSteps) {
  ImportJob job("[Excel]\naktiv=0\n", {"/AUTO"});
  PutOldRecord(job.staging());
  job.Import();
  EXPECT_EQ(ReadColumn(job.staging(), "NAME"), (std::vector<std::string>{"Old"}));
  EXPECT_EQ(job.ui().statusPanels[1], "Getting data ready");
  EXPECT_EQ(job.runs(), 1);
}

TEST(Import, ScheduledJobStartsTheRunAfterAnImportByHand) {
  TempDir dir;
  const fs::path csv = dir / "a.csv";
  WriteFile(csv, "a\n");
  ImportJob job(CsvSection(csv) + "[Defaults]\nAuto=03:00\n");
  ASSERT_TRUE(job.job().FAutomode);
  job.Import();
  EXPECT_EQ(job.runs(), 1);
  job.ui().SetEnabled(Control::BitBtn2, false);
  job.Import();
  EXPECT_EQ(job.runs(), 1);  // Start disabled: no run
  EXPECT_EQ(job.ui().closeRequests, 0);  // and a scheduled program stays open
  job.ui().SetEnabled(Control::BitBtn2, true);
  fs::remove(csv);
  job.Import();
  EXPECT_EQ(job.runs(), 1);  // an import that did not complete starts no run
  EXPECT_NE(job.log().find("(err): The import did not complete; the job run is not started"), std::string::npos);
  EXPECT_EQ(job.ui().closeRequests, 0);
  EXPECT_EQ(job.job().GetExitStatus(), engine::ExitStatus::Success);
}

TEST(Import, BadActiveIndexIsLoggedAndTheTableStillOpens) {
  TempDir dir;
  const fs::path csv = dir / "a.csv";
  WriteFile(csv, "a\nb\n");
  ImportJob job(CsvSection(csv), {}, "IndexName=NOSUCH\n");
  job.Import();
  EXPECT_NE(job.log().find("(err): "), std::string::npos) << job.log();
  EXPECT_EQ(IndexesOf(job.staging()).size(), 2u);
  ASSERT_TRUE(job.job().Data.Table1->isOpen());
  EXPECT_EQ(job.job().Data.Table1->recordCount(), 2);
}

// [Quelle] IndexName may name the fields of a tag instead of the tag (here VORNAME for the tag FIRST), as the
// opening of the source allows: after the import the source is open again in that tag's order.
TEST(Import, FieldListAsActiveIndexReopensTheSourceInItsOrder) {
  TempDir dir;
  const fs::path csv = dir / "a.csv";
  WriteFile(csv, "b;2\na;9\nc;1\n");
  ImportJob job(CsvSection(csv, "count=1\nNAME=1\nVORNAME=2\n"), {}, "IndexName=VORNAME\n");
  job.job().Data.Table1->close();
  {
    dbase::DbaseTable table;
    table.open(job.staging(), dbase::Access::Exclusive);
    table.addIndex({"FIRST", "VORNAME", "", false, false});
  }
  job.Import();
  EXPECT_EQ(job.log().find("(err): "), std::string::npos) << job.log();
  db::TableDataSet& source = *job.job().Data.Table1;
  ASSERT_TRUE(source.isOpen()) << job.log();
  EXPECT_EQ(source.indexFieldNames(), "VORNAME");
  std::vector<std::string> order;
  for (source.first(); !source.eof(); source.next()) order.push_back(source.text("NAME") + source.text("VORNAME"));
  EXPECT_EQ(order, (std::vector<std::string>{"c1", "b2", "a9"}));
}

}  // namespace
}  // namespace harvelo::test
