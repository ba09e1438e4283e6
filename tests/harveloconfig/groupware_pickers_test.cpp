// The pickers' models over generated Outlook, Tobit David and GroupWise stores: the editor's connections,
// the folder and archive trees read only as far as they are opened, the selections and their Add.
#include <gtest/gtest.h>

#include <set>

#include "common/registry/registry_store.h"
#include "editor_fixture.h"
#include "generated_stores.h"
#include "harveloconfig/model/groupwise_picker.h"
#include "harveloconfig/model/outlook_connection.h"
#include "harveloconfig/model/outlook_picker.h"
#include "harveloconfig/model/tobit_picker.h"
#include "platform/outlook/outlook_factory.h"
#include "temp_dir.h"

namespace harvelo::editor {
namespace {

using test::GeneratedEntryId;
using test::kGeneratedStoreId;

// Prefix of the Office registry key: a version such as "16.0" and "\\Outlook" are appended to it,
// and the bitness value is read from there.
constexpr const char* kOfficeKey = "\\SOFTWARE\\Microsoft\\Office\\";

class OutlookPickerTest : public ::testing::Test {
 protected:
  // The body runs after `store_` exists, so the store is written into its temporary folder: 39
  // folders below "Mailbox".
  OutlookPickerTest() { test::WriteOutlookStore(store_ / "outlook", 3, 3); }

  // Without a store path the connection behaves as if Outlook were not installed. Both registry
  // stores live in subfolders of the same temporary folder, so values written there by a test are
  // seen by the connection.
  OutlookSetting setting(bool withStore = true) {
    return {withStore ? std::optional(store_ / "outlook") : std::nullopt,
            RegistryStore(RegistryRoot::LocalMachine, store_ / "hklm"),
            RegistryStore(RegistryRoot::CurrentUser, store_ / "hkcu")};
  }
  OutlookConnection connection(bool withStore = true) {
    return OutlookConnection(editor_.editor().Settings(), editor_.dialogs(), setting(withStore));
  }
  // Each call opens a fresh view of the same hklm folder, so keys written or deleted through it
  // reach every later connection().
  RegistryStore machine() { return RegistryStore(RegistryRoot::LocalMachine, store_ / "hklm"); }

  test::TempDir store_;
  test::EditorFixture editor_;
};

TEST_F(OutlookPickerTest, ConnectsOnceWithTheProfileOfTheSettingsOrTheDefaultProfile) {
  EXPECT_FALSE(connection(false).Connect());  // Outlook not installed: says which variable is not set
  EXPECT_EQ(editor_.dialogs().messages,
            std::vector<std::string>{"Outlook cannot be reached (no Outlook store is configured: set "
                                     "HARVELO_OUTLOOK_STORE to the store folder)"});
  EXPECT_TRUE(editor_.dialogs().errors.empty());

  // A profile in the editor's settings wins over the user's default profile; a failed logon is shown.
  RegistryStore(RegistryRoot::CurrentUser, store_ / "hkcu")
      .writeString("Software\\Microsoft\\Office\\16.0\\Outlook", "DefaultProfile", "Outlook");
  // The settings profile "Travel" takes precedence over the registry default "Outlook". The
  // generated profile is named "Outlook", so the logon fails and the single error quotes "Travel".
  editor_.editor().Settings().WriteString("OutlookShared", "Profile", "Travel");
  EXPECT_FALSE(connection().Connect());
  ASSERT_EQ(editor_.dialogs().errors.size(), 1u);
  EXPECT_NE(editor_.dialogs().errors[0].find("\"Travel\""), std::string::npos);

  // With the settings profile empty, the registry's DefaultProfile "Outlook" is used, and it
  // matches the generated profile.
  editor_.editor().Settings().WriteString("OutlookShared", "Profile", "");
  OutlookConnection outlook = connection();
  ASSERT_TRUE(outlook.Connect());
  const auto mapi = outlook.Namespace();
  // A second Connect finds the existing session and keeps the same namespace object.
  ASSERT_TRUE(outlook.Connect());  // the probe finds the session logged on
  EXPECT_EQ(outlook.Namespace(), mapi);
  // No bitness value was written, so Outlook counts as 32-bit and the security manager stays
  // unconnected.
  EXPECT_FALSE(outlook.Outlook64());
  EXPECT_FALSE(outlook.SecurityManager().connected());
}

TEST_F(OutlookPickerTest, SixtyFourBitOutlookConnectsTheSecurityManager) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> bitness;  // version, value
    bool outlook64;
  };
  // The second case shows that an older version's "X64", in capitals, makes Outlook 64-bit even
  // beside a newer version's "x86".
  const Case cases[] = {
      {{{"16.0", "x64"}}, true},
      {{{"16.0", "x86"}, {"15.0", "X64"}}, true},
      {{{"16.0", "x86"}, {"14.0", "x86"}}, false},
  };
  for (const auto& c : cases) {
    // The whole SOFTWARE tree is removed first so that no bitness value from the previous case is
    // left behind.
    machine().deleteKey("\\SOFTWARE");
    for (const auto& [version, value] : c.bitness)
      machine().writeString(kOfficeKey + version + "\\Outlook", "bitness", value);
    OutlookConnection outlook = connection();
    ASSERT_TRUE(outlook.Connect());
    EXPECT_EQ(outlook.Outlook64(), c.outlook64) << c.bitness.front().second;
    EXPECT_EQ(outlook.SecurityManager().connected(), c.outlook64);
  }
}

