// The table tool's windows on the offscreen platform: the main window with a table, its navigator, goto and
// grid; the structure view and its printout as PDF text; the progress dialog; screenshots of all three.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <fstream>
#include <tuple>

#include "platform/dbase/table_operations.h"
#include "platform/tables/table.h"
#include "tablekeeper/gui/db_navigator.h"
#include "tablekeeper/gui/goto_dialog.h"
#include "tablekeeper/gui/main_frm.h"
#include "tablekeeper/gui/status_dialog.h"
#include "tablekeeper/gui/structure_form.h"
#include "tablekeeper_test_support.h"

using namespace harvelo::tablekeeper;
using harvelo::tablekeeper::gui::DBNavigator;
using harvelo::tablekeeper::gui::TdlgStatus;
using harvelo::tablekeeper::gui::TMainFrm;
using harvelo::tablekeeper::gui::TStructureForm;

// Qt Test runs the private slots one after another in the order they are declared, each with a
// fresh main window from Started(). They share the folder, the tables made in initTestCase, the
// session and the scripted UI. A change one test writes into telefon.dbf or GROSS.DBF is seen by
// every test after it, and messages left in ui_.shown make later checks for an empty list fail, so
// tests clear it at their end.
class TablekeeperFormsTest : public QObject {
  Q_OBJECT

 private:
  // A short folder, so that page headings with the table's path fit the printed line.
  QTemporaryDir dir_{"/tmp/tk-XXXXXX"};
  // One callback registry for every window and dialog of the run;
  // progressDialogShowsGaugeOrMessage takes its progress() report function to drive the dialog.
  harvelo::dbase::CallbackRegistry session_;
  // Stands in for the user: it records each message in shown and takes answers from queues such as
  // saveAnswers and fileAnswers, and from the whileShown hook.
  test::ScriptedUi ui_;

  // Turns a name relative to the temporary folder into a std::filesystem path.
  std::filesystem::path Path(const char* name) const { return std::filesystem::path(dir_.filePath(name).toStdString()); }

  // Builds a window on the shared session and UI, with its settings file inside the temporary
  // folder, and points its file list at that folder. qFatal ends the whole run, because no step of
  // a test means anything without a shown window.
  std::unique_ptr<TMainFrm> Started() {
    auto form = std::make_unique<TMainFrm>(session_, Settings(Path("conf/TABLEKEEPER.INI")), &ui_);
    form->FormCreate(dir_.path().toStdString());
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qFatal("main window not shown");
    return form;
  }

  // The folder comes from HARVELO_TEST_ARTIFACTS, else the current one, and is made when missing.
  // A failed save leaves only this helper; the calling test goes on but is marked failed.
  static void Shot(QWidget& widget, const char* name) {
    const QString artifacts = qEnvironmentVariable("HARVELO_TEST_ARTIFACTS", QDir::currentPath());
    QDir().mkpath(artifacts);
    const QString file = artifacts + "/" + name;
    QVERIFY(widget.grab().save(file));
    qInfo("screenshot: %s", qPrintable(file));
  }

  // Exactly one entry must match the name. Making it current is what opens the table, as the
  // checks after each call show.
  static void Select(TMainFrm& form, const QString& file) {
    auto items = form.ListBox2()->findItems(file, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    form.ListBox2()->setCurrentItem(items.front());
  }

 private slots:
  // Runs once before the first test: the five-name phone book and GROSS.DBF with 3000 rows "Name
  // 0" to "Name 2999" in physical order.
  void initTestCase() {
    // Without the folder no table can be made.
    QVERIFY(dir_.isValid());
    test::makePhoneBook(Path("telefon.dbf"), {"Meier", "Abel", "Zander", "Kurz", "Bergström"});
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i) many.push_back("Name " + std::to_string(i));
    test::makePhoneBook(Path("GROSS.DBF"), many);
  }

