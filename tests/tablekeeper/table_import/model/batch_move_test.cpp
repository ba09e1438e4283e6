// The batch move of the table-to-table import between dBase and Paradox tables, in both directions.
#include <gtest/gtest.h>

#include "dbase_test_support.h"
#include "paradox_test_support.h"
#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "platform/tables/table.h"
#include "platform/tables/table_error.h"
#include "tablekeeper/table_import/model/batch_move.h"
#include "tablekeeper/table_import/model/import_form_model.h"
#include "temp_dir.h"

namespace harvelo::tablekeeper {
namespace {

namespace fs = std::filesystem;
using paradox::test::Row;
using paradox::test::TableSpec;

// Every table built here has the same six fields: character, numeric, date, logical and memo. An
// empty string in a row leaves that field unset, and it later reads back as "<null>". The path is
// returned so a call can both create a table and name it.
fs::path dbaseTable(const fs::path& file, const std::vector<std::vector<std::string>>& rows) {
  dbase::createTable(file, {{"NAME", 'C', 20, 0}, {"ORT", 'C', 20, 0}, {"PLZ", 'N', 5, 0}, {"GEBURT", 'D', 8, 0},
                            {"AKTIV", 'L', 1, 0}, {"INFO", 'M', 10, 0}});
  dbase::DbaseTable t;
  t.open(file, dbase::Access::Exclusive);
  for (const auto& row : rows) {
    t.append();
    for (std::size_t i = 0; i < row.size(); ++i)
      if (!row[i].empty()) t.setText(t.fields()[i].name, row[i]);
    t.post();
  }
  return file;
}

// Opens any supported table type read-only and returns every record as text, writing null values
// as "<null>". The empty() check makes an empty table give no rows at all.
std::vector<std::vector<std::string>> rowsOf(const fs::path& file) {
  auto table = tables::openTable(file, tables::Access::ReadOnly);
  std::vector<std::vector<std::string>> rows;
  for (table->first(); !table->empty() && !table->eof(); table->next()) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < table->fields().size(); ++i) row.push_back(table->isNull(i) ? "<null>" : table->text(i));
    rows.push_back(row);
    if (table->eof()) break;
  }
  return rows;
}

TEST(BatchMove, DbaseIntoAKeyedParadoxTableSkipsAndCountsDuplicateKeys) {
  harvelo::test::TempDir dir;
  // Two source records carry the name Meier. The destination below is keyed, so the second Meier
  // (Ulm) collides with the first.
  auto source = dbaseTable(dir / "quelle.dbf", {{"Meier", "Bonn", "53111", "1970-05-04", "T", std::string(300, 'i')},
                                               {"Adler", "Köln", "", "", "F", ""},
                                               {"Meier", "Ulm", "89073", "", "", ""}});
  auto destination = dir / "ziel.db";
  // The key setting of 1 makes the destination keyed, which is what turns the repeated Meier into
  // a key violation. The destination already holds Zander.
  paradox::test::writePxlibTable(destination,
                                 TableSpec{{{"Name", 'A', 20}, {"Ort", 'A', 20}, {"Plz", 'I'}, {"Geburt", 'D'},
                                            {"Aktiv", 'L'}, {"Notiz", 'M', 11}},
                                           1},
                                 {{"Zander", "Kiel"}});
  auto src = tables::openTable(source, tables::Access::ReadOnly);
  auto dst = tables::openTable(destination, tables::Access::Shared);
  // Each mapping line has the form destination=source: Paradox Name receives dBase NAME.
  auto result = BatchMoveAppend(*src, *dst,
                                {"Name=NAME", "Ort=ORT", "Plz=PLZ", "Geburt=GEBURT", "Aktiv=AKTIV", "Notiz=INFO"});
  // Worked count: 3 source records give 2 appended (Meier/Bonn and Adler) and 1 skipped
  // (Meier/Ulm). The one problem line names the record by its Meier value.
  EXPECT_EQ(result.appended, 2u);
  EXPECT_EQ(result.skipped, 1u);
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_NE(result.problems[0].find("Meier"), std::string::npos) << result.problems[0];
  dst->close();
  auto rows = rowsOf(destination);
  ASSERT_EQ(rows.size(), 3u);
  // Records read back in key order: Adler, Meier, then the existing Zander. The empty PLZ, GEBURT
  // and INFO come over as null rather than as zero or blank.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Adler", "Köln", "<null>", "<null>", "F", "<null>"}));
  // The 300-character memo arrives whole, even though the destination memo was declared with size
  // 11.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Meier", "Bonn", "53111", "1970-05-04", "T", std::string(300, 'i')}));
  EXPECT_EQ(rows[2][0], "Zander");
  // Two further checks run on the written file: an independent reader must see 3 records, and the
  // primary index check must return an empty string.
  EXPECT_EQ(paradox::test::pxlibRows(destination).size(), 3u);
  EXPECT_EQ(paradox::test::checkPrimaryIndex(destination, dir / "ziel.px"), "");
}

