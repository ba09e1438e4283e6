// The ASCII import wizard's form on the offscreen platform: its three steps with a delimited and a
// fixed-width file, the delimiter page's reactions, the field markers, the type page, the component's file
// step, and screenshots of the pages.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <fstream>

#include "platform/dbase/dbase_table.h"
#include "tablekeeper/ascii_import/gui/character_grid_view.h"
#include "tablekeeper/ascii_import/gui/frm_import_wizard.h"
#include "tablekeeper/ascii_import/gui/qrs_import_wizard.h"
#include "temp_dir.h"

using namespace harvelo::tablekeeper;
using namespace harvelo::tablekeeper::wizard;
namespace fs = std::filesystem;

namespace {

class ScriptedQuestions : public ImportQuestions {
 public:
  std::deque<MismatchAnswer> answers;
  int asked = 0;
  MismatchAnswer askTypeMismatch() override {
    ++asked;
    if (answers.empty()) return MismatchAnswer::Ok;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  bool confirmReplace(const fs::path&) override { return true; }
  void showProgress(int) override {}
};

template <typename T>
T* child(QWidget& form, const char* name) {
  T* found = form.findChild<T*>(QString::fromLatin1(name));
  if (!found) qFatal("no child %s", name);
  return found;
}

void click(QWidget& form, const char* name) { child<QAbstractButton>(form, name)->click(); }

QString cell(QWidget& form, const char* grid, int row, int column) {
  auto* view = child<QTableView>(form, grid);
  return view->model()->data(view->model()->index(row, column)).toString();
}

void screenshot(QWidget& form, const char* name) {
  const QString artifacts = qEnvironmentVariable("HARVELO_TEST_ARTIFACTS", QDir::currentPath());
  QDir().mkpath(artifacts);
  const QString shot = artifacts + "/" + name;
  if (!form.grab().save(shot)) qFatal("cannot save %s", qPrintable(shot));
  qInfo("screenshot: %s", qPrintable(shot));
}

std::vector<std::string> fieldsOf(const fs::path& table) {
  harvelo::dbase::DbaseTable t;
  t.open(table, harvelo::dbase::Access::ReadOnly);
  std::vector<std::string> out;
  for (const auto& f : t.fields()) out.push_back(f.name + " " + f.type + std::to_string(f.length));
  return out;
}

std::vector<std::string> firstRecord(const fs::path& table) {
  harvelo::dbase::DbaseTable t;
  t.open(table, harvelo::dbase::Access::ReadOnly);
  std::vector<std::string> out;
  for (const auto& f : t.fields()) out.push_back(t.text(f.name));
  return out;
}

}  // namespace

class ImportWizardTest : public QObject {
  Q_OBJECT
 private:
  harvelo::test::TempDir dir_;

  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // A shown form on its first page with `file` loaded.
  std::unique_ptr<TfrmImportWizard> shownForm(const fs::path& file, const std::string& output,
                                              ImportQuestions* questions, ImportWizardSettings settings = {}) {
    settings.OutputName = (dir_ / output).string();
    auto form = std::make_unique<TfrmImportWizard>(settings, nullptr, questions);
    form->LoadFile(file, "tablekeeper");
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qFatal("wizard not shown");
    QTest::qWait(20);
    return form;
  }