  void mainWindowShowsATable() {
    auto form = Started();
    QCOMPARE(form->windowTitle(), QString("Datenbanktools"));
    QCOMPARE(form->size(), QSize(579, 395));
    // Only the two tables of initTestCase; this test runs before any other test adds files.
    QCOMPARE(form->ListBox2()->count(), 2);
    // With no table open, the table buttons stay off.
    QVERIFY(!form->Button("CopyBtn")->isEnabled());
    QCOMPARE(form->IndexCombo()->currentText(), QString("Sortierindex"));

    Select(*form, "telefon.dbf");
    QCOMPARE(form->windowTitle(), QString::fromStdString(Path("telefon.dbf").string()));
    QCOMPARE(form->FileNameInfo()->text(), QString("telefon.dbf / dbase v4"));
    // The panel reads "record of count".
    QCOMPARE(form->Panel1()->text(), QString("1 von 5"));
    for (const char* b : {"CopyBtn", "RenameBtn", "DeleteBtn", "PackBtn", "Reorg", "Leeren", "Exportbtn", "Strukturbtn",
                          "SpeedButton2"})
      QVERIFY2(form->Button(b)->isEnabled(), b);
    QVERIFY(!form->Button("Button1")->isEnabled());  // the imports are not part of this window yet
    // The entry shown before any table plus the phone book's two indexes, the same two the
    // structure view lists.
    QCOMPARE(form->IndexCombo()->count(), 3);
    auto* model = form->DBGrid1()->model();
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("NAME"));
    // Physical order: the last name made is the last row, and its umlaut comes back as written.
    QCOMPARE(model->index(4, 0).data().toString(), QString("Bergström"));
    // Column 4 is the memo field INFO, which the grid shows as a marker, not as its text.
    QCOMPARE(model->index(0, 4).data().toString(), QString("(MEMO)"));
    Shot(*form, "tablekeeper_main_window.png");