TEST(BatchMove, ParadoxIntoDbaseConvertsThroughText) {
  harvelo::test::TempDir dir;
  auto source = dir / "quelle.db";
  paradox::test::writePxlibTable(source,
                                 TableSpec{{{"Name", 'A', 20}, {"Plz", 'I'}, {"Geburt", 'D'}, {"Notiz", 'M', 11}}, 0, 850},
                                 {{"M\x81ller", "1067", "1999-12-31", std::string(5000, 'x')}, {"Leer", "", "", ""}});
  auto destination = dbaseTable(dir / "ziel.dbf", {});
  auto src = tables::openTable(source, tables::Access::ReadOnly);
  auto dst = tables::openTable(destination, tables::Access::Shared);
  // All values pass through text on their way into the dBase fields. For example, the integer 1067
  // becomes "1067" in the numeric PLZ field.
  auto result = BatchMoveAppend(*src, *dst, {"NAME=Name", "PLZ=Plz", "GEBURT=Geburt", "INFO=Notiz"});
  EXPECT_EQ(result.appended, 2u);
  EXPECT_EQ(result.skipped, 0u);
  dst->close();
  auto rows = rowsOf(destination);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "Müller");
  EXPECT_EQ(rows[0][2], "1067");
  EXPECT_EQ(rows[0][3], "1999-12-31");
  // The 5000-character Paradox memo comes over whole into a dBase memo declared with size 10.
  EXPECT_EQ(rows[0][5], std::string(5000, 'x'));
  // The Leer record's empty Plz becomes a null PLZ rather than 0.
  EXPECT_EQ(rows[1][2], "<null>");
}

// A date out of range (day -366) and a blank BCD (first byte 06): every record comes over, the date as an
// empty value that is counted with its reason, the blank BCD as an empty value without a word.
TEST(BatchMove, SourceValuesThatCannotBeReadComeOverEmptyAndAreCounted) {
  harvelo::test::TempDir dir;
  auto source = dir / "typen.db";
  // The test writes raw bytes for one value, bypassing the normal text conversion.
  std::string blankBcd(17, '\0');
  blankBcd[0] = 0x06;
  // The extra entry pairs record index 3 (Vier) with field index 2 (Betrag). Vier's WERT reading
  // back null in rows[3] confirms this.
  paradox::test::writePxlibTable(source, TableSpec{{{"Name", 'A', 20}, {"Datum", 'D'}, {"Betrag", '#', 0, 6}}, 0},
                                 {{"Eins", "2001-02-03", "12.5"},
                                  {"Zwei", "1999-01-01", "1.25"},
                                  {"Drei", "-366", "3.5"},
                                  {"Vier", "2020-02-29", ""},
                                  {"F\xFCnf", "", "5.5"}},
                                 {{3, 2, blankBcd}});
  dbase::createTable(dir / "ziel.dbf", {{"NAME", 'C', 20, 0}, {"GEBURT", 'D', 8, 0}, {"WERT", 'N', 12, 2}});
  auto src = tables::openTable(source, tables::Access::ReadOnly);
  auto dst = tables::openTable(dir / "ziel.dbf", tables::Access::Shared);
  auto result = BatchMoveAppend(*src, *dst, {"NAME=Name", "GEBURT=Datum", "WERT=Betrag"});
  // All 5 records count as appended even though 2 values could not be read. Only the date is
  // counted in unreadable.
  EXPECT_EQ(result.appended, 5u);
  EXPECT_EQ(result.skipped, 0u);
  EXPECT_EQ(result.unreadable, 1u);
  // Record numbers in messages start at 1: "Datensatz 3" is Drei, which is rows[2] below.
  EXPECT_EQ(result.problems, (std::vector<std::string>{"Datensatz 3: date -366 out of range in field Datum, leer übernommen"}));
  dst->close();
  auto rows = rowsOf(dir / "ziel.dbf");
  ASSERT_EQ(rows.size(), 5u);
  // The numeric field with 2 decimals renders 3.5 as "3.50".
  EXPECT_EQ(rows[2], (std::vector<std::string>{"Drei", "<null>", "3.50"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"Vier", "2020-02-29", "<null>"}));
  EXPECT_EQ(rows[4][0], "Fünf");
  // The summary line and each problem line are joined with '\r'.
  EXPECT_EQ(ImportOutcomeText(result), "Fertig: 5 Datensätze übernommen, 1 Werte nicht lesbar und leer übernommen.\r"
                                       "Datensatz 3: date -366 out of range in field Datum, leer übernommen");
}

