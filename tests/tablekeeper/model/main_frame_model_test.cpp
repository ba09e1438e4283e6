// The main window's state without its widgets: buttons in the three states, the index list, record numbers,
// goto bounds, the save question when the table is left, engine errors on opening, and the settings file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "dbase_test_support.h"
#include "platform/dbase/table_operations.h"
#include "platform/tables/table_error.h"
#include "tablekeeper/model/main_frame_model.h"
#include "tablekeeper_test_support.h"
#include "temp_dir.h"

namespace harvelo::tablekeeper {
namespace {

namespace fs = std::filesystem;
using harvelo::test::TempDir;
using test::ScriptedUi;

// A dBase table that presents itself as a Paradox table with a primary index and sequence numbers, for the
// window's Paradox branches.
class ParadoxLike : public test::DelegatingTable {
 public:
  using DelegatingTable::DelegatingTable;
  std::string typeName() const override { return "PARADOX"; }
  int level() const override { return 7; }
  std::vector<tables::IndexInfo> indexes() const override {
    auto list = t_->indexes();
    list.insert(list.begin(), tables::IndexInfo{"", {"NAME"}, true, ""});
    return list;
  }
  std::uint32_t recordNumber() override {  // sequence number: the position in the order
    auto mark = t_->bookmark();
    std::uint32_t n = 1;
    for (t_->prior(); !t_->bof(); t_->prior()) ++n;
    t_->gotoBookmark(*mark);
    return n;
  }
};

class MainFrameModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::makePhoneBook(dir_ / "telefon.dbf", {"Meier", "Abel", "Zander", "Kurz", "Berg"});
    test::makePhoneBook(dir_ / "ALT.DBF", {"Alt"});
    model_.FormCreate(dir_.path());
  }

  void select(const std::string& file) { model_.FileListBoxesChange(file); }

  ScriptedUi ui_;
  dbase::CallbackRegistry session_;
  MainFrameModel model_{ui_, session_};
  TempDir dir_;
};

TEST_F(MainFrameModelTest, ButtonsInTheThreeStates) {
  EXPECT_EQ(model_.Caption(), "Datenbanktools");
  EXPECT_EQ(model_.Files(), (std::vector<std::string>{"ALT.DBF", "telefon.dbf"}));  // *.dbf in any case
  EXPECT_EQ(model_.IndexItems(), (std::vector<std::string>{"Sortierindex"}));
  EXPECT_EQ(model_.Panel1Caption(), "Datensatznr.");
  ButtonStates none;
  EXPECT_EQ(model_.Buttons(), none);
  EXPECT_TRUE(none.Button1 && none.Importbtn && !none.CopyBtn && !none.DeleteBtn);

  select("telefon.dbf");
  ButtonStates all{true, true, true, true, true, true, true, true, true, true, true, true, true, true};
  EXPECT_EQ(model_.Buttons(), all);
  EXPECT_EQ(model_.Caption(), (dir_ / "telefon.dbf").string());
  EXPECT_EQ(model_.FileNameInfoText(), "telefon.dbf / dbase v4");
  EXPECT_TRUE(model_.Table1()->isExclusive());

  // Someone else has the table open: it opens shared, without a message.
  auto other = tables::openTable(dir_ / "ALT.DBF", tables::Access::Shared);
  select("ALT.DBF");
  EXPECT_FALSE(model_.Table1()->isExclusive());
  // Shown shared, the table's structure can be looked at; nothing that writes it is offered.
  ButtonStates shared{true, true, true, true, true, true, true, false, false, false, false, false, true, true};
  EXPECT_EQ(model_.Buttons(), shared);
  EXPECT_TRUE(ui_.shown.empty());

  select("");
  EXPECT_EQ(model_.Buttons(), none);
  EXPECT_EQ(model_.Caption(), "");
  EXPECT_EQ(model_.FileNameInfoText(), "*.dbf");
}