// An Outlook namespace that records whose subfolders were read.
class CountingNamespace : public outlook::Namespace {
 public:
  explicit CountingNamespace(std::shared_ptr<outlook::Namespace> real) : real_(std::move(real)) {}
  // Entries are appended in call order, so tests compare the exact sequence of reads.
  std::vector<std::string> reads;  // the names of the folders whose subfolders were read; "" the stores

  class Folder : public outlook::Folder {
   public:
    Folder(CountingNamespace& owner, std::shared_ptr<outlook::Folder> real) : owner_(owner), real_(std::move(real)) {}
    std::string entryId() const override { return real_->entryId(); }
    std::string storeId() const override { return real_->storeId(); }
    std::string name() const override { return real_->name(); }
    int defaultItemType() const override { return real_->defaultItemType(); }
    std::shared_ptr<outlook::Items> items() const override { return real_->items(); }
    // Recording the name and then wrapping the children means that reads made deeper in the tree
    // are recorded too.
    std::shared_ptr<outlook::Folders> folders() const override {
      owner_.reads.push_back(real_->name());
      return owner_.wrap(real_->folders());
    }

   private:
    CountingNamespace& owner_;
    std::shared_ptr<outlook::Folder> real_;
  };

  // Items are fetched by index from 1 to count() and wrapped. Wrapping never calls folders(), so
  // building the collection does not count as a read.
  std::shared_ptr<outlook::Folders> wrap(std::shared_ptr<outlook::Folders> real) {
    std::vector<std::shared_ptr<outlook::Folder>> folders;
    for (int i = 1; i <= real->count(); ++i) folders.push_back(std::make_shared<Folder>(*this, real->item(i)));
    return automation::listCollection(std::move(folders), 1, "Folders");
  }

  // Does nothing because the test logs on the real namespace before wrapping it.
  void logon(const std::string&, const std::string&, bool, bool) override {}
  std::shared_ptr<outlook::Folder> getDefaultFolder(int type) const override { return real_->getDefaultFolder(type); }
  std::shared_ptr<outlook::Folder> getFolderFromId(const std::string& entryId,
                                                   const std::string& storeId) const override {
    // The interface method is const, but the wrapper needs a mutable owner to append to `reads`,
    // hence the const_cast.
    return std::make_shared<Folder>(const_cast<CountingNamespace&>(*this), real_->getFolderFromId(entryId, storeId));
  }
  std::shared_ptr<outlook::Folders> folders() const override {
    auto& self = const_cast<CountingNamespace&>(*this);
    // A read of the store list is recorded as "".
    self.reads.push_back("");
    return self.wrap(real_->folders());
  }

