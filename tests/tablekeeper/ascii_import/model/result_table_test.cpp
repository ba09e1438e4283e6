// The result table of the ASCII import: field definitions from the type grid, the type question, replacing
// an existing table, and the values copied into it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <deque>
#include <fstream>

#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbase_table.h"
#include "tablekeeper/ascii_import/model/result_table.h"
#include "german_locale.h"
#include "temp_dir.h"

namespace harvelo::tablekeeper {
namespace {

namespace fs = std::filesystem;
using dbase::Access;
using dbase::DbaseTable;
using harvelo::test::GermanLocale;

// Answers from a script and records what was asked.
class ScriptedQuestions : public ImportQuestions {
 public:
  // Answers are taken from the front in order; when the queue is empty every further question is
  // answered Ok.
  std::deque<MismatchAnswer> mismatchAnswers;
  bool replace = true;
  int mismatchQuestions = 0;
  int replaceQuestions = 0;
  // Every percent value reported during one creation, in order.
  std::vector<int> progress;

  MismatchAnswer askTypeMismatch() override {
    ++mismatchQuestions;
    if (mismatchAnswers.empty()) return MismatchAnswer::Ok;
    auto a = mismatchAnswers.front();
    mismatchAnswers.pop_front();
    return a;
  }
  bool confirmReplace(const fs::path&) override {
    ++replaceQuestions;
    return replace;
  }
  void showProgress(int percent) override { progress.push_back(percent); }
};

// Builds a comma-delimited model with its type grid ready; the path only names the source.
ImportWizardModel delimited(std::vector<std::string> lines, bool header = false) {
  ImportWizardModel model;
  model.loadLines(std::move(lines), "/tmp/import.csv");
  model.setFormat(FileFormat::Delimited);
  model.delimiters().comma = true;
  model.delimiters().firstRowNames = header;
  model.BuildTypeGrid();
  return model;
}

// Lists each field as name, type letter, length and, if any, decimals, e.g. "FIELD3 N20.2;".
std::string structure(const fs::path& table) {
  DbaseTable t;
  t.open(table, Access::ReadOnly);
  std::string out;
  for (const auto& f : t.fields())
    out += f.name + " " + f.type + std::to_string(f.length) + (f.decimals ? "." + std::to_string(f.decimals) : "") + ";";
  return out;
}

// Reads the text of every field of every record in table order.
std::vector<std::vector<std::string>> records(const fs::path& table) {
  DbaseTable t;
  t.open(table, Access::ReadOnly);
  std::vector<std::vector<std::string>> rows;
  for (t.first(); !t.eof(); t.next()) {
    std::vector<std::string> row;
    for (const auto& f : t.fields()) row.push_back(t.text(f.name));
    rows.push_back(row);
  }
  return rows;
}

TEST(ImportResultTable, FieldsFromDetectedTypesAndValuesWithPointAndSlash) {
  // How numbers and dates are read must not depend on the C library locale; without a German
  // locale the test still runs, with a note.
  harvelo::test::TempDir dir;
  // A German locale (as a Qt program takes it from its user) must not change how numbers and dates are read.
  GermanLocale german(dir.path());
  if (!german.active()) std::cerr << "note: no German locale here; numbers are checked in the C locale only\n";
  // Expected detection: the text column gets C6 from the six characters of "Schulz" and "Ötztal";
  // integers give N20, the float column N20.2 from "3.25", so "0.5" comes back as "0.50"; dates in
  // day/month/year order are stored as ISO dates, "1/2/03" becoming 2003-02-01.
  auto model = delimited({"Meier,12,3.25,12/05/1998", "Schulz,-7,0.5,1/2/03", "Ötztal,0,7,31/12/1999"});
  ScriptedQuestions q;
  ASSERT_TRUE(CreateResultTable(model, q, dir / "neu.dbf"));
  EXPECT_EQ(structure(dir / "neu.dbf"), "FIELD1 C6;FIELD2 N20;FIELD3 N20.2;FIELD4 D8;");
  auto rows = records(dir / "neu.dbf");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Meier", "12", "3.25", "1998-05-12"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Schulz", "-7", "0.50", "2003-02-01"}));
  EXPECT_EQ(rows[2][0], "Ötztal");
  EXPECT_EQ(q.mismatchQuestions, 0);
  EXPECT_EQ(q.replaceQuestions, 0);
  // The progress report ends with -1 once filling is done.
  EXPECT_EQ(q.progress.back(), -1);
}

