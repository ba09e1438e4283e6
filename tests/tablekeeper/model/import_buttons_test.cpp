// The main window's "ASCII-Import" and "dBase-Import": the reminder, the table name for the wizard, the
// open table closed before either import, the hint afterwards and the new table opened, or the table that
// was open opened again where the user was.
#include <gtest/gtest.h>

#include "tablekeeper/model/main_frame_model.h"
#include "tablekeeper_test_support.h"
#include "temp_dir.h"

namespace harvelo::tablekeeper {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUi;

class ImportButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::makePhoneBook(dir_ / "telefon.dbf", {"Meier", "Abel"});
    model_.FormCreate(dir_.path());
    model_.FileListBoxesChange("telefon.dbf");
    ASSERT_NE(model_.Table1(), nullptr);
  }

  ScriptedUi ui_;
  dbase::CallbackRegistry session_;
  MainFrameModel model_{ui_, session_};
  harvelo::test::TempDir dir_;
};

TEST_F(ImportButtonsTest, AsciiImportRunsTheWizardForTheChosenTableAndOpensIt) {
  int wizardRuns = 0;
  auto wizard = [&](const fs::path& table) {
    ++wizardRuns;
    EXPECT_EQ(model_.Table1(), nullptr);  // closed, so that the wizard may replace it
    test::makePhoneBook(table, {"Neu"});
    return true;
  };
  ui_.confirmAnswers = {false};
  model_.Button1Click(wizard);
  model_.Button1Click(wizard);  // reminder accepted, save dialog cancelled
  EXPECT_EQ(wizardRuns, 0);
  ASSERT_EQ(ui_.fileRequests.size(), 1u);
  EXPECT_EQ(ui_.fileRequests[0].title, "Bitte Ziel-Dateiname eingeben (dBase)");
  EXPECT_EQ(ui_.fileRequests[0].filter, "dBase-Files|*.dbf");
  EXPECT_EQ(ui_.fileRequests[0].fileName, "*.dbf");
  EXPECT_FALSE(ui_.fileRequests[0].overwritePrompt);
  ASSERT_NE(model_.Table1(), nullptr);

  ui_.shown.clear();
  ui_.fileAnswers = {dir_ / "neu.dbf"};
  model_.Button1Click(wizard);
  EXPECT_EQ(wizardRuns, 1);
  ASSERT_EQ(ui_.shown.size(), 2u);
  EXPECT_EQ(ui_.shown[0].rfind("Gehen Sie bitte sehr sorgfältig mit den Datenbanken um und legen\rSie", 0), 0u);
  EXPECT_EQ(ui_.shown[1].rfind("Anschließend mit dBase-Import die neue Datei", 0), 0u);
  ASSERT_NE(model_.Table1(), nullptr);
  EXPECT_EQ(model_.Table1()->path(), dir_ / "neu.dbf");
  EXPECT_TRUE(model_.Table1()->isExclusive());
  EXPECT_EQ(model_.Caption(), (dir_ / "neu.dbf").string());
  // The new table is listed and chosen, its name in the file-name box.
  EXPECT_EQ(model_.Files(), (std::vector<std::string>{"neu.dbf", "telefon.dbf"}));
  EXPECT_EQ(model_.SelectedFile(), "neu.dbf");
  EXPECT_EQ(model_.FileNameInfoText(), "neu.dbf / dbase v4");

  // A cancelled wizard creates nothing and gives no hint how to go on: the table open before is open again.
  ui_.shown.clear();
  ui_.fileAnswers = {dir_ / "nichts.dbf"};
  model_.Button1Click([](const fs::path&) { return false; });
  EXPECT_EQ(ui_.shown.size(), 1u);
  ASSERT_NE(model_.Table1(), nullptr);
  EXPECT_EQ(model_.Table1()->path(), dir_ / "neu.dbf");
  EXPECT_EQ(model_.SelectedFile(), "neu.dbf");
  EXPECT_EQ(model_.FileNameInfoText(), "neu.dbf / dbase v4");
  EXPECT_FALSE(fs::exists(dir_ / "nichts.dbf"));
  // Without a table open before, the window stays without one.
  model_.FileListBoxesChange("");
  ui_.fileAnswers = {dir_ / "nichts.dbf"};
  model_.Button1Click([](const fs::path&) { return false; });
  EXPECT_EQ(model_.Table1(), nullptr);
  EXPECT_EQ(model_.SelectedFile(), "");
  EXPECT_EQ(model_.FileNameInfoText(), "*.dbf");

  // A table made in another folder: the window shows that folder with the table chosen.
  fs::create_directory(dir_ / "anders");
  ui_.fileAnswers = {dir_ / "anders" / "Import.dbf"};
  model_.Button1Click(wizard);
  EXPECT_EQ(model_.Folder(), dir_ / "anders");
  EXPECT_EQ(model_.Files(), (std::vector<std::string>{"Import.dbf"}));
  EXPECT_EQ(model_.SelectedFile(), "Import.dbf");
  EXPECT_EQ(model_.FileNameInfoText(), "import.dbf / dbase v4");
}

// The import form may write into the open table: the table is closed while the form is shown and opened
// again afterwards, in the order and on the record the user had, also when the import put records before it.
TEST_F(ImportButtonsTest, TableImportClosesTheTableForTheFormAndComesBackToTheRecord) {
  int shows = 0;
  ui_.confirmAnswers = {false};
  model_.ImportbtnClick([&] { ++shows; });
  EXPECT_EQ(shows, 0);
  ASSERT_NE(model_.Table1(), nullptr);

  model_.IndexComboChange("NAME");
  model_.Navigate([](RecordWindow& w) { w.moveTo(1); });
  ASSERT_EQ(model_.Grid()->row(1)[0], "Meier");
  ASSERT_EQ(model_.Panel1Caption(), "1 von 2");
  model_.ImportbtnClick([&] {
    ++shows;
    EXPECT_EQ(model_.Table1(), nullptr);
    EXPECT_EQ(model_.Caption(), "Datenbanktools");
    EXPECT_FALSE(model_.Buttons().CopyBtn);
    EXPECT_TRUE(model_.Buttons().Importbtn);
    auto t = tables::openTable(dir_ / "telefon.dbf", tables::Access::Exclusive);
    t->append();
    t->setText(0, "Aaron");
    t->post();
    t->close();
  });
  EXPECT_EQ(shows, 1);
  ASSERT_NE(model_.Table1(), nullptr);
  EXPECT_EQ(model_.Caption(), (dir_ / "telefon.dbf").string());
  EXPECT_EQ(model_.SelectedFile(), "telefon.dbf");
  EXPECT_EQ(model_.IndexItems()[static_cast<std::size_t>(model_.IndexItemIndex())], "NAME");
  EXPECT_EQ(model_.Grid()->currentRow(), 2);
  EXPECT_EQ(model_.Grid()->row(2)[0], "Meier");
  EXPECT_EQ(model_.Panel1Caption(), "1 von 3");
}

}  // namespace
}  // namespace harvelo::tablekeeper