TEST_F(MainFrameModelTest, IndexListOrdersTheGrid) {
  select("telefon.dbf");
  EXPECT_EQ(model_.IndexItems(), (std::vector<std::string>{"Sortierung", "NAME", "PLZ"}));
  EXPECT_EQ(model_.IndexItemIndex(), 0);
  auto column = [&] {
    std::string out;
    for (int r = 0; r < model_.Grid()->rowCount(); ++r) out += model_.Grid()->row(r)[0] + ",";
    return out;
  };
  EXPECT_EQ(column(), "Meier,Abel,Zander,Kurz,Berg,");
  model_.IndexComboChange("NAME");
  EXPECT_EQ(model_.Table1()->indexName(), "NAME");
  EXPECT_EQ(column(), "Abel,Berg,Kurz,Meier,Zander,");
  model_.IndexComboChange("Sortierung");
  EXPECT_EQ(model_.Table1()->indexName(), "");
  EXPECT_EQ(column(), "Meier,Abel,Zander,Kurz,Berg,");
}

TEST_F(MainFrameModelTest, ParadoxTablesOfferTheirPrimaryOrderAndSequenceNumbers) {
  model_.SetOpener([](const fs::path& p, tables::Access a, const tables::OpenOptions& o) {
    return std::make_unique<ParadoxLike>(tables::openTable(p, a, o));
  });
  select("telefon.dbf");
  EXPECT_EQ(model_.IndexItems(), (std::vector<std::string>{"Primär *", "NAME", "PLZ"}));
  EXPECT_EQ(model_.FileNameInfoText(), "telefon.dbf / paradox v7");
  model_.IndexComboChange("NAME");
  model_.IndexComboChange("Primär *");
  EXPECT_EQ(model_.Table1()->indexName(), "");
  model_.IndexComboChange("NAME");
  model_.Navigate([](RecordWindow& w) { w.moveTo(2); });
  EXPECT_EQ(model_.Panel1Caption(), "3 von 5");  // Kurz, third by name, is physical record 4
}

TEST_F(MainFrameModelTest, RecordNumbersAreOneAtTheStartTheCountAtTheEndAndPhysicalBetween) {
  select("telefon.dbf");
  EXPECT_EQ(model_.Panel1Caption(), "1 von 5");
  model_.Navigate([](RecordWindow& w) { w.moveTo(2); });
  EXPECT_EQ(model_.Panel1Caption(), "3 von 5");
  model_.Navigate([](RecordWindow& w) { w.last(); });
  EXPECT_EQ(model_.Panel1Caption(), "5 von 5");
  model_.Navigate([](RecordWindow& w) { w.prior(); });
  EXPECT_EQ(model_.Panel1Caption(), "4 von 5");
  model_.Navigate([](RecordWindow& w) { w.next(); });
  EXPECT_EQ(model_.Panel1Caption(), "5 von 5");

  // Soft delete of the second record: physical numbers exceed the count shown.
  model_.Navigate([](RecordWindow& w) { w.moveTo(1); });
  ASSERT_TRUE(model_.DeleteRecord());
  EXPECT_EQ(ui_.shown.back(), "Datensatz löschen?");
  EXPECT_EQ(model_.Panel1Caption(), "3 von 4");
  model_.Navigate([](RecordWindow& w) { w.moveTo(3); });
  EXPECT_EQ(model_.Panel1Caption(), "5 von 4");
  model_.Navigate([](RecordWindow& w) { w.first(); });
  EXPECT_EQ(model_.Panel1Caption(), "1 von 4");
  ui_.confirmAnswers = {false};
  EXPECT_FALSE(model_.DeleteRecord());
  EXPECT_EQ(model_.Grid()->recordCount(), 4);

  // Opened again, the table shows its first rows before its records are counted: until the count (made
  // while the window waits) is done, the records in the file stand for the count.
  select("ALT.DBF");
  select("telefon.dbf");
  EXPECT_EQ(model_.Panel1Caption(), "1 von 5");
  EXPECT_EQ(model_.Grid()->row(0)[0], "Meier");
  EXPECT_TRUE(model_.CountPending());
  while (!model_.CountOnward()) {
  }
  EXPECT_FALSE(model_.CountPending());
  EXPECT_EQ(model_.Panel1Caption(), "1 von 4");
  EXPECT_EQ(model_.Grid()->rowCount(), 4);
  select("ALT.DBF");
  select("telefon.dbf");
  model_.Navigate([](RecordWindow& w) { w.last(); });  // a move to the end counts first
  EXPECT_EQ(model_.Panel1Caption(), "4 von 4");
  EXPECT_FALSE(model_.CountPending());
}