TEST(ImportResultTable, HeaderRowGivesTheFieldNamesAndIsNotImported) {
  harvelo::test::TempDir dir;
  auto model = delimited({"Name,Ort", "Meier,Bonn", "Schulz,Ulm"}, true);
  ScriptedQuestions q;
  ASSERT_TRUE(CreateResultTable(model, q, dir / "kopf.dbf"));
  // Header names are taken upper case; the widths come from the data lines only: "Schulz" gives 6,
  // "Bonn" 4.
  EXPECT_EQ(structure(dir / "kopf.dbf"), "NAME C6;ORT C4;");
  EXPECT_EQ(records(dir / "kopf.dbf").size(), 2u);
}

TEST(ImportResultTable, EveryLineFromTheStartLineBecomesARecord) {
  harvelo::test::TempDir dir;
  auto model = delimited({"a", "b", "c"});
  ScriptedQuestions q;
  ASSERT_TRUE(CreateResultTable(model, q, dir / "drei.dbf"));
  EXPECT_EQ(records(dir / "drei.dbf").size(), 3u);
  model.setStartLine(2);
  model.BuildTypeGrid();
  ASSERT_TRUE(CreateResultTable(model, q, dir / "zwei.dbf"));
  EXPECT_EQ(records(dir / "zwei.dbf"), (std::vector<std::vector<std::string>>{{"b"}, {"c"}}));
}

TEST(ImportResultTable, TypeChoices) {
  harvelo::test::TempDir dir;
  auto model = delimited({"10115,Dresden,711,1/2/2003", "70173,Stuttgart,89,3/4/2005"});

  // Number on a text column asks; Cancel creates nothing.
  model.setTypeChoice(2, type_choice::kNumber);
  ScriptedQuestions cancel;
  cancel.mismatchAnswers = {MismatchAnswer::Cancel};
  EXPECT_FALSE(CreateResultTable(model, cancel, dir / "t.dbf"));
  EXPECT_EQ(cancel.mismatchQuestions, 1);
  EXPECT_FALSE(fs::exists(dir / "t.dbf"));

  // OK keeps the text field; Text makes a number column text; Skip leaves the column out; a date order.
  model.setTypeChoice(1, type_choice::kText);
  model.setTypeChoice(3, type_choice::kSkip);
  model.setTypeChoice(4, type_choice::date("M/D/Y"));
  ScriptedQuestions ok;
  ASSERT_TRUE(CreateResultTable(model, ok, dir / "t.dbf"));
  EXPECT_EQ(ok.mismatchQuestions, 1);
  EXPECT_EQ(structure(dir / "t.dbf"), "FIELD1 C5;FIELD2 C9;FIELD3 D8;");
  EXPECT_EQ(records(dir / "t.dbf")[0], (std::vector<std::string>{"10115", "Dresden", "2003-01-02"}));

  // All answers every later question of the run.
  model.setTypeChoice(1, type_choice::date("D/M/Y"));
  model.setTypeChoice(3, type_choice::kNumber);  // an integer column: no question
  ScriptedQuestions all;
  all.mismatchAnswers = {MismatchAnswer::All};
  ASSERT_TRUE(CreateResultTable(model, all, dir / "u.dbf"));
  EXPECT_EQ(all.mismatchQuestions, 1);
  EXPECT_EQ(structure(dir / "u.dbf"), "FIELD1 N20;FIELD2 C9;FIELD3 N20;FIELD4 D8;");
}