TEST(BatchMove, ValuesTheDestinationCannotTakeAreSkippedWithTheirReason) {
  harvelo::test::TempDir dir;
  auto source = dir / "quelle.db";
  paradox::test::writePxlibTable(source, TableSpec{{{"Name", 'A', 20}, {"Wert", 'A', 20}}, 0},
                                 {{"a", "12"}, {"b", "zwölf"}, {"c", "13"}});
  auto destination = dbaseTable(dir / "ziel.dbf", {});
  auto src = tables::openTable(source, tables::Access::ReadOnly);
  auto dst = tables::openTable(destination, tables::Access::Shared);
  auto result = BatchMoveAppend(*src, *dst, {"NAME=Name", "PLZ=Wert"});
  // Worked count: 3 records give 2 appended and 1 skipped. The skipped record is reported as
  // "Datensatz 2", because numbering starts at 1.
  EXPECT_EQ(result.appended, 2u);
  EXPECT_EQ(result.skipped, 1u);
  EXPECT_NE(result.problems.at(0).find("Datensatz 2"), std::string::npos) << result.problems[0];
}

TEST(BatchMove, RefusalsBeforeAnyRecordIsMoved) {
  harvelo::test::TempDir dir;
  auto table = dbaseTable(dir / "t.dbf", {{"a"}});
  auto other = dbaseTable(dir / "u.dbf", {});
  auto one = tables::openTable(table, tables::Access::ReadOnly);
  // One file is opened twice, read-only and shared, so that source and destination are the same
  // table.
  auto same = tables::openTable(table, tables::Access::Shared);
  // Three inputs are refused with TableError: the same table on both sides, a source field (FEHLT)
  // that does not exist, and a mapping line without '='.
  EXPECT_THROW(BatchMoveAppend(*one, *same, {"NAME=NAME"}), tables::TableError);
  auto two = tables::openTable(other, tables::Access::Shared);
  EXPECT_THROW(BatchMoveAppend(*one, *two, {"NAME=FEHLT"}), tables::TableError);
  EXPECT_THROW(BatchMoveAppend(*one, *two, {"NAME"}), tables::TableError);
  two->close();
  // The refusals happen before any record is moved, so the destination is still empty afterwards.
  EXPECT_TRUE(rowsOf(other).empty());

  auto indexed = dir / "index.db";
  paradox::test::writePxlibTable(indexed, TableSpec{{{"Name", 'A', 20}}, 1}, {});
  // A file named index.X01 next to the table is enough to count as a secondary index here. Its
  // content is irrelevant.
  paradox::test::writeFile(dir / "index.X01", "x");
  auto dst = tables::openTable(indexed, tables::Access::Shared);
  try {
    BatchMoveAppend(*one, *dst, {"Name=NAME"});
    ADD_FAILURE() << "appended to a table with secondary indexes";
  } catch (const tables::TableError& e) {
    // Such a table is refused with the kUnsupported code, not with a general error.
    EXPECT_EQ(e.code(), tables::code::kUnsupported);
  }
}