 private:
  std::shared_ptr<outlook::Namespace> real_;
};

TEST_F(OutlookPickerTest, OnlyTheOpenedFoldersAreRead) {
  auto real = outlook::createApplication(outlook::kApplicationId, store_ / "outlook")->getNamespace("MAPI");
  real->logon("", "", true, false);
  auto counting = std::make_shared<CountingNamespace>(real);
  OutlookFolderBrowser browser(counting, outlook::kContactItem);
  LazyFolderTree tree(browser);

  // Loading the top level reads the store list and the top folder's folders, keeping only the
  // first one, "Contacts 0", as the mark that "Mailbox" can be opened.
  tree.LoadTopLevel();
  // The store's top folder and, to open it, its first folder.
  EXPECT_EQ(counting->reads, (std::vector<std::string>{"", "Mailbox"}));
  ASSERT_EQ(tree.Size(), 2);
  EXPECT_EQ(tree.Node(1).folder.path, "Mailbox->Contacts 0");

  counting->reads.clear();
  // Expanding reads Mailbox's three folders and, for each one, its folders to find a first child.
  // "Contacts 0" is already a node, so only 2 of Mailbox's children are new: 1 + 3 + 3 = 7 nodes.
  tree.Expand(tree.TopNodes()[0]);
  // The top folder's folders, each with its first folder; nothing below those.
  EXPECT_EQ(counting->reads, (std::vector<std::string>{"Mailbox", "Contacts 0", "Mail 1", "Contacts 2"}));
  EXPECT_EQ(tree.Size(), 1 + 3 + 3);
  EXPECT_EQ(tree.Node(tree.TopNodes()[0]).children.size(), 3u);  // "Contacts 0" was reused, not added again
  // "1.0" is in the tree because it was read as the first child of "Mail 1".
  const int mail = tree.Find(GeneratedEntryId("1.0"));
  ASSERT_GE(mail, 0);
  EXPECT_EQ(tree.Node(mail).folder.path, "Mailbox->Mail 1->Contacts 1.0");

  counting->reads.clear();
  tree.Expand(tree.Find(GeneratedEntryId("1")));
  EXPECT_EQ(counting->reads, (std::vector<std::string>{"Mail 1", "Contacts 1.0", "Mail 1.1", "Contacts 1.2"}));
}

TEST_F(OutlookPickerTest, OnlyContactFoldersArePickedWithTheirIds) {
  OutlookConnection outlook = connection();
  ASSERT_TRUE(outlook.Connect());
  OutlookPicker picker(outlook, editor_.controls());
  // The first tick connects through `outlook` and loads the top level of the tree.
  picker.FirstTick();
  ASSERT_NE(picker.Tree(), nullptr);
  LazyFolderTree& tree = *picker.Tree();
  picker.Expand(tree.TopNodes()[0]);

  const int mail = tree.Find(GeneratedEntryId("1"));
  EXPECT_EQ(tree.Node(mail).folder.image, kPlainFolderImage);
  picker.SelectNode(tree.Find(GeneratedEntryId("2")));
  // Selecting a mail folder after a contact folder empties the selection instead of keeping the
  // earlier one.
  picker.SelectNode(mail);  // a mail folder clears the selection: Add does nothing
  EXPECT_EQ(picker.Selection().Edit1(), "");
  EXPECT_EQ(picker.Selection().Button1Click().kind, SearchListOutcome::Nothing);

  const int contacts = tree.Find(GeneratedEntryId("2"));
  EXPECT_EQ(tree.Node(contacts).folder.image, kSelectableFolderImage);
  picker.SelectNode(contacts);
  // The three edits carry the folder's path, its entry id and its store id.
  EXPECT_EQ(picker.Selection().Edit1(), "Mailbox->Contacts 2");
  EXPECT_EQ(picker.Selection().Edit2(), GeneratedEntryId("2"));
  EXPECT_EQ(picker.Selection().Edit3(), kGeneratedStoreId);
  EXPECT_EQ(picker.Selection().Button1Click().kind, SearchListOutcome::Added);
  EXPECT_EQ(picker.Selection().Status(), "Mailbox->Contacts 2 added");
  // Add appends to three parallel list boxes: the path, the entry id and the store id, each at the
  // same index.
  EXPECT_EQ(editor_.controls().Items("ListBox6"), std::vector<std::string>{"Mailbox->Contacts 2"});
  EXPECT_EQ(editor_.controls().Items("ListBox7"), std::vector<std::string>{GeneratedEntryId("2")});
  EXPECT_EQ(editor_.controls().Items("ListBox8"), std::vector<std::string>{kGeneratedStoreId});

  // The same folder in other letters is offered for removal, with its ids.
  editor_.controls().SetItems("ListBox6", {"MAILBOX->CONTACTS 2"});
  // The entry in ListBox6 differs from the selection only in letter case, so Add asks to remove
  // it. RemoveConfirmed then removes it from all three boxes.
  const SearchListOutcome again = picker.Selection().Button1Click();
  ASSERT_EQ(again.kind, SearchListOutcome::AskRemove);
  picker.Selection().RemoveConfirmed(again);
  EXPECT_TRUE(editor_.controls().Items("ListBox6").empty());
  EXPECT_TRUE(editor_.controls().Items("ListBox7").empty());
  EXPECT_TRUE(editor_.controls().Items("ListBox8").empty());
  picker.Close();
}