// Telephone numbers and postcodes with leading zeros, left on "Auto", come over as the texts they are:
// delimited, quoted and in fixed columns; "0", "0.5" and "-0.5" stay numbers.
TEST(ImportResultTable, LeadingZerosStayUnderAuto) {
  harvelo::test::TempDir dir;
  // Values with a leading zero become text fields, the quoted "01234" too, while "0" stays an
  // integer and "0.5" and "-0.5" give one decimal (N20.1).
  auto model = delimited({"0301234567,01099,\"01234\",0,0.5", "0891234,10115,\"7\",12,-0.5"});
  ScriptedQuestions q;
  ASSERT_TRUE(CreateResultTable(model, q, dir / "nummern.dbf"));
  EXPECT_EQ(structure(dir / "nummern.dbf"), "FIELD1 C10;FIELD2 C5;FIELD3 C5;FIELD4 N20;FIELD5 N20.1;");
  EXPECT_EQ(records(dir / "nummern.dbf"),
            (std::vector<std::vector<std::string>>{{"0301234567", "01099", "01234", "0", "0.5"},
                                                   {"0891234", "10115", "7", "12", "-0.5"}}));
  EXPECT_EQ(q.mismatchQuestions, 0);

  ImportWizardModel fixed;
  fixed.loadLines({"0301234567 01099", "0711       70173"}, "/tmp/fest.txt");
  fixed.setFormat(FileFormat::FixedWidth);
  // The break at column 12 splits the phone number from the postcode; both columns stay text and
  // come back without the blanks that fill the fixed columns.
  fixed.breaks().add(12);
  fixed.BuildTypeGrid();
  ASSERT_TRUE(CreateResultTable(fixed, q, dir / "fest.dbf"));
  EXPECT_EQ(records(dir / "fest.dbf"),
            (std::vector<std::vector<std::string>>{{"0301234567", "01099"}, {"0711", "70173"}}));
}

TEST(ImportResultTable, AnExistingTableIsReplacedOnlyWhenConfirmed) {
  harvelo::test::TempDir dir;
  auto model = delimited({"a,1"});
  ScriptedQuestions q;
  ASSERT_TRUE(CreateResultTable(model, q, dir / "da.dbf"));
  auto other = delimited({"x,y,z"});
  ScriptedQuestions no;
  // Refusing the replacement returns false and leaves the old table and its record as they were; a
  // confirmed replacement gets the new three-field structure.
  no.replace = false;
  EXPECT_FALSE(CreateResultTable(other, no, dir / "da.dbf"));
  EXPECT_EQ(no.replaceQuestions, 1);
  EXPECT_EQ(records(dir / "da.dbf"), (std::vector<std::vector<std::string>>{{"a", "1"}}));
  ScriptedQuestions yes;
  ASSERT_TRUE(CreateResultTable(other, yes, dir / "da.dbf"));
  EXPECT_EQ(records(dir / "da.dbf"), (std::vector<std::vector<std::string>>{{"x", "y", "z"}}));
}

TEST(ImportResultTable, AValueThatDoesNotFitStopsTheFillingAndKeepsWhatWasWritten) {
  harvelo::test::TempDir dir;
  // "711-12" is classed as an integer, so after skipping "Kopf" the column becomes a number field
  // that this value cannot fill.
  auto model = delimited({"Kopf", "1", "2", "711-12", "4"});
  model.setStartLine(2);
  model.BuildTypeGrid();
  ScriptedQuestions q;
  try {
    CreateResultTable(model, q, dir / "halb.dbf");
    ADD_FAILURE() << "711-12 went into a number field";
  } catch (const dbase::DbaseError& e) {
    EXPECT_EQ(e.code(), dbase::ErrorCode::ValueInvalid);
    EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("711-12"), std::string::npos) << e.what();
  }
  // Records written before the failing line stay in the table, and progress still ends with -1.
  EXPECT_EQ(records(dir / "halb.dbf"), (std::vector<std::vector<std::string>>{{"1"}, {"2"}}));
  EXPECT_EQ(q.progress.back(), -1);
}