 private slots:
  void delimitedFileThroughItsThreeSteps() {
    auto file = write("adressen.csv", "Name;PLZ;Datum\r\nM\xC3\xBCller;01067;12/05/1998\r\nSchulz;70173;1/2/2003\r\n");
    ScriptedQuestions questions;
    auto form = shownForm(file, "adressen.dbf", &questions);
    TfrmImportWizard& f = *form;
    QCOMPARE(f.windowTitle(), QStringLiteral("ASCII-Import Schritt 1 von 3"));
    QCOMPARE(child<QLabel>(f, "ProposalLabel")->text(), QStringLiteral("tablekeeper schlägt folgendes Format vor: Getrennt"));
    QVERIFY(child<QRadioButton>(f, "Getrennt")->isChecked());
    QCOMPARE(child<QLabel>(f, "PreviewLabel")->text(), QString::fromStdString("Vorschau von " + file.string()));
    QCOMPARE(cell(f, "FilePreview", 1, 0), QStringLiteral("2"));
    QCOMPARE(cell(f, "FilePreview", 1, 1), QStringLiteral("Müller;01067;12/05/1998"));
    QVERIFY(!child<QPushButton>(f, "bBack")->isEnabled());
    screenshot(f, "import_wizard_page1_format.png");

    click(f, "bNext");
    QCOMPARE(f.currentPage(), 1);
    QCOMPARE(f.windowTitle(), QStringLiteral("ASCII-Import Schritt 2 von 3"));
    // The proposal comes with its delimiter ticked: the semicolon that every line holds twice.
    QVERIFY(child<QCheckBox>(f, "Semikolon")->isChecked());
    for (const char* other : {"Tab", "Komma", "Blank", "Anderes", "IgnoreConsecutive"})
      QVERIFY2(!child<QCheckBox>(f, other)->isChecked(), other);
    QCOMPARE(cell(f, "FieldPreview", 0, 1), QStringLiteral("Name"));
    QCOMPARE(cell(f, "FieldPreview", 1, 1), QStringLiteral("Müller"));
    QCOMPARE(cell(f, "FieldPreview", 1, 3), QStringLiteral("12/05/1998"));
    QCOMPARE(cell(f, "FieldPreview", 2, 0), QStringLiteral("3"));
    click(f, "FirstRowNames");
    screenshot(f, "import_wizard_page2_delimiters.png");

    click(f, "bNext");
    QCOMPARE(f.currentPage(), 3);
    QCOMPARE(f.windowTitle(), QStringLiteral("ASCII-Import Schritt 3 von 3"));
    QVERIFY(!child<QPushButton>(f, "bNext")->isEnabled());
    QCOMPARE(cell(f, "TypeGrid", 0, 2), QStringLiteral("Auto"));
    QCOMPARE(cell(f, "TypeGrid", 2, 0), QStringLiteral("2"));
    auto* grid = child<QTableView>(f, "TypeGrid");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(grid->columnViewportPosition(2) + 3, grid->rowViewportPosition(1) + 3));
    QVERIFY(child<QRadioButton>(f, "TypeAuto")->isChecked());
    click(f, "TypeText");
    QCOMPARE(cell(f, "TypeGrid", 0, 2), QStringLiteral("Text"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(grid->columnViewportPosition(3) + 3, grid->rowViewportPosition(1) + 3));
    auto* order = child<QComboBox>(f, "DateOrder");
    order->setCurrentIndex(1);
    emit order->activated(1);
    QCOMPARE(cell(f, "TypeGrid", 0, 3), QStringLiteral("Date (M/D/Y)"));
    QVERIFY(child<QRadioButton>(f, "TypeDate")->isChecked());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(grid->columnViewportPosition(2) + 3, grid->rowViewportPosition(1) + 3));
    QVERIFY(child<QRadioButton>(f, "TypeText")->isChecked());
    screenshot(f, "import_wizard_page3_types.png");

    click(f, "bFinish");
    QCOMPARE(f.result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(fieldsOf(dir_ / "adressen.dbf"), (std::vector<std::string>{"NAME C6", "PLZ C5", "DATUM D8"}));
    QCOMPARE(firstRecord(dir_ / "adressen.dbf"), (std::vector<std::string>{"Müller", "01067", "1998-12-05"}));
    QCOMPARE(questions.asked, 0);
  }