TEST_F(OutlookPickerTest, AFirstTickWithoutOutlookLeavesTheTreeEmpty) {
  OutlookConnection outlook = connection(false);
  OutlookPicker picker(outlook, editor_.controls());
  picker.FirstTick();
  EXPECT_TRUE(picker.Tree() == nullptr || picker.Tree()->Size() == 0);
  // Selecting or expanding index 0 of a missing or empty tree must leave the picker usable.
  picker.SelectNode(0);
  picker.Expand(0);
}

TEST(TobitPickerTest, ArchivesByIdWithOneLogonPerEditor) {
  test::TempDir store;
  test::WriteTobitStore(store / "tobit", 3, 3);
  test::EditorFixture editor;
  TobitConnection tobit(store / "tobit");

  TobitPicker first(tobit, editor.controls());
  // FirstTick returns no message on success; a failure returns its message, as the next test
  // shows.
  ASSERT_FALSE(first.FirstTick());
  LazyFolderTree& tree = *first.Tree();
  ASSERT_EQ(tree.Size(), 3 + 3);  // the top archives, each with its first archive
  EXPECT_EQ(tree.Node(tree.TopNodes()[1]).folder.caption, "Archive 1");
  first.Expand(tree.TopNodes()[1]);
  // Expanding "Archive 1" adds A1.1 and A1.2 (A1.0 was already read), plus the first archives of
  // A1.0, A1.1 and A1.2: 6 + 2 + 3 = 11.
  EXPECT_EQ(tree.Size(), 6 + 2 + 3);  // "A1.0" reused; the others' first archives below them
  const int archive = tree.Find("A1.2");
  ASSERT_GE(archive, 0);
  EXPECT_EQ(tree.Node(tree.Find("A1.2.0")).parent, archive);
  EXPECT_EQ(tree.Find("A1.2.1"), -1);  // not opened, not read

  first.SelectNode(archive);
  EXPECT_EQ(first.Selection().Edit1(), "A1.2");
  EXPECT_EQ(first.Selection().Button1Click().kind, SearchListOutcome::Added);
  EXPECT_EQ(editor.controls().Items("ListBox3"), std::vector<std::string>{"A1.2"});

  // A second picker reuses the editor's session; the same ID in other letters is offered for removal.
  const auto session = tobit.Session();
  TobitPicker second(tobit, editor.controls());
  ASSERT_FALSE(second.FirstTick());
  EXPECT_EQ(tobit.Session(), session);
  // "a1.2" matches the "A1.2" already in ListBox3 when letter case is ignored, so Add offers to
  // remove it.
  second.Selection().Select("a1.2");
  EXPECT_EQ(second.Selection().Button1Click().kind, SearchListOutcome::AskRemove);
}

