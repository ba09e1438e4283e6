// The ASCII export's bytes, the structure listing and its printed lines, and the progress component.
#include <grp.h>
#include <gtest/gtest.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbase_test_support.h"
#include "platform/dbase/table_operations.h"
#include "platform/tables/table_error.h"
#include "tablekeeper/ascii_import/model/result_table.h"
#include "tablekeeper/model/db_progress.h"
#include "tablekeeper/model/main_frame_model.h"
#include "tablekeeper/model/structure_listing.h"
#include "tablekeeper_test_support.h"
#include "temp_dir.h"

namespace harvelo::tablekeeper {
namespace {

namespace fs = std::filesystem;
using harvelo::test::TempDir;
using test::ScriptedUi;

// The import's questions: never asked here.
class NoQuestions : public ImportQuestions {
 public:
  MismatchAnswer askTypeMismatch() override {
    ADD_FAILURE() << "type question";
    return MismatchAnswer::Cancel;
  }
  bool confirmReplace(const fs::path&) override { return false; }
  void showProgress(int) override {}
};

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::makePhoneBook(dir_ / "telefon.dbf", {"Meier", "Abel, Dr.", "Zander"});
    model_.FormCreate(dir_.path());
    model_.FileListBoxesChange("telefon.dbf");
  }
  std::string exported(bool csv, bool quote) {
    model_.SetCsvChecked(csv);
    model_.SetQuoteChecked(quote);
    ui_.fileAnswers = {dir_ / "out.txt"};
    model_.ExportbtnClick();
    return test::readFile(dir_ / "out.txt");
  }

  ScriptedUi ui_;
  dbase::CallbackRegistry session_;
  MainFrameModel model_{ui_, session_};
  TempDir dir_;
};

TEST_F(ExportTest, TabSeparatedInTheIndexOrderWithEveryFieldOfTheTable) {
  model_.IndexComboChange("NAME");
  EXPECT_EQ(exported(false, false),
            "NAME\tVORNAME\tTELEFON\tPLZ\tINFO\r\n"
            "Abel, Dr.\tV2\t0711 2\t70002\tMemo Abel, Dr.\r\n"
            "Meier\tV1\t0711 1\t70001\tMemo Meier\r\n"
            "Zander\tV3\t0711 3\t70003\tMemo Zander\r\n\r\n");
  ASSERT_EQ(ui_.fileRequests.size(), 1u);
  EXPECT_EQ(ui_.fileRequests[0].fileName, "*.txt");
  EXPECT_TRUE(ui_.fileRequests[0].overwritePrompt);
  EXPECT_TRUE(ui_.shown.empty());  // no warning for TXT
  // The user stays on the record and in the order they had.
  EXPECT_EQ(model_.Grid()->currentRow(), 0);
  EXPECT_EQ(model_.Panel1Caption(), "2 von 3");
  EXPECT_FALSE(model_.Grid()->eof());
  EXPECT_EQ(model_.Table1()->indexName(), "NAME");
}

TEST_F(ExportTest, CsvWithoutQuotesWarnsAndWritesCommasAsTheyAre) {
  ui_.confirmAnswers = {false};
  model_.SetCsvChecked(true);
  model_.ExportbtnClick();
  EXPECT_EQ(ui_.shown, (std::vector<std::string>{texts::kCsvWarning}));
  EXPECT_TRUE(ui_.fileRequests.empty());
  // A comma inside a value makes that line one field longer.
  std::string text = exported(true, false);
  EXPECT_EQ(ui_.shown.size(), 2u);
  EXPECT_EQ(ui_.fileRequests.back().fileName, "*.csv");
  EXPECT_EQ(text, "NAME,VORNAME,TELEFON,PLZ,INFO\r\nMeier,V1,0711 1,70001,Memo Meier\r\n"
                  "Abel, Dr.,V2,0711 2,70002,Memo Abel, Dr.\r\nZander,V3,0711 3,70003,Memo Zander\r\n\r\n");
  // Values in quotes keep their commas: no warning.
  EXPECT_EQ(exported(true, true),
            "\"NAME\",\"VORNAME\",\"TELEFON\",\"PLZ\",\"INFO\"\r\n"
            "\"Meier\",\"V1\",\"0711 1\",\"70001\",\"Memo Meier\"\r\n"
            "\"Abel, Dr.\",\"V2\",\"0711 2\",\"70002\",\"Memo Abel, Dr.\"\r\n"
            "\"Zander\",\"V3\",\"0711 3\",\"70003\",\"Memo Zander\"\r\n\r\n");
  EXPECT_EQ(ui_.shown.size(), 2u);
}