// The form's model with messages written down.
class NotedUi : public ImportFormUi {
 public:
  // Each message is stored with the same "kind: text" prefix the GUI test uses, so expected texts
  // read alike in both tests.
  std::vector<std::string> messages;
  void ShowError(const std::string& text) override { messages.push_back("error: " + text); }
  void ShowInformation(const std::string& text) override { messages.push_back("information: " + text); }
  void ShowWarning(const std::string& text) override { messages.push_back("warning: " + text); }
  // Progress display and busy state have no effect on the outcome, so they are ignored.
  void SetProgressVisible(bool) override {}
  void SetBusy(bool) override {}
};

// Values longer than the destination field are stored cut, as the batch move stores them, and every one is
// counted and named (record, field, value) in the closing message; "Fertig, hat geklappt." only when every
// value came over whole. Into dBase character fields and into a keyed Paradox table.
TEST(BatchMove, ValuesCutToTheirFieldsAreCountedAndNamed) {
  harvelo::test::TempDir dir;
  auto source = dir / "quelle.dbf";
  dbase::createTable(source, {{"NAME", 'C', 30, 0}, {"ALTER", 'N', 5, 0}, {"NOTIZ", 'M', 10, 0}, {"ORT", 'C', 20, 0}});
  {
    dbase::DbaseTable t;
    t.open(source, dbase::Access::Exclusive);
    const std::vector<std::vector<std::string>> rows{{"Schmidt, Bernd", "42", "Notiz eins ist lang", "Düsseldorf"},
                                                     {"Müller", "7", "kurz", "Köln"},
                                                     {"Abel", "0", "", "Ulm"},
                                                     {"Kurz", "123", "", "Bonn"}};
    for (const auto& row : rows) {
      t.append();
      for (std::size_t i = 0; i < row.size(); ++i)
        if (!row[i].empty()) t.setText(t.fields()[i].name, row[i]);
      t.post();
    }
    t.close();
  }
  // Runs the whole model path: choose source, choose destination, link equal names, import, close
  // tables. A fresh NotedUi per call means each result holds only that import's messages.
  auto importInto = [&](const fs::path& destination) {
    NotedUi ui;
    ImportFormModel form(ui);
    form.ChooseSource(source);
    form.ChooseDestination(destination);
    form.LinkEqualNames();
    form.Import({});
    form.CloseTables();
    return ui.messages;
  };

  // The ALTER number goes into a 2-character text field. The memo NOTIZ goes into a 10-character
  // text field, while ORT goes into a memo, which is never cut.
  dbase::createTable(dir / "ziel.dbf",
                     {{"NAME", 'C', 5, 0}, {"ALTER", 'C', 2, 0}, {"NOTIZ", 'C', 10, 0}, {"ORT", 'M', 10, 0}});
  // Worked cuts: "Schmidt, Bernd" (14 characters) keeps 5 and drops 9. "Müller" keeps 5
  // characters, so the ü counts as one character. 123 keeps "12", while 42 fits. Any cut turns the
  // message into a warning.
  EXPECT_EQ(importInto(dir / "ziel.dbf"),
            (std::vector<std::string>{
                "warning: Fertig: 4 Datensätze übernommen, 4 Werte länger als ihr Feld und gekürzt übernommen.\r"
                "Datensatz 1, Feld NAME: nach 5 Zeichen gekürzt: gespeichert \"Schmi\", weggefallen \"dt, Bernd\"\r"
                "Datensatz 1, Feld NOTIZ: nach 10 Zeichen gekürzt: gespeichert \"Notiz eins\", weggefallen \" ist lang\"\r"
                "Datensatz 2, Feld NAME: nach 5 Zeichen gekürzt: gespeichert \"Mülle\", weggefallen \"r\"\r"
                "Datensatz 4, Feld ALTER: nach 2 Zeichen gekürzt: gespeichert \"12\", weggefallen \"3\""}));
  // An independent dBase reader shows the cut values exactly as stored.
  EXPECT_EQ(dbase::test::dbfreadRows(dir / "ziel.dbf", "NAME,ALTER,NOTIZ,ORT"),
            "Schmi|42|Notiz eins|Düsseldorf\nMülle|7|kurz|Köln\nAbel|0||Ulm\nKurz|12||Bonn\n");
  // perl XBase reads the same stored values (Windows-1252 bytes).
  EXPECT_EQ(dbase::test::runPerl("use XBase; my $t = XBase->new($ARGV[0]) or die XBase->errstr;"
                                 " for my $i (0 .. $t->last_record) { my @r = $t->get_record($i, 'NAME', 'ALTER');"
                                 " print \"$r[1]|$r[2]\\n\" unless $r[0]; }",
                                 dir / "ziel.dbf"),
            "Schmi|42\nM\xFClle|7\nAbel|0\nKurz|12\n");

  auto keyed = dir / "ziel.db";
  // Only NAME and ORT exist here, so equal-name linking ignores ALTER and NOTIZ without any
  // complaint.
  paradox::test::writePxlibTable(keyed, TableSpec{{{"NAME", 'A', 10}, {"ORT", 'A', 8}}, 1}, {});
  EXPECT_EQ(importInto(keyed),
            (std::vector<std::string>{
                "warning: Fertig: 4 Datensätze übernommen, 2 Werte länger als ihr Feld und gekürzt übernommen.\r"
                "Datensatz 1, Feld NAME: nach 10 Zeichen gekürzt: gespeichert \"Schmidt, B\", weggefallen \"ernd\"\r"
                "Datensatz 1, Feld ORT: nach 8 Zeichen gekürzt: gespeichert \"Düsseldo\", weggefallen \"rf\""}));
  auto rows = rowsOf(keyed);
  ASSERT_EQ(rows.size(), 4u);
  // The keyed table reads back in key order (Abel, Kurz, Müller, Schmidt), so the cut record is
  // rows[3].
  EXPECT_EQ(rows[3], (std::vector<std::string>{"Schmidt, B", "Düsseldo"}));

  // Everything fits: the short message alone.
  dbase::createTable(dir / "weit.dbf", {{"NAME", 'C', 30, 0}, {"ALTER", 'N', 5, 0}, {"NOTIZ", 'M', 10, 0}});
  // ORT has no counterpart in this destination and stays unlinked. Nothing is cut, so the short
  // information text appears alone.
  EXPECT_EQ(importInto(dir / "weit.dbf"), (std::vector<std::string>{"information: Fertig, hat geklappt."}));
}

