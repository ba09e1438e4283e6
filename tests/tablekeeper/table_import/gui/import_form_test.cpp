// The table-to-table import form on the offscreen platform: choosing tables, linking fields by hand and by
// equal names, unlinking, the import with its message, and a screenshot.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <deque>

#include "platform/dbase/dbase_table.h"
#include "platform/dbase/table_operations.h"
#include "tablekeeper/table_import/gui/fm_import.h"
#include "temp_dir.h"

using namespace harvelo::tablekeeper;
using namespace harvelo::tablekeeper::table_import_gui;
namespace fs = std::filesystem;

namespace {

// Looks up a child widget by object name and type. If none matches, it aborts the run with qFatal,
// so a renamed widget fails loudly instead of crashing on a null pointer later.
template <typename T>
T* child(QWidget& form, const char* name) {
  T* found = form.findChild<T*>(QString::fromLatin1(name));
  if (!found) qFatal("no child %s", name);
  return found;
}

// Goes through child, so a button missing from the form aborts the run rather than being skipped.
void click(QWidget& form, const char* name) { child<QPushButton>(form, name)->click(); }

// Creates the dBase file and then fills it row by row. Each row's values go into the fields by
// position: value i goes into field i, and fields beyond the row's length stay unset.
void makeTable(const fs::path& file, const std::vector<harvelo::dbase::FieldDef>& fields,
               const std::vector<std::vector<std::string>>& rows) {
  harvelo::dbase::createTable(file, fields);
  harvelo::dbase::DbaseTable t;
  t.open(file, harvelo::dbase::Access::Exclusive);
  for (const auto& row : rows) {
    t.append();
    for (std::size_t i = 0; i < row.size(); ++i) t.setText(t.fields()[i].name, row[i]);
    t.post();
  }
}

// Collects the item texts in their display order, so the QCOMPARE calls below check both the
// content and the order of the lists.
QStringList items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

}  // namespace

class ImportFormTest : public QObject {
  Q_OBJECT
 private:
  // Holds both table files of the test. Every path in the slot is built from it.
  harvelo::test::TempDir dir_;

 private slots:
  void linksFieldsAndImports() {
    makeTable(dir_ / "IMPORTED.DBF", {{"FIELD1", 'C', 20, 0}, {"FIELD2", 'C', 10, 0}, {"NAME", 'C', 20, 0}},
              {{"Meier", "Bonn", "x"}, {"Schulz", "Ulm", "y"}});
    // This is the destination table, created with no records. Its NAME is the only field name it
    // shares with IMPORTED.DBF.
    makeTable(dir_ / "telbuch.dbf", {{"NAME", 'C', 30, 0}, {"ORT", 'C', 30, 0}, {"BUERO", 'C', 20, 0}}, {});
    TfmImport form;
    std::vector<std::string> messages;
    // Records each message as "kind: text" instead of showing a dialog, so the offscreen run never
    // blocks and the texts can be compared.
    form.ShowMessage = [&](const std::string& kind, const std::string& text) { messages.push_back(kind + ": " + text); };
    std::vector<std::string> titles;
    // The queue is served in button order: the first ChooseFile call gets the source and the
    // second gets the destination. Exactly two calls are expected, one per button.
    std::deque<fs::path> files{dir_ / "IMPORTED.DBF", dir_ / "telbuch.dbf"};
    form.ChooseFile = [&](const OpenFileRequest& r) {
      // The request titles are recorded to prove which button asked for which file.
      titles.push_back(r.title);
      std::optional<fs::path> f = files.front();
      files.pop_front();
      return f;
    };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("dBase und Paradox Import"));
    // Until tables are chosen and linked, both Import and Clear stay disabled.
    QVERIFY(!child<QPushButton>(form, "ImportBtn")->isEnabled());
    QVERIFY(!child<QPushButton>(form, "ClearBtn")->isEnabled());
    auto* grid = child<QTableWidget>(form, "StringGrid1");
    // Row 0 of the grid is the header. After one link the grid has 3 rows and after two links it
    // has 4, so the links start at row 1 and one further row follows them.
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("  Quelle"));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("  Ziel"));

    click(form, "btnGetSource");
    click(form, "btnGetDestination");
    QCOMPARE(titles, (std::vector<std::string>{"Bitte eine vorhandene Quell-Datei auswählen",
                                               "Bitte eine vorhandene Ziel-Datei auswählen"}));
    QCOMPARE(child<QLabel>(form, "SourceFileLabel")->text(), QStringLiteral("IMPORTED.DBF"));
    QVERIFY(child<QPushButton>(form, "ClearBtn")->isEnabled());
    auto* sources = child<QListWidget>(form, "lbxSourceFields");
    auto* destinations = child<QListWidget>(form, "lbxDestinationFields");
    QCOMPARE(items(sources), (QStringList{"FIELD1", "FIELD2", "NAME"}));

    // NAME is the only name found in both tables. It is linked into grid row 1 and leaves both
    // lists.
    click(form, "BitBtn2");  // equal names: NAME
    QCOMPARE(items(sources), (QStringList{"FIELD1", "FIELD2"}));
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("NAME"));
    // Source row 1 is now FIELD2. Destination row 0 is ORT, because NAME has already left the
    // destination list.
    sources->setCurrentRow(1);
    destinations->setCurrentRow(0);  // FIELD2 -> ORT
    click(form, "btnAdd");
    QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("ORT"));
    QCOMPARE(grid->rowCount(), 4);
    // Import becomes available once links exist.
    QVERIFY(child<QPushButton>(form, "ImportBtn")->isEnabled());
    grid->selectRow(1);
    // NAME returns to the source list after FIELD1, the only field still unlinked there.
    click(form, "btnRemove");  // NAME back into both lists
    QCOMPARE(items(sources), (QStringList{"FIELD1", "NAME"}));
    // Once sorting is on, the destination list reads BUERO, NAME (ORT is linked), so destination
    // row 1 below is NAME.
    click(form, "BitBtn1");  // sorted from now on
    sources->setCurrentRow(0);
    destinations->setCurrentRow(1);  // FIELD1 -> NAME
    click(form, "btnAdd");
    // The screenshot goes to the folder named in HARVELO_TEST_ARTIFACTS, or to the current
    // directory if the variable is not set. mkpath creates the folder if it is missing.
    const QString artifacts = qEnvironmentVariable("HARVELO_TEST_ARTIFACTS", QDir::currentPath());
    QDir().mkpath(artifacts);
    QVERIFY(form.grab().save(artifacts + "/import_form.png"));
    qInfo("screenshot: %s", qPrintable(artifacts + "/import_form.png"));

    // The links are FIELD2 to ORT and FIELD1 to NAME. The source's own NAME column ("x", "y") is
    // not linked and does not come over.
    click(form, "ImportBtn");
    QCOMPARE(messages, (std::vector<std::string>{"information: Fertig, hat geklappt."}));
    // Import is disabled again after a run.
    QVERIFY(!child<QPushButton>(form, "ImportBtn")->isEnabled());
    form.close();
    // The destination is reopened read-only to check what the import wrote: both source records,
    // with Meier/Bonn from the first one.
    harvelo::dbase::DbaseTable result;
    result.open(dir_ / "telbuch.dbf", harvelo::dbase::Access::ReadOnly);
    QCOMPARE(result.recordCount(), 2u);
    QCOMPARE(QString::fromStdString(result.text("ORT")), QStringLiteral("Bonn"));
    QCOMPARE(QString::fromStdString(result.text("NAME")), QStringLiteral("Meier"));
  }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(ImportFormTest)
#include "import_form_test.moc"
