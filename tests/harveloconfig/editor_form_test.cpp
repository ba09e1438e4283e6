// The job editor's window on the offscreen platform: every control of the table as a widget of its kind,
// the widgets following the editor's controls (also on pages not shown), rules run by clicks, Close, and a
// screenshot of every page at 1024 x 768.
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "common/ini/ini_file.h"
#include "common/placement/window_placement.h"
#include "common/registry/registry_store.h"
#include "editor_fixture.h"
#include "scripted_dialogs.h"
#include "harveloconfig/form/editor_form.h"
#include "harveloconfig/model/control_table.h"
#include "temp_dir.h"

using harvelo::editor::ControlKind;
using harvelo::editor::EditorControls;

namespace {

// The window with scripted answers instead of modal boxes.
class ScriptedForm : public harvelo::editor::form::TForm1, public harvelo::test::ScriptedAnswers {
 public:
  using TForm1::TForm1;
  std::vector<std::string> messages;
  bool AskYesNo(const std::string& text) override { return ask(text); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowError(const std::string& text) override { messages.push_back("error: " + text); }
};

const char* ExpectedClass(ControlKind kind, const std::string& name) {
  switch (kind) {
    case ControlKind::PageControl: return "QTabWidget";
    case ControlKind::Page: return "QWidget";
    case ControlKind::Group: return "QGroupBox";
    case ControlKind::Panel: return "QWidget";
    case ControlKind::Label: return name == "StatusBar1" ? "QStatusBar" : "QLabel";
    case ControlKind::Edit: return "QLineEdit";
    case ControlKind::CheckBox: return "QCheckBox";
    case ControlKind::Button: return "QPushButton";
    case ControlKind::ListBox: return "QListWidget";
    case ControlKind::Memo: return "QPlainTextEdit";
    case ControlKind::Grid: return "QTableWidget";
  }
  return "";
}

// Where the screenshots go (HARVELO_TEST_ARTIFACTS, else the current folder).
QString Artifacts() {
  const QString folder = qEnvironmentVariable("HARVELO_TEST_ARTIFACTS", QDir::currentPath());
  QDir().mkpath(folder);
  return folder;
}

// Whether the widget lies wholly inside the visible part of the scroll area of its page.
bool InView(QWidget* widget, QScrollArea* page) {
  const QPoint topLeft = widget->mapTo(page->viewport(), QPoint(0, 0));
  return topLeft.y() >= 0 && topLeft.y() + widget->height() <= page->viewport()->height();
}

}  // namespace

class EditorFormTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    qputenv("HARVELO_REGISTRY_USER_DIR", QByteArray::fromStdString((dir_ / "registry").string()));
    std::filesystem::create_directories(dir_ / "bin");
  }

  void everyControlOfTheTableIsAWidgetOfItsKind() {
    ScriptedForm form(harvelo::editor::EditorSettings(), dir_ / "bin");
    int controls = 0;
    for (const auto& spec : EditorControls()) {
      QWidget* widget = form.findChild<QWidget*>(QString::fromStdString(spec.name));
      QVERIFY2(widget != nullptr, spec.name.c_str());
      QCOMPARE(QString(widget->metaObject()->className()), QString(ExpectedClass(spec.kind, spec.name)));
      QCOMPARE(widget, form.Control(spec.name));
      ++controls;
    }
    // The designer names of the edits, check boxes and buttons are complete.
    for (int n = 1; n <= 259; ++n) QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)) != nullptr);
    for (int n = 1; n <= 23; ++n) QVERIFY(form.findChild<QPushButton*>(QStringLiteral("Button%1").arg(n)) != nullptr);
    QCOMPARE(form.findChildren<QCheckBox*>().size(), 87);
    QCOMPARE(form.findChildren<QListWidget*>().size(), 5);
    QCOMPARE(form.findChildren<QGroupBox*>().size(), 22);
    QCOMPARE(form.findChild<QTabWidget*>("PageControl1")->count(), 6);
    for (const char* password : {"Edit5", "Edit7", "Edit21", "Edit215", "Edit234", "Edit243", "Edit250"}) {
      auto* edit = form.findChild<QLineEdit*>(password);
      QCOMPARE(edit->echoMode(), QLineEdit::Password);
      QCOMPARE(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit),
               int(QLatin1Char('#').unicode()));
    }
    QVERIFY(controls > 400);
    const auto* placement = form.Placement();
    QCOMPARE(placement->Key(), std::string("Software\\Norvel\\HarveloConfig"));
    QCOMPARE(placement->Section(), std::string("Forms"));
    QCOMPARE(placement->Identifier(), std::string("Form1"));
  }

  // The widgets show the editor's controls, pages not shown included (their own hidden flag).
  void widgetsFollowTheEditorOnEveryPage() {
    ScriptedForm form(harvelo::editor::EditorSettings(), dir_ / "bin");
    const auto file = dir_ / "ldap.ini";
    harvelo::test::WriteFile(file, "[Defaults]\nldap=1\n[QuelleLdap]\nSuchbasis=LDAP://dc1\n"
                                   "[WendrixTemplate]\ntab_count=2\ntab1=A\ntab2=B\n[Tobit]\na_name=nom\n");
    form.show();
    QVERIFY(form.Editor().LoadJobFile(file));
    const auto& c = form.Editor().Controls();
    for (const auto& spec : EditorControls()) {
      if (spec.kind == ControlKind::Page || spec.kind == ControlKind::PageControl) continue;
      QCOMPARE(!form.Control(spec.name)->isHidden(), c.Visible(spec.name));
    }
    QVERIFY(!form.Control("GroupBox9")->isHidden());
    QVERIFY(!form.Control("GroupBox9")->isVisible());  // on the Source page, which is not shown
    QCOMPARE(qobject_cast<QLineEdit*>(form.Control("Edit22"))->text(), QStringLiteral("LDAP://dc1"));
    QVERIFY(qobject_cast<QCheckBox*>(form.Control("CheckBox19"))->isChecked());
    QVERIFY(!form.Control("CheckBox7")->isEnabled());
    QCOMPARE(qobject_cast<QPlainTextEdit*>(form.Control("Memo2"))->toPlainText(), QStringLiteral("A\nB"));
    auto* grid = qobject_cast<QTableWidget*>(form.Control("StringGrid3"));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("nom"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Tobit"));
  }

  // A click runs the rules; typing reaches the editor; the save writes what was typed.
  void clicksAndTypingReachTheEditor() {
    ScriptedForm form(harvelo::editor::EditorSettings(), dir_ / "bin");
    form.show();
    const auto file = dir_ / "typed.ini";
    harvelo::test::WriteFile(file, "[Defaults]\n");
    QVERIFY(form.Editor().LoadJobFile(file));
    auto* tabs = qobject_cast<QTabWidget*>(form.Control("PageControl1"));
    tabs->setCurrentIndex(1);
    QCOMPARE(form.Editor().CurrentPage(), std::string("TabSheet2"));
    auto* tobit = qobject_cast<QCheckBox*>(form.Control("CheckBox82"));
    QTest::mouseClick(tobit, Qt::LeftButton, {}, QPoint(8, tobit->height() / 2));
    QVERIFY(form.Editor().Controls().Checked("CheckBox82"));
    QVERIFY(!form.Control("GroupBox18")->isHidden());
    QVERIFY(!qobject_cast<QCheckBox*>(form.Control("CheckBox14"))->isChecked());
    tabs->setCurrentIndex(2);
    auto* password = qobject_cast<QLineEdit*>(form.Control("Edit234"));
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    QCOMPARE(form.Editor().Controls().Text("Edit234"), std::string("s3cret"));
    tabs->setCurrentIndex(3);
    QTest::keyClicks(qobject_cast<QLineEdit*>(form.Control("Edit176")), QStringLiteral("morvane"));
    QTest::keyClicks(qobject_cast<QLineEdit*>(form.Control("Edit177")), QStringLiteral("phone5"));
    auto* grid = qobject_cast<QTableWidget*>(form.Control("StringGrid3"));
    grid->setCurrentCell(27, 1);  // Info3 of the Tobit grid: editable
    QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
    grid->setCurrentCell(25, 1);  // Info1: read-only
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QTest::mouseClick(qobject_cast<QPushButton*>(form.Control("Button2")), Qt::LeftButton);
    QCOMPARE(form.messages, std::vector<std::string>{"Configuration saved as " + file.string()});
    harvelo::IniFile ini(file);
    QCOMPARE(ini.readString("Defaults", "tobit", ""), std::string("1"));
    QCOMPARE(ini.readString("Ziel", "TableName", ""), std::string("phone5"));
  }

  // "Close" asks only after a change; a failed save keeps the window open.
  void closeAsksAfterChangesAndStaysOpenWhenTheSaveFails() {
    ScriptedForm form(harvelo::editor::EditorSettings(), dir_ / "bin");
    form.show();
    const auto file = dir_ / "close.ini";
    harvelo::test::WriteFile(file, "[Defaults]\nDESTINATION_TurboDB=1\n");
    QVERIFY(form.Editor().LoadJobFile(file));
    auto* close = qobject_cast<QPushButton*>(form.Control("Button3"));
    QTest::keyClicks(qobject_cast<QLineEdit*>(form.Control("Edit2")), "0711");
    form.answers = {true};
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(form.questions, std::vector<std::string>{"Save before exit?"});
    QVERIFY(form.isVisible());  // the job lacks its tables: the save failed
    QCOMPARE(form.messages.back(), std::string("Source configuration not complete (database name)"));
    QCOMPARE(qobject_cast<QTabWidget*>(form.Control("PageControl1"))->currentIndex(), 3);
    form.answers = {false};
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    // The placement was saved when the window closed.
    const harvelo::RegistryStore user(harvelo::RegistryRoot::CurrentUser);
    QVERIFY(user.readString("Software\\Norvel\\HarveloConfig\\Forms", "Form1").has_value());
  }

  void screenshotsOfEveryPage() {
    ScriptedForm form(harvelo::editor::EditorSettings(), dir_ / "bin");
    const auto file = dir_ / "shots.ini";
    harvelo::test::WriteFile(file, "[Defaults]\nsource_sql=1\n[OutlookShared]\nfolder_count=1\nfolder0=Contacts\n");
    form.resize(1024, 768);
    form.show();
    QVERIFY(form.Editor().LoadJobFile(file));
    const QString artifacts = Artifacts();
    auto* tabs = qobject_cast<QTabWidget*>(form.Control("PageControl1"));
    // The sources whose groups each page shows best.
    const std::vector<std::pair<int, std::vector<const char*>>> shots{
        {0, {}},
        {1, {"CheckBox11", "CheckBox12", "CheckBox13", "CheckBox69", "CheckBox82", "CheckBox83", "CheckBox16",
             "CheckBox17"}},
        {2, {"CheckBox8", "CheckBox7"}},
        {3, {"CheckBox11", "CheckBox14", "CheckBox12", "CheckBox13", "CheckBox82"}},
        {4, {"CheckBox13"}},
        {5, {}},
    };
    for (const auto& [page, sources] : shots) {
      tabs->setCurrentIndex(page);
      int step = 0;
      const auto shoot = [&](const QString& suffix) {
        QApplication::processEvents();
        const QString name = QStringLiteral("%1/editor-page%2%3").arg(artifacts).arg(page + 1).arg(suffix);
        QVERIFY(form.grab().save(name + QStringLiteral(".png")));
        auto* scroll = qobject_cast<QScrollArea*>(tabs->currentWidget());
        QVERIFY(scroll->widget()->grab().save(name + QStringLiteral("-whole.png")));
      };
      if (sources.empty()) shoot(QString());
      for (const char* source : sources) {
        form.Editor().Controls().SetChecked(source, true);
        shoot(QStringLiteral("-%1").arg(++step));
      }
    }
  }

  // After a failed save check the page is scrolled to the field at fault, which has the focus.
  void failedSaveCheckBringsTheFieldIntoView() {
    ScriptedForm form(harvelo::editor::EditorSettings(), dir_ / "bin");
    const auto file = dir_ / "check.ini";
    harvelo::test::WriteFile(file, "[Defaults]\nDESTINATION_TurboDB=1\n[Quelle]\nDataBaseName=/data\n"
                                   "TableName=in.dbf\nIndexName=ID\nSchluessel=ID\n[Ziel]\nDataBaseName=/data\n"
                                   "TableName=phone\nindexName=id\nSchluessel=id\nMerkerfeld=\n");
    form.resize(1024, 768);
    form.show();
    QVERIFY(form.Editor().LoadJobFile(file));
    QTest::mouseClick(qobject_cast<QPushButton*>(form.Control("Button2")), Qt::LeftButton);
    QCOMPARE(form.messages, std::vector<std::string>{"Destination table configuration not complete (reminder field)"});
    auto* tabs = qobject_cast<QTabWidget*>(form.Control("PageControl1"));
    QCOMPARE(tabs->currentIndex(), 3);
    QWidget* field = form.Control("Edit180");
    QVERIFY(InView(field, qobject_cast<QScrollArea*>(tabs->currentWidget())));
    QTRY_COMPARE(form.focusWidget(), field);  // focus once the window is active
    QVERIFY(form.grab().save(Artifacts() + QStringLiteral("/save-check-field-in-view.png")));

    // A number at fault on another page: that page, that field.
    form.Editor().Controls().SetText("Edit180", "merker");
    form.Editor().Controls().SetText("Edit248", "port389");
    form.messages.clear();
    QTest::mouseClick(qobject_cast<QPushButton*>(form.Control("Button2")), Qt::LeftButton);
    QCOMPARE(form.messages, std::vector<std::string>{"Port: \"port389\" is not a port number from 1 to 65535"});
    QCOMPARE(tabs->currentIndex(), 5);
    QTRY_COMPARE(form.focusWidget(), form.Control("Edit248"));
  }

  // The Notes map keeps four fields a line: the "add ext. line code" boxes sit beside q17 to q20.
  void notesMapKeepsItsColumnsAndCaptionsSayWhatTheySet() {
    ScriptedForm form(harvelo::editor::EditorSettings(), dir_ / "bin");
    form.resize(1024, 768);
    form.show();
    form.Editor().Controls().SetChecked("CheckBox12", true);
    auto* tabs = qobject_cast<QTabWidget*>(form.Control("PageControl1"));
    tabs->setCurrentIndex(3);
    QApplication::processEvents();
    const auto x = [&](int n) {
      QWidget* edit = form.Control(harvelo::editor::NotesFieldEdit(n));
      return edit->mapTo(&form, QPoint(0, 0)).x();
    };
    for (int n = 17; n <= 24; ++n) QCOMPARE(x(n), x(n - 4));
    QWidget* box = form.Control("CheckBox33");  // beside q18, on its line
    QWidget* q18 = form.Control(harvelo::editor::NotesFieldEdit(18));
    const auto middle = [&](QWidget* widget) { return widget->mapTo(&form, QPoint(0, widget->height() / 2)).y(); };
    QVERIFY(std::abs(middle(box) - middle(q18)) <= 3);
    QVERIFY(box->mapTo(&form, QPoint(0, 0)).x() > x(18));
    auto* scroll = qobject_cast<QScrollArea*>(tabs->currentWidget());
    scroll->ensureWidgetVisible(form.Control("GroupBox14"));
    QVERIFY(form.Control("GroupBox14")->grab().save(Artifacts() + QStringLiteral("/notes-map.png")));
    // Value 1 of the cursor-library keys makes the connection use the driver's cursors.
    for (const char* name : {"CheckBox21", "CheckBox9"}) {
      QCOMPARE(qobject_cast<QCheckBox*>(form.Control(name))->text(),
               QStringLiteral("Use the driver's own cursors (not the ODBC cursor library)"));
    }
  }

  // The file dialogs show their columns whole.
  void fileDialogsShowTheirColumnsWhole() {
    harvelo::editor::form::TForm1 form(harvelo::editor::EditorSettings(), dir_ / "bin");
    form.show();
    harvelo::test::WriteFile(dir_ / "a-job-file-with-a-long-name.ini", "[Defaults]\n");
    bool checked = false;
    QTimer::singleShot(300, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      auto* details = dialog->findChild<QTreeView*>();
      QTRY_VERIFY(details->model()->rowCount(details->rootIndex()) > 0);
      QApplication::processEvents();
      QHeaderView* header = details->header();
      for (int column = 1; column < header->count(); ++column) {  // size, type and date of the files whole
        QVERIFY(header->sectionSize(column) >= static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column));
      }
      QVERIFY(header->length() <= details->viewport()->width());
      QVERIFY(dialog->grab().save(Artifacts() + QStringLiteral("/save-dialog.png")));
      checked = true;
      dialog->reject();
    });
    QVERIFY(!form.ChooseJobFileToSave(dir_.path(), dir_ / "a-job-file-with-a-long-name.ini"));
    QVERIFY(checked);
  }

 private:
  harvelo::test::TempDir dir_;
};

QTEST_MAIN(EditorFormTest)
#include "editor_form_test.moc"