TEST(ImportForm, LinksButtonsAndMessages) {
  harvelo::test::TempDir dir;
  // The source has Meier twice, and the destination below is keyed on NAME, so one of the two
  // records must be skipped.
  auto source = dbaseTable(dir / "quelle.dbf", {{"Meier", "Bonn"}, {"Meier", "Ulm"}});
  auto destination = dir / "ziel.db";
  paradox::test::writePxlibTable(destination, TableSpec{{{"NAME", 'A', 20}, {"Stadt", 'A', 20}}, 1}, {});
  NotedUi ui;
  ImportFormModel form(ui);
  // Reset becomes available only once a source has been chosen.
  EXPECT_FALSE(form.ResetEnabled());
  form.ChooseSource(source);
  EXPECT_TRUE(form.ResetEnabled());
  EXPECT_EQ(form.SourceLabel(), "quelle.dbf");
  form.ChooseDestination(destination);
  form.LinkEqualNames();
  // ORT and Stadt have different names, so only NAME is linked.
  EXPECT_EQ(form.Links().mappingLines(), (std::vector<std::string>{"NAME=NAME"}));
  EXPECT_TRUE(form.ImportEnabled());
  // Removing the only link disables Import again.
  form.Unlink(0);
  EXPECT_FALSE(form.ImportEnabled());
  // Each Link removes the linked pair from both lists, so calling Link(0, 0) twice links the first
  // two remaining pairs in turn.
  form.Link(0, 0);
  form.Link(0, 0);  // ORT -> Stadt
  form.Import({});
  EXPECT_FALSE(form.ImportEnabled());  // until the links change
  ASSERT_EQ(ui.messages.size(), 1u);
  // rfind with position 0 is a prefix test. The 2 records end as 1 appended and 1 skipped, because
  // Meier is a duplicate key.
  EXPECT_EQ(ui.messages[0].rfind("warning: Fertig: 1 Datensätze übernommen, 1 Datensätze übersprungen", 0), 0u)
      << ui.messages[0];

  // Reset counts the links from zero; a source without a linked field makes the batch move fail.
  form.Reset();
  EXPECT_EQ(form.Links().count(), 0u);
  EXPECT_FALSE(form.ResetEnabled());
  form.ChooseSource(source);
  form.ChooseDestination(destination);
  form.Link(0, 0);
  EXPECT_EQ(form.Links().count(), 1u);
  dbase::createTable(dir / "andere.dbf", {{"VORNAME", 'C', 10, 0}});
  // Choosing another source keeps the existing link, even though the new table has no NAME field
  // to feed it.
  form.ChooseSource(dir / "andere.dbf");
  EXPECT_EQ(form.Links().count(), 1u);
  ui.messages.clear();
  form.Import({});
  ASSERT_EQ(ui.messages.size(), 1u);
  // The batch move then fails, and the model reports this as an error message instead of letting
  // the exception through.
  EXPECT_EQ(ui.messages[0].rfind("error: Fehler beim Import", 0), 0u) << ui.messages[0];

  // A table that cannot be opened leaves its list empty.
  EXPECT_THROW(form.ChooseSource(dir / "fehlt.dbf"), tables::TableError);
  EXPECT_TRUE(form.Links().sourceFields().empty());
  EXPECT_EQ(form.SourceLabel(), "fehlt.dbf");
}