TEST_F(MainFrameModelTest, GotoMovesOnlyWithinTheRecords) {
  select("telefon.dbf");
  EXPECT_EQ(model_.GotoLabel(), "Gehe zu Datensatz (1 bis 5)");
  struct Case {
    const char* text;
    int row;  // -1: no move from row 2
  };
  for (Case c : {Case{"3", 2}, Case{" 5 ", 4}, Case{"0", -1}, Case{"-2", -1}, Case{"6", -1}, Case{"abc", 0},
                 Case{"", 0}, Case{"99999999999", 0}}) {
    SCOPED_TRACE(c.text);
    model_.Navigate([](RecordWindow& w) { w.moveTo(2); });
    model_.GotoRecord(c.text);
    EXPECT_EQ(model_.Grid()->currentRow(), c.row < 0 ? 2 : c.row);
  }
  model_.GotoRecord("1");
  EXPECT_EQ(model_.Panel1Caption(), "1 von 5");
  EXPECT_EQ(ui_.busyDepth, 0);
}

TEST_F(MainFrameModelTest, LeavingAnEditedTableAsksToSave) {
  select("telefon.dbf");
  auto editFirst = [&](const std::string& name) {
    model_.Navigate([&](RecordWindow& w) {
      w.first();
      w.setValue(0, name);
    });
  };
  // Cancel keeps the old table open with the edited record.
  editFirst("Geändert");
  ui_.saveAnswers = {SaveAnswer::Cancel};
  EXPECT_THROW(select("ALT.DBF"), SilentAbort);
  EXPECT_EQ(model_.SelectedFile(), "telefon.dbf");
  EXPECT_EQ(model_.Grid()->state(), tables::EditState::Edit);
  EXPECT_EQ(model_.Grid()->row(0)[0], "Geändert");
  // No discards the change.
  ui_.saveAnswers = {SaveAnswer::No};
  select("ALT.DBF");
  EXPECT_EQ(model_.SelectedFile(), "ALT.DBF");
  select("telefon.dbf");
  EXPECT_EQ(model_.Grid()->row(0)[0], "Meier");
  // Yes posts it and opens the other file.
  editFirst("Gespeichert");
  ui_.saveAnswers = {SaveAnswer::Yes};
  select("ALT.DBF");
  select("telefon.dbf");
  EXPECT_EQ(model_.Grid()->row(0)[0], "Gespeichert");
  EXPECT_EQ(std::count(ui_.shown.begin(), ui_.shown.end(), "Save changes?"), 3);
  // Without a change nothing is asked.
  select("ALT.DBF");
  EXPECT_EQ(std::count(ui_.shown.begin(), ui_.shown.end(), "Save changes?"), 3);
}

// A new row ("+") left without a typed value is dropped: by a click on another row, by the post button, and
// when the table is left (without the save question). A text longer than its field is refused, naming the width.
TEST_F(MainFrameModelTest, AnUntouchedNewRowIsNotStoredAndATooLongTextIsRefused) {
  select("telefon.dbf");
  model_.Navigate([](RecordWindow& w) { w.insert(); });
  EXPECT_EQ(model_.Grid()->rowCount(), 6);
  EXPECT_EQ(model_.Panel1Caption(), "6 von 6");  // the number the new record gets
  model_.Navigate([](RecordWindow& w) { w.moveTo(2); });
  EXPECT_EQ(model_.Grid()->rowCount(), 5);
  EXPECT_EQ(model_.Grid()->state(), tables::EditState::Browse);
  EXPECT_EQ(model_.Panel1Caption(), "3 von 5");
  model_.Navigate([](RecordWindow& w) {
    w.insert();
    w.post();
  });
  EXPECT_EQ(model_.Grid()->rowCount(), 5);
  // A new record the table refuses stays in the grid with its number, to be mended or cancelled.
  EXPECT_THROW(model_.Navigate([](RecordWindow& w) {
    w.insert();
    w.setValue(3, "zwölf");
    w.post();
  }),
               tables::TableError);
  EXPECT_EQ(model_.Panel1Caption(), "6 von 6");
  model_.Navigate([](RecordWindow& w) { w.cancel(); });
  EXPECT_EQ(model_.Grid()->rowCount(), 5);
  model_.Navigate([](RecordWindow& w) { w.insert(); });
  select("ALT.DBF");
  EXPECT_TRUE(ui_.shown.empty());
  EXPECT_EQ(dbase::test::dbfreadRows(dir_ / "telefon.dbf", "NAME"), "Meier\nAbel\nZander\nKurz\nBerg\n");

  select("telefon.dbf");
  try {
    model_.Navigate([](RecordWindow& w) { w.setValue(0, "Müller-Lüdenscheidt-X"); });
    FAIL() << "a text of 21 characters went into a field of 20";
  } catch (const tables::TableError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Feld NAME nimmt höchstens 20 Zeichen auf; \"Müller-Lüdenscheidt-X\" hat 21 (nicht übernommen)");
  }
  EXPECT_EQ(model_.Grid()->state(), tables::EditState::Browse);
  model_.Navigate([](RecordWindow& w) {
    w.setValue(0, "Müller-Lüdenscheidt-");  // 20 characters, 22 bytes in UTF-8
    w.post();
  });
  model_.FileListBoxesChange("");
  EXPECT_EQ(dbase::test::dbfreadRows(dir_ / "telefon.dbf", "NAME"), "Müller-Lüdenscheidt-\nAbel\nZander\nKurz\nBerg\n");
}