TEST_F(ExportTest, EmptyTableGivesTheHeaderAndTheEmptyLastLine) {
  model_.LeerenClick();
  EXPECT_EQ(exported(false, false), "NAME\tVORNAME\tTELEFON\tPLZ\tINFO\r\n\r\n");
}

TEST_F(ExportTest, AFileThatCannotBeWrittenFailsAndLeavesNothing) {
  ui_.fileAnswers = {dir_ / "no-folder" / "out.txt"};
  EXPECT_THROW(model_.ExportbtnClick(), std::runtime_error);
  EXPECT_EQ(ui_.busyDepth, 0);
  EXPECT_FALSE(fs::exists(dir_ / "no-folder"));
  // Cancelling the dialog writes nothing.
  model_.ExportbtnClick();
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

// A new export file gets what the umask leaves of 0666; a file written over keeps its owner, group and mode.
TEST_F(ExportTest, ExportFilesArePrivateWhereTheUserWantsThem) {
  const mode_t before = ::umask(077);
  exported(false, false);
  ::umask(before);
  struct stat created {};
  ASSERT_EQ(::stat((dir_ / "out.txt").c_str(), &created), 0);
  EXPECT_EQ(created.st_mode & 07777, 0600u);

  exported(false, false);  // under the usual umask 022 a new file would be 0644; this one was there
  ASSERT_EQ(::stat((dir_ / "out.txt").c_str(), &created), 0);
  EXPECT_EQ(created.st_mode & 07777, 0600u);

  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_TRUE(nobody && nogroup);
  ASSERT_EQ(::chown((dir_ / "out.txt").c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
  ASSERT_EQ(::chmod((dir_ / "out.txt").c_str(), 0640), 0);
  const std::string text = exported(false, false);
  EXPECT_NE(text.find("Zander"), std::string::npos);
  struct stat replaced {};
  ASSERT_EQ(::stat((dir_ / "out.txt").c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 07777, 0640u);
  EXPECT_EQ(replaced.st_uid, nobody->pw_uid);
  EXPECT_EQ(replaced.st_gid, nogroup->gr_gid);
}

// An export over a symbolic link writes the file the link points to; the link stays a link.
TEST_F(ExportTest, ExportOverALinkWritesThroughIt) {
  fs::create_directories(dir_ / "ziel");
  {
    std::ofstream old(dir_ / "ziel" / "liste.txt");
    old << "alt\n";
  }
  fs::create_symlink("ziel/liste.txt", dir_ / "out.txt");
  const std::string text = exported(false, false);
  EXPECT_TRUE(fs::is_symlink(dir_ / "out.txt"));
  EXPECT_EQ(fs::read_symlink(dir_ / "out.txt"), "ziel/liste.txt");
  EXPECT_EQ(test::readFile(dir_ / "ziel" / "liste.txt"), text);
  EXPECT_NE(text.find("Zander"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "ziel"), fs::directory_iterator()), 1);
}

// The quoted CSV form is read back whole by another CSV reader (python3's csv module): a quote inside a value
// is doubled, a line break stays inside the quotes.
TEST_F(ExportTest, QuotedCsvIsReadBackWholeByAnotherCsvReader) {
  tables::Table& table = *model_.Table1();
  table.first();
  table.edit();
  table.setText(0, "Anna \"Nina\"");
  table.setText(4, "Zeile 1\r\nZeile 2, \"zitiert\"\nZeile 3");
  table.post();
  const std::string text = exported(true, true);
  // One line per row as python3 reads it, each row as a JSON list.
  const std::string rows = dbase::test::runProgram(
      {"/usr/bin/python3", "-c",
       "import csv, json, sys\n"
       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
       "    for row in csv.reader(f): print(json.dumps(row))\n",
       (dir_ / "out.txt").string()});
  EXPECT_EQ(rows, R"(["NAME", "VORNAME", "TELEFON", "PLZ", "INFO"]
["Anna \"Nina\"", "V1", "0711 1", "70001", "Zeile 1\r\nZeile 2, \"zitiert\"\nZeile 3"]
["Abel, Dr.", "V2", "0711 2", "70002", "Memo Abel, Dr."]
["Zander", "V3", "0711 3", "70003", "Memo Zander"]
[]
)") << text;
}

// The quoted CSV the export writes comes back whole through the ASCII import: doubled quotes, semicolons,
// commas, memo line breaks and leading zeros; the records (and the start line's count) are the table's
// records, not the file's lines; the import adds no record for the export's last empty line. Both tables
// are read by dbfread.
TEST_F(ExportTest, QuotedCsvComesBackWholeThroughTheAsciiImport) {
  dbase::createTable(dir_ / "werte.dbf", {{"NAME", 'C', 30, 0},
                                          {"FIRMA", 'C', 40, 0},
                                          {"NOTIZ", 'M', 10, 0},
                                          {"TELEFON", 'C', 15, 0},
                                          {"PLZ", 'N', 5, 0}});
  {
    auto t = tables::openTable(dir_ / "werte.dbf", tables::Access::Exclusive);
    const std::vector<std::vector<std::string>> rows{
        {"sagt \"Hallo\"; geht", "Müller; Söhne, GmbH", "Zeile 1\r\nZeile 2; \"zitiert\"\nZeile 3", "0301234567",
         "70173"},
        {"\"", "a,b", "1;\"zwei\r\nZeilen\"", "01099", "1"},
        {"Ende\"\"", "\"\"x\"\"", "", "089 1234", "0"}};
    for (const auto& row : rows) {
      t->append();
      for (std::size_t i = 0; i < row.size(); ++i)
        if (!row[i].empty()) t->setText(i, row[i]);
      t->post();
    }
    t->close();
  }
  model_.FileListBoxesChange("werte.dbf");
  exported(true, true);

  ImportWizardModel wizard;
  wizard.loadFile(dir_ / "out.txt");
  EXPECT_EQ(wizard.proposedFormat(), FileFormat::Delimited);
  wizard.delimiters().comma = true;
  wizard.delimiters().firstRowNames = true;
  EXPECT_EQ(wizard.lines().size(), 4u);  // the header and three records, on eight lines
  wizard.BuildTypeGrid();
  NoQuestions questions;
  ASSERT_TRUE(CreateResultTable(wizard, questions, dir_ / "zurueck.dbf"));
  const std::string fields = "NAME,FIRMA,NOTIZ,TELEFON,PLZ";
  const std::string original = dbase::test::dbfreadRows(dir_ / "werte.dbf", fields);
  EXPECT_EQ(dbase::test::dbfreadRows(dir_ / "zurueck.dbf", fields), original);
  EXPECT_NE(original.find("sagt \"Hallo\"; geht|Müller; Söhne, GmbH|Zeile 1\r\nZeile 2; \"zitiert\"\nZeile 3"),
            std::string::npos)
      << original;
  EXPECT_NE(original.find("|0301234567|70173"), std::string::npos) << original;
}

TEST(ExportLineTest, Quoting) {
  EXPECT_EQ(exportLine({"Meier", "0711 4711"}, {false, false}), "Meier\t0711 4711");
  EXPECT_EQ(exportLine({"a\"b", "", "c\r\nd"}, {true, true}), "\"a\"\"b\",\"\",\"c\r\nd\"");
  // The TAB and the unquoted forms write quotes as they are.
  EXPECT_EQ(exportLine({"a\"b", ""}, {false, true}), "\"a\"b\"\t\"\"");
  EXPECT_EQ(exportLine({"a\"b", "c,d"}, {true, false}), "a\"b,c,d");
  EXPECT_EQ(exportLine({}, {true, false}), "");
}

TEST(StructureTest, FieldsIndexesAndTypeTexts) {
  using tables::FieldType;
  std::vector<tables::FieldInfo> fields{
      {"NAME", FieldType::String, 20, 0}, {"PLZ", FieldType::Float, 5, 0}, {"ID", FieldType::AutoIncrement, 0, 0}};
  std::vector<tables::IndexInfo> indexes{{"NAME", {"NAME"}, false, "NAME"}, {"PLZID", {"PLZ", "ID"}, false, ""}};
  StructureGrid grid = describeStructure(fields, indexes);
  ASSERT_EQ(grid.rows.size(), 9u);  // header, 3 fields, 2 empty, heading, 2 indexes
  EXPECT_EQ(grid.rows[0], (StructureRow{"", "Name", "Typ", "Länge", "Schlüssel"}));
  EXPECT_EQ(grid.rows[1], (StructureRow{"1", "NAME", "Zeichen", "20", "*"}));
  EXPECT_EQ(grid.rows[2], (StructureRow{"2", "PLZ", "Fließkomma", "5", "*"}));
  EXPECT_EQ(grid.rows[3], (StructureRow{"3", "ID", "", "0", "*"}));  // no text, not the one above
  EXPECT_EQ(grid.rows[4], StructureRow{});
  EXPECT_EQ(grid.indexesRow, 6);
  EXPECT_EQ(grid.rows[6][1], "Gefundene Indexe");
  EXPECT_EQ(grid.rows[8][1], "PLZID");
  EXPECT_EQ(emptyStructure().rows.size(), 1u);

  const std::pair<FieldType, const char*> texts[] = {
      {FieldType::Unknown, "Unbekannt"}, {FieldType::SmallInt, "SmallInt"}, {FieldType::Integer, "Numerisch"},
      {FieldType::Word, "Word"},         {FieldType::Boolean, "Logisch"},    {FieldType::Currency, "Währung"},
      {FieldType::Bcd, "BCD"},           {FieldType::Date, "Datum"},         {FieldType::Time, "Zeit"},
      {FieldType::DateTime, "DatumZeit"}, {FieldType::Bytes, "Bytes"},      {FieldType::VarBytes, "VarBytes"},
      {FieldType::Blob, "Blob"},         {FieldType::Memo, "Memo"},          {FieldType::Graphic, "Graphic"},
      {FieldType::FormattedMemo, ""},    {FieldType::ParadoxOle, ""},        {FieldType::DbaseOle, ""},
      {FieldType::TypedBinary, ""}};
  for (auto [type, text] : texts) EXPECT_EQ(typeText(type), text);
}

TEST(StructureTest, PrintedLinesAreFixedPieces) {
  using tables::FieldType;
  StructureGrid grid = describeStructure(
      {{"NACHNAME_LANG", FieldType::String, 40, 0}, {"BETRAG", FieldType::Bcd, 8, 2}},
      {{"EIN_SEHR_LANGER_INDEXNAME", {"BETRAG"}, false, ""}});
  auto lines = printLines(grid);
  auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].text, blanks(5) + "Name" + blanks(11) + "Typ" + blanks(10) + "Länge" + blanks(5) + "Schlüssel ");
  EXPECT_EQ(lines[1].text, "1" + blanks(4) + "NACHNAME_LANG" + blanks(2) + "Zeichen" + blanks(8) + "40" + blanks(8) + blanks(4));
  // "BCD" and ten blanks: a piece of 13 characters, so the columns do not line up.
  EXPECT_EQ(lines[2].text, "2" + blanks(4) + "BETRAG" + blanks(9) + "BCD" + blanks(10) + "8" + blanks(9) + "*" + blanks(4));
  EXPECT_FALSE(lines[3].indexesHeading);
  EXPECT_EQ(lines[3].text.size(), 5u + 80 + 10 + 10 + 4);
  EXPECT_TRUE(lines[5].indexesHeading);
  EXPECT_EQ(lines[5].text, "Gefundene Indexe" + std::string(10 + 10 + 4, ' '));
  EXPECT_EQ(lines[6].text, blanks(5) + "EIN_SEHR_LANGER_INDEXNAME" + blanks(80 - 25) + blanks(24));
  EXPECT_EQ(pageHeading("TELEFON.DBF", "31.12.2024", 2), "TELEFON.DBF    Datum: 31.12.2024, Seite: 2");
}

TEST(StructureTest, FromAnOpenDbaseTable) {
  TempDir dir;
  test::makePhoneBook(dir / "t.dbf", {"A"});
  auto t = tables::openTable(dir / "t.dbf", tables::Access::ReadOnly);
  StructureGrid grid = describeStructure(*t);
  ASSERT_EQ(grid.rows.size(), 1u + 5 + 2 + 1 + 2);
  EXPECT_EQ(grid.rows[4], (StructureRow{"4", "PLZ", "Fließkomma", "5", "*"}));
  EXPECT_EQ(grid.rows[5], (StructureRow{"5", "INFO", "Memo", "10", ""}));
  // A number field's decimals; dates, logical and memo fields with the width dBase stores them in.
  dbase::createTable(
      dir / "typen.dbf",
      {{"BETRAG", 'N', 20, 2}, {"ANZAHL", 'N', 20, 0}, {"AM", 'D', 8, 0}, {"AKTIV", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}});
  auto typen = tables::openTable(dir / "typen.dbf", tables::Access::ReadOnly);
  std::vector<std::string> lengths;
  for (const auto& row : describeStructure(*typen).rows) lengths.push_back(row[3]);
  EXPECT_EQ(lengths, (std::vector<std::string>{"Länge", "20,2", "20", "8", "1", "10", "", "", ""}));
}

TEST(ProgressTest, ModeActivationAndReports) {
  dbase::CallbackRegistry session;
  TDBProgress progress(session);
  EXPECT_FALSE(session.isRegistered(dbase::CallbackType::GeneralProgress));
  progress.SetActive(true);
  EXPECT_TRUE(session.isRegistered(dbase::CallbackType::GeneralProgress));
  // Switching the mode of an active component registers the other kind.
  progress.SetMode(TRunMode::rmCancelQuery);
  EXPECT_FALSE(session.isRegistered(dbase::CallbackType::GeneralProgress));
  EXPECT_TRUE(session.isRegistered(dbase::CallbackType::CancelQuery));
  // A registration the session no longer knows: deactivating raises nothing.
  session.unregisterCallback(dbase::CallbackType::CancelQuery);
  EXPECT_NO_THROW(progress.SetActive(false));
  EXPECT_FALSE(progress.Active());

  progress.SetMode(TRunMode::rmGenProgress);
  progress.SetActive(true);
  std::vector<std::string> seen;
  bool stop = false;
  progress.OnStatusChange = [&](TDBProgress& p, bool& abort) {
    seen.push_back(std::to_string(p.PercentDone()) + ":" + p.Message());
    abort = stop;
  };
  auto report = session.progress();
  EXPECT_TRUE(report(-1, "Emptying table"));
  EXPECT_TRUE(report(40, std::string(200, 'x')));
  stop = true;
  EXPECT_FALSE(report(50, "Packing"));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "-1:Emptying table");
  EXPECT_EQ(seen[1], "40:" + std::string(127, 'x'));
  progress.SetActive(false);
  {
    TDBProgress scoped(session);
    scoped.SetActive(true);
    EXPECT_TRUE(session.isRegistered(dbase::CallbackType::GeneralProgress));
  }
  // Destroying an active component unregisters it.
  EXPECT_FALSE(session.isRegistered(dbase::CallbackType::GeneralProgress));
}

}  // namespace
}  // namespace harvelo::tablekeeper