    form->resize(760, 540);
    // Lets the layout follow the new size before the second picture.
    QTest::qWait(10);
    Shot(*form, "tablekeeper_main_window_large.png");
    QVERIFY(ui_.shown.empty());
  }

  void navigatorGotoAndEditing() {
    auto form = Started();
    Select(*form, "telefon.dbf");
    auto click = [&](DBNavigator::Button b) { form->DBNavigator1()->ButtonOf(b)->click(); };
    // First record: First is off, and Post is off while nothing is pending.
    QVERIFY(!form->DBNavigator1()->ButtonOf(DBNavigator::nbFirst)->isEnabled());  // at BOF
    QVERIFY(!form->DBNavigator1()->ButtonOf(DBNavigator::nbPost)->isEnabled());
    click(DBNavigator::nbNext);
    QCOMPARE(form->Panel1()->text(), QString("2 von 5"));
    QCOMPARE(form->DBGrid1()->currentIndex().row(), 1);
    click(DBNavigator::nbLast);
    QCOMPARE(form->Panel1()->text(), QString("5 von 5"));
    // At the last record Next is off.
    QVERIFY(!form->DBNavigator1()->ButtonOf(DBNavigator::nbNext)->isEnabled());

    // ExecDialog stands in for running a modal dialog. The lambda plays the user: it accepts only
    // the goto dialog offering 1 to 5, after typing 3, and rejects any other dialog so that none
    // waits for input.
    form->ExecDialog = [](QDialog& dialog) {
      auto* go = qobject_cast<harvelo::tablekeeper::gui::TForm2*>(&dialog);
      if (!go) return int(QDialog::Rejected);
      if (go->Label1()->text() != "Gehe zu Datensatz (1 bis 5)") return int(QDialog::Rejected);
      go->Edit1()->setText("3");
      return int(QDialog::Accepted);
    };
    form->Button("SpeedButton2")->click();
    QCOMPARE(form->Panel1()->text(), QString("3 von 5"));
    // Record 3 is grid row 2, counted from 0.
    QCOMPARE(form->DBGrid1()->currentIndex().row(), 2);

    // A typed value is pending until posted.
    auto* model = form->DBGrid1()->model();
    // Column 2 is TELEFON. The value stays in telefon.dbf for every later test.
    QVERIFY(model->setData(model->index(2, 2), "0711 333"));
    QVERIFY(form->DBNavigator1()->ButtonOf(DBNavigator::nbPost)->isEnabled());
    // Insert is off while an edit is pending.
    QVERIFY(!form->DBNavigator1()->ButtonOf(DBNavigator::nbInsert)->isEnabled());
    click(DBNavigator::nbPost);
    QVERIFY(!form->DBNavigator1()->ButtonOf(DBNavigator::nbPost)->isEnabled());
    QVERIFY(ui_.shown.empty());
    // The table is open exclusively: the write is seen once the window lets go of it.
    Select(*form, "GROSS.DBF");
    auto t = harvelo::tables::openTable(Path("telefon.dbf"), harvelo::tables::Access::ReadOnly);
    t->moveToPosition(2);
    // Field 2 is the TELEFON column edited through the grid.
    QCOMPARE(QString::fromStdString(t->text(2)), QString("0711 333"));
  }

  // "+" and then a click on another row: the new row is dropped, nothing is stored. A text longer than its
  // field is refused with a message naming the width. The columns are wide enough for values of wide letters.
  // After "dB-Struktur" the table is still open, with its file chosen in the file list.
  void anUntouchedNewRowIsDroppedAndATooLongTextIsRefused() {
    // orte.dbf in its own folder. ORT is 5 wide, and twenty W's fill NAME with wide letters for
    // the width check.
    const auto folder = Path("neu");
    std::filesystem::create_directories(folder);
    harvelo::dbase::createTable(folder / "orte.dbf", {{"NAME", 'C', 20, 0}, {"ORT", 'C', 5, 0}});
    {
      auto t = harvelo::tables::openTable(folder / "orte.dbf", harvelo::tables::Access::Exclusive);
      for (const auto& [name, ort] : {std::pair{"WWWWWWWWWWWWWWWWWWWW", "Ulm"}, std::pair{"Abel", "Bonn"}}) {
        t->append();
        t->setText(0, name);
        t->setText(1, ort);
        t->post();
      }
    }
    auto form = Started();
    // Switches the window's folder, so orte.dbf appears in the file list.
    form->ListBox1Change(folder);
    Select(*form, "orte.dbf");
    QTableView* view = form->DBGrid1();
    QAbstractItemModel* grid = view->model();
    QVERIFY(view->columnWidth(0) >= view->fontMetrics().horizontalAdvance(grid->index(0, 0).data().toString()));

    form->DBNavigator1()->ButtonOf(DBNavigator::nbInsert)->click();
    // Insert adds a third row to the grid.
    QCOMPARE(grid->rowCount(), 3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(grid->index(0, 1)).center());
    // Lets the click's queued events run, in which the untouched new row is dropped.
    QTest::qWait(10);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(form->Panel1()->text(), QString("1 von 2"));
    QVERIFY(ui_.shown.empty());
    // The file still holds only the two records made above.
    QCOMPARE(form->Model().Table1()->recordCount(), 2u);

    // "Düsseldorf" has 10 letters against the width of 5, so setData fails. The message may come
    // later, so QTRY_COMPARE polls for it.
    QVERIFY(!grid->setData(grid->index(1, 1), "Düsseldorf"));
    QTRY_COMPARE(ui_.shown.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(ui_.shown[0]),
             QString("Feld ORT nimmt höchstens 5 Zeichen auf; \"Düsseldorf\" hat 10 (nicht übernommen)"));
    QCOMPARE(grid->index(1, 1).data().toString(), QString("Bonn"));
    // The refused value leaves nothing to post.
    QVERIFY(!form->DBNavigator1()->ButtonOf(DBNavigator::nbPost)->isEnabled());
    ui_.shown.clear();

    // Every dialog is rejected, so the structure view closes at once.
    form->ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
    form->Button("Strukturbtn")->click();
    QVERIFY(form->Model().Table1());
    QCOMPARE(form->ListBox2()->currentItem()->text(), QString("orte.dbf"));
    QCOMPARE(form->FileNameInfo()->text(), QString("orte.dbf / dbase v4"));
    QVERIFY(ui_.shown.empty());
  }

  // Cancel on "Save changes?" after a click on another file: the open table stays with its change, and the
  // file list shows it chosen (not the file that was not opened).
  void cancellingTheSaveQuestionKeepsTheOpenFileChosen() {
    auto form = Started();
    Select(*form, "telefon.dbf");
    auto* grid = form->DBGrid1()->model();
    QVERIFY(grid->setData(grid->index(0, 2), "0711 999"));
    // The next save question is answered Cancel.
    ui_.saveAnswers = {SaveAnswer::Cancel};
    QListWidget* list = form->ListBox2();
    QListWidgetItem* other = list->findItems("GROSS.DBF", Qt::MatchExactly).front();
    // A real mouse click, so it is the list's own selection change that must be undone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(other).center());
    QTest::qWait(10);
    QCOMPARE(ui_.shown, (std::vector<std::string>{"Save changes?"}));
    QCOMPARE(QString::fromStdString(form->Model().SelectedFile()), QString("telefon.dbf"));
    QCOMPARE(form->FileNameInfo()->text(), QString("telefon.dbf / dbase v4"));
    QCOMPARE(list->currentItem()->text(), QString("telefon.dbf"));
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().front()->text(), QString("telefon.dbf"));
    // The unposted value is still in the grid.
    QCOMPARE(grid->index(0, 2).data().toString(), QString("0711 999"));
    ui_.shown.clear();
  }

  void errorsReachTheApplicationHandler() {
    auto form = Started();
    Select(*form, "telefon.dbf");
    ui_.shown.clear();
    // The copy's target answer. Whatever the copy raises must come back as one message naming that
    // target, with no busy cursor left and the window still open.
    ui_.fileAnswers = {Path("kopie.txt")};
    form->Button("CopyBtn")->click();
    QCOMPARE(ui_.shown.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(ui_.shown[0]).contains("kopie.txt"));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(form->isVisible());
    ui_.shown.clear();
  }

  void scrollingToTheEndReadsOnlyTheRowsShown() {
    auto form = Started();
    Select(*form, "GROSS.DBF");
    // Lets the events after the open run before rows are counted.
    QTest::qWait(20);
    RecordWindow* window = form->Model().Grid();
    QVERIFY(window);
    const auto afterOpen = window->rowsRead();
    // Opening 3000 records reads well under 60 of them.
    QVERIFY2(afterOpen < 60, std::to_string(afterOpen).c_str());
    form->DBGrid1()->scrollToBottom();
    QTest::qWait(20);
    form->DBGrid1()->viewport()->repaint();
    // Visible rows plus 2 for rows cut at the edges. For example, a 300 px viewport with 30 px
    // rows allows 12 reads.
    const int visible = form->DBGrid1()->viewport()->height() / form->DBGrid1()->verticalHeader()->defaultSectionSize() + 2;
    QVERIFY2(window->rowsRead() - afterOpen <= static_cast<std::uint64_t>(visible),
             (std::to_string(window->rowsRead() - afterOpen) + " rows read").c_str());
    // Read after the measurement: the last physical row.
    QCOMPARE(form->DBGrid1()->model()->index(2999, 0).data().toString(), QString("Name 2999"));
  }

  // The structure view of the open table and its printout. Afterwards the user is on the record and in the
  // order they had: the grid's current row, the index list and the panel.
  void structureViewAndPrintout() {
    auto form = Started();
    Select(*form, "telefon.dbf");
    form->IndexCombo()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so it is sent by hand, as a user's pick would send
    // it.
    emit form->IndexCombo()->activated(1);
    QCOMPARE(form->IndexCombo()->currentText(), QString("NAME"));
    form->DBGrid1()->setCurrentIndex(form->DBGrid1()->model()->index(2, 0));
    QCOMPARE(form->DBGrid1()->model()->index(2, 0).data().toString(), QString("Kurz"));
    // In NAME order, Abel, Bergström, Kurz, Meier, Zander: Kurz is row 2, yet the panel shows its
    // physical position 4.
    QCOMPARE(form->Panel1()->text(), QString("4 von 5"));
    QString printed;
    // All checks run inside the modal dialog. Any mismatch returns Rejected and leaves printed
    // empty, so the comparison after the click fails.
    form->ExecDialog = [&](QDialog& dialog) {
      auto* view = qobject_cast<TStructureForm*>(&dialog);
      if (!view) return int(QDialog::Rejected);
      view->show();
      if (!QTest::qWaitForWindowExposed(view)) return int(QDialog::Rejected);
      auto* grid = view->StringGrid1();
      // Five fields, two empty rows, the index heading and two indexes.
      if (grid->rowCount() != 5 + 2 + 1 + 2) return int(QDialog::Rejected);
      // Row 3 is PLZ, a float field marked as key.
      if (grid->item(3, 2)->text() != "Fließkomma" || grid->item(3, 4)->text() != "*") return int(QDialog::Rejected);
      if (grid->item(7, 1)->text() != "Gefundene Indexe") return int(QDialog::Rejected);
      Shot(*view, "tablekeeper_structure_view.png");
      QPrinter printer;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(dir_.filePath("structure.pdf"));
      // Writes the PDF that pdftotext reads after the dialog.
      view->PrintTo(printer);
      // "Öffnen" shows another table.
      view->ChooseFile = [this] { return std::optional(Path("GROSS.DBF")); };
      view->findChild<QPushButton*>("Open_btn")->click();
      // The view's title follows the table it shows.
      if (!view->windowTitle().endsWith("GROSS.DBF")) return int(QDialog::Rejected);
      // The main window's own table, which it holds exclusively, too.
      view->ChooseFile = [this] { return std::optional(Path("telefon.dbf")); };
      view->findChild<QPushButton*>("Open_btn")->click();
      if (!view->windowTitle().endsWith("telefon.dbf") || grid->rowCount() != 5 + 2 + 1 + 2) return int(QDialog::Rejected);
      // Set only after every check above passed.
      printed = "ok";
      return int(QDialog::Accepted);
    };
    form->Button("Strukturbtn")->click();
    QCOMPARE(printed, QString("ok"));
    // The main window kept its table, its order and its record.
    QCOMPARE(form->windowTitle(), QString::fromStdString(Path("telefon.dbf").string()));
    QVERIFY(form->Model().Table1());
    QVERIFY(form->Button("CopyBtn")->isEnabled());
    QCOMPARE(form->IndexCombo()->currentText(), QString("NAME"));
    QCOMPARE(form->DBGrid1()->currentIndex().row(), 2);
    QCOMPARE(form->Panel1()->text(), QString("4 von 5"));

    QProcess pdftotext;
    // -layout keeps the printed columns; "-" sends the text to standard output.
    pdftotext.start("pdftotext", {"-layout", dir_.filePath("structure.pdf"), "-"});
    QVERIFY(pdftotext.waitForFinished(20000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // The path is escaped, since its dots and other signs would count as regex syntax. Any date is
    // allowed, then page 1 and the end of the line.
    const QRegularExpression heading(QRegularExpression::escape(QString::fromStdString(Path("telefon.dbf").string())) +
                                     " +Datum: .+, Seite: 1\n");
    QVERIFY2(text.contains(heading), qPrintable(text));
    QVERIFY(text.contains("TELEFON"));
    QVERIFY(text.contains("Zeichen"));
    QVERIFY(text.contains("Gefundene Indexe"));
    QVERIFY(text.contains("PLZ"));
  }

  void longListingsGetAHeadingOnEveryPage() {
    std::vector<harvelo::dbase::FieldDef> fields;
    // Ninety fields are more than one printed page holds.
    for (int i = 0; i < 90; ++i) fields.push_back({"FELD" + std::to_string(i), 'C', 10, 0});
    harvelo::dbase::createTable(Path("breit.dbf"), fields);
    auto table = harvelo::tables::openTable(Path("breit.dbf"), harvelo::tables::Access::ReadOnly);
    // The view is built straight on a table, without a main window.
    TStructureForm view(table.get());
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir_.filePath("breit.pdf"));
    view.PrintTo(printer);
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", dir_.filePath("breit.pdf"), "-"});
    QVERIFY(pdftotext.waitForFinished(20000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // Empty text means pdftotext failed; its error output is shown then.
    QVERIFY2(!text.isEmpty(), qPrintable(QString::fromUtf8(pdftotext.readAllStandardError())));
    QVERIFY(text.contains(", Seite: 1"));
    QVERIFY(text.contains(", Seite: 2"));
    QVERIFY2(text.indexOf(", Seite: 1") < text.indexOf("FELD0"), qPrintable(text));
    QVERIFY(text.indexOf(", Seite: 2") < text.indexOf("FELD89"));
    // Page 2's heading comes after FELD0 and before FELD89: the listing is split and each page
    // gets its heading.
    QVERIFY(text.indexOf(", Seite: 2") > text.indexOf("FELD0"));
  }

  void progressDialogShowsGaugeOrMessage() {
    TdlgStatus dialog(session_);
    QCOMPARE(dialog.windowTitle(), QString("Database Progress"));
    // The dialog's progress component is active from construction on.
    QVERIFY(dialog.DBProgress1().Active());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto report = session_.progress();
    // A percentage shows the gauge with that value. -1 hides it and shows the message text
    // instead.
    QVERIFY(report(40, "Packing table"));
    QVERIFY(dialog.gauDBStatus()->isVisible());
    QCOMPARE(dialog.gauDBStatus()->value(), 40);
    Shot(dialog, "tablekeeper_progress_gauge.png");
    QVERIFY(report(-1, "Emptying table"));
    QVERIFY(!dialog.gauDBStatus()->isVisible());
    QCOMPARE(dialog.panBackgroundCaption()->text(), QString("Emptying table"));
    Shot(dialog, "tablekeeper_progress_message.png");
  }

  void menusAndAboutBox() {
    auto form = Started();
    QStringList menus;
    for (QAction* action : form->menuBar()->actions()) menus << action->text();
    // Exactly these two menus, in this order.
    QCOMPARE(menus, (QStringList{"&Datei", "&Info"}));
    QString caption;
    form->ExecDialog = [&](QDialog& dialog) {
      caption = dialog.windowTitle();
      return int(QDialog::Accepted);
    };
    // Opens the about box through the ExecDialog hook, which records its title.
    form->ber1Click();
    QCOMPARE(caption, QString("über tablekeeper für Win95/NT"));
  }

  void closingStoresTheBoundsOfANormalWindow() {
    auto form = Started();
    Select(*form, "telefon.dbf");
    form->resize(640, 480);
    form->move(50, 60);
    // close() succeeds without a question, since nothing is pending.
    QVERIFY(form->close());
    // A new Settings object reads what the window wrote when it closed.
    Settings settings(Path("conf/TABLEKEEPER.INI"));
    QCOMPARE(settings.readBounds().width, 640);
    QCOMPARE(settings.readBounds().height, 480);
    // Closing the window also closes its table.
    QVERIFY(!form->Model().Table1());
  }

  // A table that fails to open while another is open: while the message is shown (a message box's event
  // loop repaints the grid), the grid shows no table and reads nothing of the one that was closed. The
  // cases: an index out of date (the table then opens without it), a file that is no table, a table that
  // another holds exclusively.
  void aTableThatFailsToOpenLeavesTheGridEmptyWhileItsMessageIsShown() {
    const auto folder = Path("kaputt");
    std::filesystem::create_directories(folder);
    test::makePhoneBook(folder / "telefon.dbf", {"Meier", "Abel"});
    test::makePhoneBook(folder / "stale.dbf", {"Meier", "Abel"});
    // Keeps the index as it was with two records.
    std::filesystem::copy_file(folder / "stale.mdx", folder / "old.mdx");
    {
      auto t = harvelo::tables::openTable(folder / "stale.dbf", harvelo::tables::Access::Exclusive);
      t->append();
      t->setText(0, "Aaron");
      // A third record, which also updates the current index.
      t->post();
    }
    // Puts the two-record index back over the updated one, so the index no longer matches the
    // table.
    std::filesystem::copy_file(folder / "old.mdx", folder / "stale.mdx",
                               std::filesystem::copy_options::overwrite_existing);
    {
      std::ofstream out(folder / "notable.dbf", std::ios::binary);
      out << "not a table";
    }
    test::makePhoneBook(folder / "held.dbf", {"Meier"});
    // The test keeps this table open for its whole run, so the window cannot get it.
    auto held = harvelo::tables::openTable(folder / "held.dbf", harvelo::tables::Access::Exclusive);

    auto form = Started();
    form->ListBox1Change(folder);
    QAbstractItemModel* grid = form->DBGrid1()->model();
    for (const char* bad : {"stale.dbf", "notable.dbf", "held.dbf"}) {
      // Each round starts with a table that opens, so the failing one has to replace an open
      // table.
      Select(*form, "telefon.dbf");
      QCOMPARE(grid->columnCount(), 5);
      int columnsWhileShown = -1;
      ui_.shown.clear();
      // Runs while the message is shown. It repaints the grid and its header as an event loop
      // would, and notes the columns the grid offers then.
      ui_.whileShown = [&](const std::string&) {
        form->DBGrid1()->viewport()->repaint();
        form->DBGrid1()->horizontalHeader()->viewport()->repaint();
        columnsWhileShown = grid->columnCount();
      };
      Select(*form, bad);
      ui_.whileShown = nullptr;
      QVERIFY2(ui_.shown.size() == 1, bad);
      QVERIFY2(columnsWhileShown == 0, bad);
    }
    // ui_.shown was cleared each round, so its only message comes from held.dbf.
    QCOMPARE(ui_.shown[0].find("held.dbf") != std::string::npos, true);
    // The table with the stale index is shown without it, every record.
    Select(*form, "stale.dbf");
    QCOMPARE(grid->columnCount(), 5);
    // All three records, Aaron last in physical order.
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->index(2, 0).data().toString(), QString("Aaron"));
    ui_.shown.clear();
  }

  // Switching between tables of different widths: the grid shows the fields of the open table, and the
  // export writes every field of it, whatever the grid showed before.
  void switchingTablesShowsAndExportsTheOpenTablesFields() {
    const auto folder = Path("breite");
    std::filesystem::create_directories(folder);
    std::vector<harvelo::dbase::FieldDef> wide;
    for (int i = 1; i <= 41; ++i) wide.push_back({"F" + std::to_string(i), 'C', 8, 0});
    harvelo::dbase::createTable(folder / "pb.dbf", wide);
    std::vector<harvelo::dbase::FieldDef> narrow;
    for (int i = 1; i <= 8; ++i) narrow.push_back({"P" + std::to_string(i), 'C', 12, 0});
    harvelo::dbase::createTable(folder / "people.dbf", narrow);
    // Each table gets three records whose values read "record/field", such as "1/41".
    for (const auto& [file, count] : {std::pair{"pb.dbf", 41}, std::pair{"people.dbf", 8}}) {
      auto t = harvelo::tables::openTable(folder / file, harvelo::tables::Access::Exclusive);
      for (int r = 1; r <= 3; ++r) {
        t->append();
        for (int f = 0; f < count; ++f) t->setText(static_cast<std::size_t>(f), std::to_string(r) + "/" + std::to_string(f + 1));
        t->post();
      }
    }

    auto form = Started();
    form->ListBox1Change(folder);
    int exports = 0;
    // Each export goes to a new file, export1.txt and onward, given as the file dialog's answer.
    // It returns the first two lines, the names and the first record, split at tabs; value() gives
    // an empty string for a missing line.
    auto exportedFields = [&] {
      const auto file = folder / ("export" + std::to_string(++exports) + ".txt");
      ui_.fileAnswers = {file};
      form->Button("Exportbtn")->click();
      const QStringList lines = QString::fromStdString(test::readFile(file)).split("\r\n");
      return std::pair{lines.value(0).split('\t'), lines.value(1).split('\t')};
    };
    int shot = 0;
    // Back to the wide table last, to see the grid grow again after the narrow one.
    for (const auto& [file, prefix, count] : {std::tuple{"pb.dbf", "F", 41}, std::tuple{"people.dbf", "P", 8},
                                              std::tuple{"pb.dbf", "F", 41}}) {
      Select(*form, file);
      QCOMPARE(form->DBGrid1()->model()->columnCount(), count);
      QCOMPARE(form->DBGrid1()->model()->headerData(count - 1, Qt::Horizontal).toString(),
               QString("%1%2").arg(prefix).arg(count));
      auto [names, values] = exportedFields();
      QCOMPARE(names.size(), count);
      QCOMPARE(names.back(), QString("%1%2").arg(prefix).arg(count));
      QCOMPARE(values.size(), count);
      QCOMPARE(values.back(), QString("1/%1").arg(count));
      QTest::qWait(50);  // the window settles before its picture is taken
      // The name takes the part of the file before its first dot, such as
      // tablekeeper_switch_1_pb.png.
      Shot(*form, qPrintable(QString("tablekeeper_switch_%1_%2.png").arg(++shot).arg(QString(file).section('.', 0, 0))));
    }
    QVERIFY(ui_.shown.empty());
  }

  // The records are counted after the first rows are shown; the count then takes the place of the records
  // in the file in the panel and the grid, and the grid stays where the user scrolled it. (Last: it deletes
  // records of GROSS.DBF.)
  void theCountAfterTheOpenLeavesTheGridWhereItIs() {
    {
      auto t = harvelo::tables::openTable(Path("GROSS.DBF"), harvelo::tables::Access::Exclusive);
      for (int i = 0; i < 3; ++i) {
        // first() and deleteRecord() three times remove Name 0, 1 and 2. The file still says it
        // holds 3000 records.
        t->first();
        t->deleteRecord();
      }
    }
    auto form = Started();
    Select(*form, "GROSS.DBF");
    // Before the count ends, the panel shows the file's own figure.
    QCOMPARE(form->Panel1()->text(), QString("1 von 3000"));
    // The user scrolls before the count is done.
    form->DBGrid1()->verticalScrollBar()->setValue(100);
    // Polls until the count replaces 3000 with 2997.
    QTRY_COMPARE(form->Panel1()->text(), QString("1 von 2997"));
    QCOMPARE(form->DBGrid1()->model()->rowCount(), 2997);
    QCOMPARE(form->DBGrid1()->verticalScrollBar()->value(), 100);
    // The deleted records are skipped, so the first row is Name 3.
    QCOMPARE(form->DBGrid1()->model()->index(0, 0).data().toString(), QString("Name 3"));
    QVERIFY(ui_.shown.empty());
  }
};

// Builds the application object the widgets need and runs every test slot.
QTEST_MAIN(TablekeeperFormsTest)
#include "tablekeeper_forms_test.moc"