// A table another writer left in the middle of a change (its in-change mark set, two complete records past
// the two its header counts): the open drops those records and says how many and why, while the grid already
// holds the repaired table.
TEST_F(MainFrameModelTest, AnOpenThatRepairsTheTableSaysWhatItDropped) {
  dbase::createTable(dir_ / "halb.dbf", {{"NAME", 'C', 20, 0}}, {{"NAME", "NAME", "", false, false}});
  {
    auto t = tables::openTable(dir_ / "halb.dbf", tables::Access::Exclusive);
    for (const char* name : {"Eins", "Zwei", "Drei", "Vier"}) {
      t->append();
      t->setText(0, name);
      t->post();
    }
    t->close();
  }
  const auto before = fs::file_size(dir_ / "halb.dbf");
  {
    std::fstream file(dir_ / "halb.dbf", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4);
    file.write("\x02\0\0\0", 4);  // the header counts two records
    file.seekp(14);
    file.write("\x01", 1);  // in the middle of a change
  }
  model_.RereadFiles();
  bool gridShown = false;
  ui_.whileShown = [&](const std::string&) { gridShown = model_.Grid() != nullptr; };
  select("halb.dbf");
  EXPECT_EQ(ui_.shown, (std::vector<std::string>{
                           "halb.dbf: Eine Änderung an der Tabelle war mittendrin abgebrochen worden; beim Öffnen "
                           "wurde sie repariert.\r2 Datensätze hinter den 2 im Dateikopf gezählten entfernt: die "
                           "abgebrochene Änderung hatte sie geschrieben, aber nicht mehr gezählt.\rDie Indexe wurden "
                           "neu erstellt."}));
  EXPECT_TRUE(gridShown);
  EXPECT_EQ(model_.Panel1Caption(), "1 von 2");
  EXPECT_EQ(fs::file_size(dir_ / "halb.dbf"), before - 2 * 21);
  EXPECT_EQ(dbase::test::dbfreadRows(dir_ / "halb.dbf", "NAME"), "Eins\nZwei\n");
  select("");  // the rebuilt index reaches the disk when the table is closed
  EXPECT_EQ(dbase::test::perlTagEntries(dir_ / "halb.mdx", "NAME"),
            (std::vector<std::pair<std::string, int>>{{"Eins", 1}, {"Zwei", 2}}));
  // The next open has nothing to repair and says nothing.
  select("halb.dbf");
  EXPECT_EQ(ui_.shown.size(), 1u);
}

TEST_F(MainFrameModelTest, EngineErrorsOnOpeningAreShownExceptForAMissingFile) {
  // A table file that vanished between listing and opening: nothing to say.
  fs::remove(dir_ / "ALT.DBF");
  EXPECT_NO_THROW(select("ALT.DBF"));
  EXPECT_EQ(model_.Table1(), nullptr);
  EXPECT_TRUE(ui_.shown.empty());
  // A broken table: its error reaches the application's handler.
  {
    std::ofstream out(dir_ / "kaputt.dbf", std::ios::binary);
    out << "not a table";
  }
  model_.RereadFiles();
  try {
    select("kaputt.dbf");
    FAIL() << "no error";
  } catch (const tables::TableError& e) {
    EXPECT_NE(std::string(e.what()).find("kaputt.dbf"), std::string::npos);
  }
  EXPECT_EQ(model_.Table1(), nullptr);
  EXPECT_EQ(model_.Buttons(), ButtonStates{});
  // A missing memo file is an error too, though a file is missing.
  fs::remove(dir_ / "telefon.dbt");
  EXPECT_THROW(select("telefon.dbf"), tables::TableError);
}

