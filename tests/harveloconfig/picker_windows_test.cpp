// The picker windows on the offscreen platform, opened from the job editor's window over the example
// stores: a folder, an archive and an address book picked into the editor and saved into the job file;
// the failures that close a picker; the geometry kept between openings; a screenshot of each picker.
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "common/ini/ini_file.h"
#include "common/registry/registry_store.h"
#include "editor_fixture.h"
#include "generated_stores.h"
#include "harveloconfig/form/editor_form.h"
#include "harveloconfig/form/groupwise_picker_window.h"
#include "harveloconfig/form/picker_hooks.h"
#include "harveloconfig/form/tree_picker_window.h"
#include "temp_dir.h"
#include "test_env.h"

using namespace harvelo::editor;
using namespace harvelo::editor::form;

namespace {

constexpr const char* kMailboxStore = "0000000038A1BB1005E5101AA1BB08002B2A56C20000454D534D44422E444C4C";
constexpr const char* kContactsFolder = "000000001A447390AA6611CD9BC800AA002FC45A0400";

// The editor's window with its messages recorded.
class ScriptedForm : public TForm1 {
 public:
  using TForm1::TForm1;
  std::vector<std::string> messages;
  bool AskYesNo(const std::string& text) override {
    messages.push_back("ask: " + text);
    return false;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowError(const std::string& text) override { messages.push_back("error: " + text); }
};

class ScriptedPickerDialogs : public PickerDialogs {
 public:
  std::vector<std::string> shown;
  std::deque<bool> answers;  // an empty queue answers No
  bool AskConfirmation(QWidget*, const std::string& text) override {
    shown.push_back("ask: " + text);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowInformation(QWidget*, const std::string& text) override { shown.push_back(text); }
  void ShowError(QWidget*, const std::string& text) override { shown.push_back("error: " + text); }
};

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text) {
  const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return items.isEmpty() ? nullptr : items.front();
}

// A job with a complete PostgreSQL destination whose source is the product given.
std::string JobFrom(const std::string& source) {
  return "[Defaults]\n" + source + "=1\nDESTINATION_postgres=1\nDESTINATION_DBPW=pw\n[Ziel]\nDataBaseName=morvane\nTableName=phone5\n"
         "indexName=id\nSchluessel=id\nMerkerfeld=m\n";
}

QPushButton* ButtonOf(QWidget* window, const char* name) { return window->findChild<QPushButton*>(name); }

}  // namespace

class PickerWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    qputenv("HARVELO_REGISTRY_USER_DIR", QByteArray::fromStdString((dir_ / "registry").string()));
    qputenv("HARVELO_REGISTRY_MACHINE_DIR", QByteArray::fromStdString((dir_ / "machine").string()));
    std::filesystem::create_directories(dir_ / "bin");
    artifacts_ = qEnvironmentVariable("HARVELO_TEST_ARTIFACTS", QDir::currentPath());
    QDir().mkpath(artifacts_);
  }

  // Add Contact Folder: the mailbox opened, its contact folder picked (a mail folder cannot be), saved.
  void outlookFolderIntoTheJobFile() {
    Editor editor(*this, "outlook.ini", "outlook");
    int opened = 0;
    show_ = [&](PickerWindow& window) {
      ++opened;
      auto& picker = dynamic_cast<Toltreefrm&>(window);
      window.show();
      QTRY_VERIFY(window.FirstTickDone());
      if (opened == 2) {  // the double-click shows the listed folder with its ids
        QCOMPARE(window.findChild<QLineEdit*>("Edit1")->text(), QStringLiteral("Mailbox - Anna Berger->Contacts"));
        QCOMPARE(picker.Edit2(), QString(kContactsFolder));
        QCOMPARE(picker.Edit3(), QString(kMailboxStore));
        window.reject();
        return;
      }
      QCOMPARE(window.windowTitle(), QStringLiteral("Contacts"));
      QTreeWidget* tree = picker.TreeView1();
      QCOMPARE(tree->topLevelItemCount(), 2);
      tree->expandItem(tree->topLevelItem(0));
      QTreeWidgetItem* inbox = FindItem(tree, "Inbox");
      QVERIFY(inbox != nullptr);
      tree->setCurrentItem(inbox);
      QCOMPARE(window.findChild<QLineEdit*>("Edit1")->text(), QString());
      tree->setCurrentItem(FindItem(tree, "Contacts"));
      tree->expandItem(FindItem(tree, "Contacts"));
      QTest::mouseClick(ButtonOf(&window, "Button1"), Qt::LeftButton);
      QCOMPARE(window.findChild<QStatusBar*>("StatusBar1")->currentMessage(),
               QStringLiteral("Mailbox - Anna Berger->Contacts added"));
      QVERIFY(window.grab().save(artifacts_ + "/picker-outlook.png"));
      QTest::mouseClick(ButtonOf(&window, "Button3"), Qt::LeftButton);
    };
    editor.form.Editor().Click("Button11");
    QCOMPARE(opened, 1);
    QCOMPARE(dialogs_.shown, std::vector<std::string>{});
    editor.form.Editor().Controls().SetItemIndex("ListBox6", 0);
    editor.form.Editor().DoubleClick("ListBox6");
    QCOMPARE(opened, 2);
    QVERIFY2(editor.form.Editor().SaveJobFile(true), editor.form.messages.empty() ? "" : editor.form.messages.back().c_str());
    harvelo::IniFile ini(editor.file);
    QCOMPARE(ini.readString("OutlookShared", "folder_count", ""), std::string("1"));
    QCOMPARE(ini.readString("OutlookShared", "folder0", ""), std::string("Mailbox - Anna Berger->Contacts"));
    QCOMPARE(ini.readString("OutlookShared", "entryID0", ""), std::string(kContactsFolder));
    QCOMPARE(ini.readString("OutlookShared", "storeID0", ""), std::string(kMailboxStore));
  }

  // Add other archives: an archive below another one picked by its ID; adding it again offers its removal.
  void tobitArchiveIntoTheJobFile() {
    Editor editor(*this, "tobit.ini", "tobit");
    show_ = [&](PickerWindow& window) {
      auto& picker = dynamic_cast<Ttobit_tree&>(window);
      window.show();
      QTRY_VERIFY(window.FirstTickDone());
      QTreeWidget* tree = picker.TreeView1();
      QCOMPARE(tree->topLevelItemCount(), 2);
      tree->expandItem(FindItem(tree, "Global Addresses"));
      tree->setCurrentItem(FindItem(tree, "Suppliers"));
      QCOMPARE(window.findChild<QLineEdit*>("Edit1")->text(), QStringLiteral("SUPPLIERS"));
      QTest::mouseClick(ButtonOf(&window, "Button1"), Qt::LeftButton);
      tree->setCurrentItem(FindItem(tree, "Anna's Addresses"));
      QTest::mouseClick(ButtonOf(&window, "Button1"), Qt::LeftButton);
      QTest::mouseClick(ButtonOf(&window, "Button1"), Qt::LeftButton);  // listed: No keeps it
      QVERIFY(window.grab().save(artifacts_ + "/picker-tobit.png"));
      window.reject();
    };
    editor.form.Editor().Click("Button10");
    QCOMPARE(dialogs_.shown, std::vector<std::string>{"ask: This folder is already configured.\r\nDo you want to "
                                                      "remove folder from list?"});
    QVERIFY2(editor.form.Editor().SaveJobFile(true), editor.form.messages.empty() ? "" : editor.form.messages.back().c_str());
    harvelo::IniFile ini(editor.file);
    QCOMPARE(ini.readString("Tobit", "folder_count", ""), std::string("2"));
    QCOMPARE(ini.readString("Tobit", "folder0", ""), std::string("SUPPLIERS"));
    QCOMPARE(ini.readString("Tobit", "folder1", ""), std::string("ANNA-ADDR"));
  }

  // Add other contact folders: a book of the user picked; the foreign book only shown; the geometry kept (a
  // picker opened and closed again without a move keeps its place, also under a window manager's frame: run
  // under one with QT_QPA_PLATFORM=xcb).
  void groupwiseBookIntoTheJobFile() {
    Editor editor(*this, "groupwise.ini", "groupwise");
    const harvelo::RegistryStore user(harvelo::RegistryRoot::CurrentUser);
    const auto stored = [&](const char* name) {
      return user.readString("software\\Norvel\\HarveloConfig\\Window", std::string("gw_conf_") + name);
    };
    std::optional<std::string> firstLeft, firstTop;
    int opened = 0;
    show_ = [&](PickerWindow& window) {
      ++opened;
      auto& picker = dynamic_cast<Tgw_conf_frm&>(window);
      window.show();
      QTRY_VERIFY(window.FirstTickDone());
      if (opened == 2) {  // opens as it was closed
        firstLeft = stored("left");
        firstTop = stored("top");
        QCOMPARE(window.size(), QSize(520, 560));
        QCOMPARE(picker.ListBox1()->count(), 1);  // the same account, not logged in again
        window.reject();
        return;
      }
      QCOMPARE(window.windowTitle(), QStringLiteral("Select GroupWise addressbooks"));
      QCOMPARE(window.size(), QSize(484, 489));
      QCOMPARE(picker.ListBox1()->count(), 1);
      QCOMPARE(picker.ListBox2()->item(0)->text(), QStringLiteral("Partner Office"));
      QListWidgetItem* book = picker.ListBox1()->item(0);
      QTest::mouseClick(picker.ListBox1()->viewport(), Qt::LeftButton, {},
                        picker.ListBox1()->visualItemRect(book).center());
      QCOMPARE(window.findChild<QLineEdit*>("Edit1")->text(), QStringLiteral("Frequent Contacts"));
      QTest::mouseClick(ButtonOf(&window, "Button1"), Qt::LeftButton);
      QVERIFY(window.grab().save(artifacts_ + "/picker-groupwise.png"));
      window.resize(520, 560);
      QTest::mouseClick(ButtonOf(&window, "Button3"), Qt::LeftButton);
    };
    editor.form.Editor().Controls().SetText("Edit242", "aberger");
    editor.form.Editor().Click("Button18");
    editor.form.Editor().Controls().SetText("Edit242", "somebody else");
    editor.form.Editor().Click("Button18");
    QCOMPARE(opened, 2);
    QVERIFY2(editor.form.Editor().SaveJobFile(true), editor.form.messages.empty() ? "" : editor.form.messages.back().c_str());
    harvelo::IniFile ini(editor.file);
    QCOMPARE(ini.readString("Groupwise", "folder_count", ""), std::string("1"));
    QCOMPARE(ini.readString("Groupwise", "folder0", ""), std::string("Frequent Contacts"));
    QCOMPARE(stored("height"), std::optional<std::string>("560"));
    QCOMPARE(stored("left"), firstLeft);
    QCOMPARE(stored("top"), firstTop);
  }

  // Stop during the opening of a folder of thousands: the reading ends, the node counts as read.
  void stopEndsTheOpeningOfALargeFolder() {
    constexpr int kFolders = 5000;
    harvelo::test::WriteOutlookStore(dir_ / "large", 1, kFolders);
    Editor editor(*this, "large.ini", "outlook", true, dir_ / "large");
    show_ = [&](PickerWindow& window) {
      auto& picker = dynamic_cast<Toltreefrm&>(window);
      window.show();
      QTRY_VERIFY(window.FirstTickDone());
      QTreeWidgetItem* mailbox = picker.TreeView1()->topLevelItem(0);
      QTest::qWait(50);  // the tree handles pending events at its first folder
      QTimer::singleShot(0, &window, [&] { QTest::mouseClick(ButtonOf(&window, "Button2"), Qt::LeftButton); });
      picker.TreeView1()->expandItem(mailbox);
      const int read = mailbox->childCount();
      QVERIFY2(read > 0 && read < kFolders, std::to_string(read).c_str());
      picker.TreeView1()->collapseItem(mailbox);
      picker.TreeView1()->expandItem(mailbox);  // read already: nothing more is read
      QCOMPARE(mailbox->childCount(), read);
      window.reject();
    };
    editor.form.Editor().Click("Button11");
  }

  // Without the products: each picker says what is missing (the store variable not set) and the editor's lists
  // stay as they were; the Outlook picker does not open, Tobit and GroupWise close.
  void missingProductsLeaveTheEditorAsItWas() {
    Editor editor(*this, "missing.ini", "tobit", false);
    int opened = 0;
    show_ = [&](PickerWindow& window) {
      ++opened;
      window.show();
      QTRY_VERIFY(window.FirstTickDone());
      QTRY_VERIFY(!window.isVisible());
    };
    editor.form.Editor().Click("Button11");
    QCOMPARE(opened, 0);
    editor.form.Editor().Click("Button10");
    editor.form.Editor().Click("Button18");
    QCOMPARE(opened, 2);
    QCOMPARE(dialogs_.shown.size(), std::size_t(2));
    QVERIFY(dialogs_.shown[0].rfind("Can`t connect to Tobit Dvapi32\r", 0) == 0);
    QVERIFY(dialogs_.shown[0].find("HARVELO_TOBIT_STORE") != std::string::npos);
    QVERIFY(dialogs_.shown[1].rfind("Error connecting GroupWise API\r", 0) == 0);
    QVERIFY(dialogs_.shown[1].find("HARVELO_GROUPWISE_STORE") != std::string::npos);
    QCOMPARE(editor.form.messages.size(), std::size_t(1));
    QVERIFY(editor.form.messages[0].rfind("Outlook cannot be reached (no Outlook store is configured: set "
                                          "HARVELO_OUTLOOK_STORE", 0) == 0);
    for (const char* list : {"ListBox6", "ListBox7", "ListBox8", "ListBox3", "ListBox9"})
      QVERIFY(editor.form.Editor().Controls().Items(list).empty());
  }

 private:
  // The editor's window on a new job file, its pickers over the example stores (or over none).
  struct Editor {
    Editor(PickerWindowsTest& test, const std::string& name, const std::string& source, bool withStores = true,
           std::optional<std::filesystem::path> outlookStore = std::nullopt)
        : form(EditorSettings(), test.dir_ / "bin"),
          file(test.dir_ / name),
          connections{OutlookConnection(form.Editor().Settings(), form,
                                        {outlookStore     ? outlookStore
                                         : withStores ? std::optional(Store("outlook"))
                                                      : std::nullopt,
                                         harvelo::RegistryStore(harvelo::RegistryRoot::LocalMachine),
                                         harvelo::RegistryStore(harvelo::RegistryRoot::CurrentUser)}),
                      TobitConnection(withStores ? std::optional(Store("tobit")) : std::nullopt),
                      GroupwiseConnection(withStores ? std::optional(Store("groupwise")) : std::nullopt)} {
      test.dialogs_ = {};
      form.Editor().SetPickers(
          MakePickerHooks(form, connections, test.dialogs_, [&test](PickerWindow& window) { test.show_(window); }));
      form.show();
      harvelo::test::WriteFile(file, JobFrom(source));
      form.Editor().LoadJobFile(file);
      form.ShowPage("TabSheet2");
    }
    static std::filesystem::path Store(const char* name) {
      return harvelo::test::sourceDir() / "examples/stores" / name;
    }
    ScriptedForm form;
    std::filesystem::path file;
    PickerConnections connections;
  };

  harvelo::test::TempDir dir_;
  QString artifacts_;
  ScriptedPickerDialogs dialogs_;
  std::function<void(PickerWindow&)> show_;
};

QTEST_MAIN(PickerWindowsTest)
#include "picker_windows_test.moc"