  void fixedWidthFileWithFieldMarkers() {
    auto file = write("fest.txt", "AAAABBBBCC\nDDDDEEEEFF\n");
    ScriptedQuestions questions;
    auto form = shownForm(file, "fest.dbf", &questions);
    TfrmImportWizard& f = *form;
    QCOMPARE(child<QLabel>(f, "ProposalLabel")->text(), QStringLiteral("tablekeeper schlägt folgendes Format vor: Feste Breite"));
    QVERIFY(child<QRadioButton>(f, "Fest")->isChecked());
    click(f, "bNext");
    QCOMPARE(f.currentPage(), 2);
    QCOMPARE(f.windowTitle(), QStringLiteral("ASCII-Import Schritt 2 von 3"));
    auto* grid = child<CharacterGridView>(f, "CharacterGrid");
    QCOMPARE(cell(f, "CharacterGrid", 0, 12), QStringLiteral("2"));
    QCOMPARE(cell(f, "CharacterGrid", 1, 5), QStringLiteral("B"));
    auto at = [&](int column) { return QPoint(grid->columnViewportPosition(column) + 2, grid->rowViewportPosition(1) + 3); };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(5));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(9));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(7));
    QCOMPARE(f.model().breaks().count(), std::size_t{3});
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at(7));  // removes the marker
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at(3));  // nothing there: stays without one
    QCOMPARE(f.model().breaks().count(), std::size_t{2});
    QVERIFY(!f.model().breaks().has(3));
    // Dragging the marker at 9 to 10, and refusing column 1.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at(9));
    QTest::mouseMove(grid->viewport(), at(10));
    QTest::mouseMove(grid->viewport(), at(1));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at(1));
    QVERIFY(f.model().breaks().has(10));
    QVERIFY(!f.model().breaks().has(1));
    screenshot(f, "import_wizard_page2_columns.png");

    click(f, "bNext");
    QCOMPARE(f.currentPage(), 3);
    QCOMPARE(cell(f, "TypeGrid", 1, 1), QStringLiteral("AAAA"));
    QCOMPARE(cell(f, "TypeGrid", 1, 2), QStringLiteral("BBBBC"));
    QCOMPARE(cell(f, "TypeGrid", 1, 3), QStringLiteral("C"));
    click(f, "bBack");
    QCOMPARE(f.currentPage(), 2);
    click(f, "bFinish");
    QCOMPARE(fieldsOf(dir_ / "fest.dbf"), (std::vector<std::string>{"FIELD1 C4", "FIELD2 C5", "FIELD3 C1"}));
  }

  // The character grid's cells are as wide as an "X" and two pixels; every character is drawn whole in its
  // cell (the usual item margins cut wide letters such as "M" and "W" off).
  void characterGridDrawsWholeCharacters() {
    auto file = write("breit.txt", "M\xC3\xBCrcher\nWMWMWMW\n");
    ScriptedQuestions questions;
    auto form = shownForm(file, "breit.dbf", &questions);
    click(*form, "bNext");
    QCOMPARE(form->currentPage(), 2);
    auto* grid = child<CharacterGridView>(*form, "CharacterGrid");
    grid->selectionModel()->clear();
    grid->setCurrentIndex({});
    const QImage shown = grid->viewport()->grab().toImage();
    auto inkIn = [](const QImage& image, const QRect& rect) {
      int dark = 0;
      for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
      return dark;
    };
    for (int row = 1; row <= 2; ++row) {
      for (int column = 1; column <= 7; ++column) {
        const QModelIndex index = grid->model()->index(row, column);
        const QString character = index.data().toString();
        const QRect cell = grid->visualRect(index);
        // The same character drawn where nothing cuts it off.
        QImage free(cell.width() * 3, cell.height(), QImage::Format_RGB32);
        free.fill(Qt::white);
        {
          QPainter painter(&free);
          painter.setFont(grid->font());
          painter.setPen(Qt::black);
          painter.drawText(QRect(cell.width(), 0, cell.width(), cell.height()), Qt::AlignCenter | Qt::TextDontClip,
                           character);
        }
        const int whole = inkIn(free, free.rect());
        QVERIFY(whole > 0);
        QVERIFY2(inkIn(shown, cell) * 10 >= whole * 9,
                 qPrintable(QString("%1 in row %2: %3 of %4 dark pixels").arg(character).arg(row)
                                .arg(inkIn(shown, cell)).arg(whole)));
      }
    }
    screenshot(*form, "import_wizard_page2_wide_letters.png");
  }

  // A line break inside a quoted value keeps its record together: the first page shows and counts records
  // (the break as an arrow), fixed width and "{none}" go by the lines again.
  void quotedLineBreaksKeepTheirRecordTogether() {
    auto file = write("memo.csv",
                      "\"Name\",\"Notiz\"\r\n\"Meier\",\"Zeile 1\r\nZeile \"\"2\"\"\"\r\n\"Abel\",\"kurz\"\r\n\r\n");
    ScriptedQuestions questions;
    auto form = shownForm(file, "memo.dbf", &questions);
    TfrmImportWizard& f = *form;
    auto* preview = child<QTableView>(f, "FilePreview");
    auto* start = child<QSpinBox>(f, "StartLine");
    QCOMPARE(preview->model()->rowCount(), 3);
    QCOMPARE(start->maximum(), 3);
    QCOMPARE(cell(f, "FilePreview", 1, 1), QString::fromUtf8("\"Meier\",\"Zeile 1\u21B5Zeile \"\"2\"\"\""));
    QCOMPARE(cell(f, "FilePreview", 2, 0), QStringLiteral("3"));
    screenshot(f, "import_wizard_page1_records.png");
    click(f, "Fest");
    QCOMPARE(preview->model()->rowCount(), 4);
    click(f, "Getrennt");
    QCOMPARE(preview->model()->rowCount(), 3);

    click(f, "bNext");
    QVERIFY(child<QCheckBox>(f, "Komma")->isChecked());  // the commas outside the quotes
    QCOMPARE(cell(f, "FieldPreview", 1, 2), QString::fromUtf8("Zeile 1\u21B5Zeile \"2\""));
    QCOMPARE(cell(f, "FieldPreview", 2, 1), QStringLiteral("Abel"));
    auto* qualifier = child<QComboBox>(f, "TextQualifier");
    qualifier->setCurrentIndex(2);
    emit qualifier->activated(2);
    QCOMPARE(child<QTableView>(f, "FieldPreview")->model()->rowCount(), 4);
    qualifier->setCurrentIndex(0);
    emit qualifier->activated(0);
    click(f, "FirstRowNames");
    click(f, "bFinish");
    QCOMPARE(f.result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(firstRecord(dir_ / "memo.dbf"), (std::vector<std::string>{"Meier", "Zeile 1\r\nZeile \"2\""}));
  }

  void delimiterPageReactions() {
    auto file = write("x.csv", "a b;c\n");
    ScriptedQuestions questions;
    auto form = shownForm(file, "x.dbf", &questions);
    TfrmImportWizard& f = *form;
    click(f, "bNext");
    QVERIFY(child<QCheckBox>(f, "Semikolon")->isChecked());  // proposed: the first that the line holds
    click(f, "Semikolon");
    auto* ignore = child<QCheckBox>(f, "IgnoreConsecutive");
    QVERIFY(!ignore->isChecked());
    click(f, "Blank");
    QVERIFY(ignore->isChecked());
    click(f, "Blank");
    QVERIFY(ignore->isChecked());  // unchecking Blank leaves it
    auto* other = child<QCheckBox>(f, "Anderes");
    auto* edit = child<QLineEdit>(f, "OtherChar");
    edit->setText(";");
    QVERIFY(other->isChecked());
    QCOMPARE(cell(f, "FieldPreview", 0, 2), QStringLiteral("c"));
    click(f, "Anderes");
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(cell(f, "FieldPreview", 0, 1), QStringLiteral("a b;c"));
    auto* qualifier = child<QComboBox>(f, "TextQualifier");
    QCOMPARE(qualifier->currentText(), QStringLiteral("\""));
    QCOMPARE(qualifier->itemText(2), QStringLiteral("{none}"));
    click(f, "bBack");
    QCOMPARE(f.currentPage(), 0);
    click(f, "bCancel");
    QCOMPARE(f.result(), static_cast<int>(QDialog::Rejected));
  }

  void cancelOnTheTypeQuestionKeepsTheWizardOpenAndCreatesNothing() {
    auto file = write("typ.csv", "abc,1\n");
    ScriptedQuestions questions;
    questions.answers = {MismatchAnswer::Cancel};
    auto form = shownForm(file, "typ.dbf", &questions);
    TfrmImportWizard& f = *form;
    click(f, "bNext");
    QVERIFY(child<QCheckBox>(f, "Komma")->isChecked());
    click(f, "bNext");
    click(f, "TypeNumber");  // column 1 holds text
    click(f, "bFinish");
    QCOMPARE(questions.asked, 1);
    QVERIFY(f.isVisible());
    QVERIFY(!fs::exists(dir_ / "typ.dbf"));
  }

  void resetOnNextAppliesTheComponentsOptions() {
    auto file = write("opt.txt", "a#b\n");
    ScriptedQuestions questions;
    ImportWizardSettings settings;
    settings.ResetOnNext = true;
    settings.Options = optionBit(TImportOption::ioOther) | optionBit(TImportOption::ioTab);
    settings.OtherCh = "#";
    settings.TextQualifier = "'";
    auto form = shownForm(file, "opt.dbf", &questions, settings);
    TfrmImportWizard& f = *form;
    click(f, "Getrennt");
    click(f, "bNext");
    QVERIFY(child<QCheckBox>(f, "Tab")->isChecked());
    QVERIFY(child<QCheckBox>(f, "Anderes")->isChecked());
    QCOMPARE(child<QLineEdit>(f, "OtherChar")->text(), QStringLiteral("#"));
    QCOMPARE(child<QComboBox>(f, "TextQualifier")->currentText(), QStringLiteral("'"));
    QCOMPARE(cell(f, "FieldPreview", 0, 2), QStringLiteral("b"));
  }

  void executeAsksForTheFileAndReportsTheOutcome() {
    TqrsImportWizard wizard;
    wizard.UsrImpExt = "asc";
    wizard.Importpath = dir_.path().string();
    std::optional<ImportFileRequest> asked;
    wizard.ChooseFile = [&](const ImportFileRequest& r) {
      asked = r;
      return std::optional<fs::path>();
    };
    bool formShown = false;
    wizard.OnFormCreated = [&](TfrmImportWizard&) { formShown = true; };
    QVERIFY(!wizard.Execute(nullptr));
    QVERIFY(!formShown);
    QCOMPARE(asked->title, std::string("Bitte Import-Quell-Datei auswählen"));
    QCOMPARE(asked->filter,
             std::string("Text Files|*.txt|CSV Files|*.csv|TSV files|*.tsv|All Files|*.*|User Type|*.asc"));
    QCOMPARE(asked->defaultExtension, std::string("txt"));

    auto file = write("ende.csv", "x,1\ny,2\n");
    wizard.ChooseFile = [&](const ImportFileRequest&) { return std::optional<fs::path>(file); };
    wizard.OutputName = (dir_ / "ende.dbf").string();
    ScriptedQuestions questions;
    wizard.Questions = &questions;
    wizard.OnFormCreated = [&](TfrmImportWizard& f) {
      QTimer::singleShot(0, &f, [&f] {
        if (!QTest::qWaitForWindowActive(&f)) qWarning("wizard not active");
        click(f, "bNext");
        click(f, "bFinish");  // the comma is proposed
      });
    };
    QVERIFY(wizard.Execute(nullptr));
    QCOMPARE(firstRecord(dir_ / "ende.dbf"), (std::vector<std::string>{"x", "1"}));
  }
};

QTEST_MAIN(ImportWizardTest)
#include "import_wizard_test.moc"