TEST(TobitPickerTest, WithoutTobitTheFirstTickFails) {
  test::TempDir store;
  test::EditorFixture editor;
  // The message says why: the store variable not set, the store folder missing.
  TobitConnection notInstalled(std::nullopt);
  // With no store path, the failure message gives the variable to set.
  EXPECT_EQ(TobitPicker(notInstalled, editor.controls()).FirstTick(),
            "Can`t connect to Tobit Dvapi32\rDVOBJAPILib.DvISEAPI cannot be created: no Tobit store is configured "
            "(set HARVELO_TOBIT_STORE to the store folder)");
  TobitConnection missingStore(store / "nothing");
  const auto failure = TobitPicker(missingStore, editor.controls()).FirstTick();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("Can`t connect to Tobit Dvapi32\r", 0), 0u);
  // When the folder is missing, the message names the folder.
  EXPECT_NE(failure->find((store / "nothing").string()), std::string::npos) << *failure;
  // Once the store is there, the next picker logs on.
  test::WriteTobitStore(store / "nothing", 1, 0);
  TobitPicker empty(missingStore, editor.controls());
  ASSERT_FALSE(empty.FirstTick());
  EXPECT_EQ(empty.Tree()->Size(), 0);
}

TEST(GroupwisePickerTest, ListsTheUsersAndTheForeignBooksOfOneLogin) {
  test::TempDir store;
  // The expectations below show that objType 1 books are listed as the user's, objType 0 books as
  // foreign, and the objType 2 book in neither list.
  test::WriteGroupwiseStore(store / "gw", {{"System", 2}, {"Frequent Contacts", 1}, {"Partner", 0}, {"Team", 1}});
  test::EditorFixture editor;
  GroupwiseConnection groupwise(store / "gw");

  // With a user and the multilogin box, MultiLogin is called (its failure names it).
  editor.controls().SetText("Edit242", "somebody");
  // A user name together with the multilogin box makes LogIn call MultiLogin. "somebody" is not
  // the store's user, so that call fails.
  editor.controls().SetChecked("CheckBox78", true);
  const auto failed = GroupwisePicker(groupwise, editor.controls()).LogIn();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->rfind("Error connecting GroupWise API\rMultiLogin failed", 0), 0u) << *failed;

  editor.controls().SetText("Edit242", "aberger");
  editor.controls().SetText("Edit243", "secret");
  GroupwisePicker picker(groupwise, editor.controls());
  ASSERT_FALSE(picker.LogIn());
  EXPECT_TRUE(groupwise.Account()->multiLoginAddressBookSupport());
  picker.ListBooks();
  EXPECT_EQ(picker.Books(), (std::vector<std::string>{"Frequent Contacts", "Team"}));
  EXPECT_EQ(picker.ForeignBooks(), std::vector<std::string>{"Partner"});
  // Index 1 is the second of the user's books, "Team".
  picker.ClickBook(1);
  EXPECT_EQ(picker.Selection().Edit1(), "Team");
  EXPECT_EQ(picker.Selection().Button1Click().kind, SearchListOutcome::Added);
  EXPECT_EQ(editor.controls().Items("ListBox9"), std::vector<std::string>{"Team"});
  // An index past the end of the list leaves the selection as it was.
  picker.ClickBook(5);  // outside the list: nothing changes
  EXPECT_EQ(picker.Selection().Edit1(), "Team");

  // A later picker keeps the account, whatever the user typed since.
  const auto account = groupwise.Account();
  editor.controls().SetText("Edit242", "nobody");
  // The connection already holds an account, so a third picker logs in successfully despite the
  // new user name and keeps the same account object.
  EXPECT_FALSE(GroupwisePicker(groupwise, editor.controls()).LogIn());
  EXPECT_EQ(groupwise.Account(), account);
}

}  // namespace
}  // namespace harvelo::editor