// A long text cut far behind the characters a message can show: the line shows where it was cut, the end of
// what was stored and what fell away, so that a 60-character name cut to 50 does not read as two equal texts.
TEST(BatchMove, LongTextCutShowsWhereItWasCut) {
  harvelo::test::TempDir dir;
  // Worked example: cutting at 50 drops the last 10 characters, "k Nord mbH". The stored part is
  // shown only by "..." followed by its last 20 characters.
  const std::string name = "Gesellschaft für Telekommunikation und Datentechnik Nord mbH";  // 60 characters
  dbase::createTable(dir / "quelle.dbf", {{"NAME", 'C', 60, 0}});
  {
    dbase::DbaseTable t;
    t.open(dir / "quelle.dbf", dbase::Access::Exclusive);
    t.append();
    t.setText("NAME", name);
    t.post();
  }
  dbase::createTable(dir / "ziel.dbf", {{"NAME", 'C', 50, 0}});
  auto src = tables::openTable(dir / "quelle.dbf", tables::Access::ReadOnly);
  auto dst = tables::openTable(dir / "ziel.dbf", tables::Access::Shared);
  const auto result = BatchMoveAppend(*src, *dst, {"NAME=NAME"});
  EXPECT_EQ(result.problems, (std::vector<std::string>{"Datensatz 1, Feld NAME: nach 50 Zeichen gekürzt: gespeichert "
                                                       "\"...tion und Datentechni\", weggefallen \"k Nord mbH\""}));
}

TEST(ImportForm, OutcomeTexts) {
  // The arguments are appended, skipped and problem lines. With no skips and no problems, the
  // short text is used.
  EXPECT_EQ(ImportOutcomeText({5, 0, {}}), "Fertig, hat geklappt.");
  // With skips, the summary gives the skip count and its possible causes, and each problem follows
  // on its own '\r'-separated line.
  EXPECT_EQ(ImportOutcomeText({5, 2, {"record 3: Key violation", "record 4: Key violation"}}),
            "Fertig: 5 Datensätze übernommen, 2 Datensätze übersprungen (Schlüssel schon vorhanden oder Wert nicht "
            "umwandelbar).\rrecord 3: Key violation\rrecord 4: Key violation");
}

}  // namespace
}  // namespace harvelo::tablekeeper