TEST(ImportResultTable, NamesAndColumnsTheEngineCannotTakeFailBeforeAnythingIsCreated) {
  harvelo::test::TempDir dir;
  ScriptedQuestions q;
  // Three failures are found before any file is made: a field name with a blank, a header with no
  // data line, and a 300-character value too long for a text field.
  auto badName = delimited({"Post Leitzahl,Ort", "1,a"}, true);
  EXPECT_THROW(CreateResultTable(badName, q, dir / "a.dbf"), dbase::DbaseError);
  auto onlyHeader = delimited({"Name,Ort"}, true);
  EXPECT_THROW(CreateResultTable(onlyHeader, q, dir / "b.dbf"), dbase::DbaseError);
  auto longText = delimited({std::string(300, 'x')});
  EXPECT_THROW(CreateResultTable(longText, q, dir / "c.dbf"), dbase::DbaseError);
  EXPECT_FALSE(fs::exists(dir / "a.dbf"));
  EXPECT_FALSE(fs::exists(dir / "b.dbf"));
  EXPECT_FALSE(fs::exists(dir / "c.dbf"));
}

TEST(ImportResultTable, FilesInWindows1252AndUtf8GiveTheSameTable) {
  harvelo::test::TempDir dir;
  // The same table in Windows-1252 with CRLF and in UTF-8 with LF; the literals are split after
  // "\xDF" so the hex escape does not take the "e".
  std::ofstream(dir / "ansi.csv", std::ios::binary) << "M\xFCller;K\xF6ln\r\nStra\xDF" "e;\xC4rger\r\n";
  std::ofstream(dir / "utf8.csv", std::ios::binary) << "M\xC3\xBCller;K\xC3\xB6ln\nStra\xC3\x9F" "e;\xC3\x84rger\n";
  for (const char* name : {"ansi", "utf8"}) {
    ImportWizardModel model;
    model.loadFile(dir / (std::string(name) + ".csv"));
    model.delimiters().semicolon = true;
    model.BuildTypeGrid();
    ScriptedQuestions q;
    ASSERT_TRUE(CreateResultTable(model, q, dir / (std::string(name) + ".dbf")));
    EXPECT_EQ(records(dir / (std::string(name) + ".dbf")),
              (std::vector<std::vector<std::string>>{{"Müller", "Köln"}, {"Straße", "Ärger"}}))
        << name;
    // Widths count characters: "Müller" gives C6 although its UTF-8 form has 7 bytes.
    EXPECT_EQ(structure(dir / (std::string(name) + ".dbf")), "FIELD1 C6;FIELD2 C5;") << name;
  }
}

TEST(ImportResultTable, ImportedTableNameWhenTheOutputNameIsTheImportFile) {
  // An empty directory leaves the given output path as it is; only an output name equal to the
  // import file's name, case included, becomes IMPORTED.DBF in the directory.
  EXPECT_EQ(ResultTablePath("", "/data/neu.dbf", "/in/adressen.txt"), fs::path("/data/neu.dbf"));
  EXPECT_EQ(ResultTablePath("/data", "adressen.txt", "/in/adressen.txt"), fs::path("/data/IMPORTED.DBF"));
  EXPECT_EQ(ResultTablePath("/data", "Adressen.txt", "/in/adressen.txt"), fs::path("/data/Adressen.txt"));
}

TEST(ImportResultTable, DatesInTheChosenOrder) {
  // The third argument is the year used to fill in years: a missing year gives 2025, "98" gives
  // 1998 and "25" gives 2025.
  EXPECT_EQ(ImportDate("12/05/1998", "D/M/Y", 2025), "1998-05-12");
  EXPECT_EQ(ImportDate("12/05/1998", "M/D/Y", 2025), "1998-12-05");
  EXPECT_EQ(ImportDate("1998/05/12", "Y/M/D", 2025), "1998-05-12");
  EXPECT_EQ(ImportDate("1/2", "D/M/Y", 2025), "2025-02-01");
  EXPECT_EQ(ImportDate("1/2/98", "D/M/Y", 2025), "1998-02-01");
  EXPECT_EQ(ImportDate("1/2/25", "D/M/Y", 2025), "2025-02-01");
  // No date comes back for an impossible day, an empty part or more than three parts.
  EXPECT_FALSE(ImportDate("31/02/2000", "D/M/Y", 2025));
  EXPECT_FALSE(ImportDate("1//2", "D/M/Y", 2025));
  EXPECT_FALSE(ImportDate("1/2/3/4", "D/M/Y", 2025));
}

}  // namespace
}  // namespace harvelo::tablekeeper