// A table the user may only read opens read-only: the panel says so, the commands that write are off, and
// it can still be browsed, copied, exported and its structure shown.
class ReadOnlyTableTest : public MainFrameModelTest {
 protected:
  void expectReadOnly() {
    ASSERT_NE(model_.Table1(), nullptr);
    EXPECT_EQ(model_.Table1()->access(), tables::Access::ReadOnly);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(model_.Panel1Caption(), "1 von 5 (schreibgeschützt)");
    const ButtonStates& b = model_.Buttons();
    EXPECT_TRUE(b.CopyBtn && b.SpeedButton2 && b.Exportbtn && b.CSV && b.TXT && b.CheckBox1 && b.Strukturbtn);
    EXPECT_FALSE(b.PackBtn || b.Reorg || b.Leeren || b.RenameBtn || b.DeleteBtn);
    EXPECT_FALSE(model_.Grid()->editable(0));
    model_.Navigate([](RecordWindow& w) { w.next(); });
    EXPECT_EQ(model_.Panel1Caption(), "2 von 5 (schreibgeschützt)");
    ui_.fileAnswers = {dir_ / "out.txt"};
    model_.ExportbtnClick();
    const std::string text = test::readFile(dir_ / "out.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
  }
};

TEST_F(ReadOnlyTableTest, TheEnginesAccessDeniedOpensTheTableReadOnly) {
  // The refusal as the engine reports it for a file without write permission (played by the opener: root
  // may write any file).
  model_.SetOpener([](const fs::path& file, tables::Access access, const tables::OpenOptions& options) {
    if (access != tables::Access::ReadOnly)
      throw tables::TableError(tables::code::kAccessDenied, "Access denied: " + file.string() + " (Permission denied)");
    return tables::openTable(file, access, options);
  });
  select("telefon.dbf");
  expectReadOnly();
  // Other refusals still reach the caller.
  model_.SetOpener([](const fs::path& file, tables::Access, const tables::OpenOptions&) -> std::unique_ptr<tables::Table> {
    throw tables::TableError(tables::code::kTableLockedExclusive, "Table is busy: " + file.string());
  });
  EXPECT_THROW(select("ALT.DBF"), tables::TableError);
  EXPECT_EQ(model_.Table1(), nullptr);
}

TEST_F(ReadOnlyTableTest, FilesWithoutWritePermissionOpenReadOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write a file without write permission";
  for (const char* file : {"telefon.dbf", "telefon.dbt", "telefon.mdx"}) fs::permissions(dir_ / file, fs::perms::owner_read);
  select("telefon.dbf");
  expectReadOnly();
}

TEST_F(MainFrameModelTest, SettingsAreWrittenOnlyFromANormalWindow) {
  Settings settings(dir_ / "conf" / "TABLEKEEPER.INI");
  WindowBounds defaults = settings.readBounds();
  EXPECT_EQ(defaults.height, 395);
  EXPECT_EQ(defaults.width, 579);
  EXPECT_EQ(defaults.top, 36);
  EXPECT_EQ(defaults.left, 30);
  select("telefon.dbf");
  model_.FormClose(settings, WindowBounds{500, 700, 10, 20}, false);
  EXPECT_FALSE(fs::exists(settings.file()));
  EXPECT_EQ(model_.Table1(), nullptr);
  model_.FormClose(settings, WindowBounds{500, 700, 10, 20}, true);
  WindowBounds stored = settings.readBounds();
  EXPECT_EQ(stored.height, 500);
  EXPECT_EQ(stored.width, 700);
  EXPECT_EQ(stored.top, 10);
  EXPECT_EQ(stored.left, 20);
  EXPECT_NE(test::readFile(settings.file()).find("[tablekeeper]"), std::string::npos);

  setenv("HARVELO_REGISTRY_USER_DIR", (dir_ / "user").c_str(), 1);
  EXPECT_EQ(Settings().file(), dir_ / "user" / "TABLEKEEPER.INI");
  unsetenv("HARVELO_REGISTRY_USER_DIR");
}

}  // namespace
}  // namespace harvelo::tablekeeper
