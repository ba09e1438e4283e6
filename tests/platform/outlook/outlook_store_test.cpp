// The Outlook stand-in over the example store and over broken stores.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/registry/registry_store.h"
#include "common/text/ascii_case.h"
#include "platform/automation/automation_error.h"
#include "platform/outlook/outlook_factory.h"
#include "platform/outlook/outlook_registry.h"
#include "temp_dir.h"
#include "test_env.h"
#include "test_files.h"

namespace {

using harvelo::test::readFile;
using harvelo::test::writeFile;

namespace fs = std::filesystem;
using harvelo::automation::AutomationError;
using namespace harvelo::outlook;

constexpr const char* kMailboxStore = "0000000038A1BB1005E5101AA1BB08002B2A56C20000454D534D44422E444C4C";
constexpr const char* kContactsFolder = "000000001A447390AA6611CD9BC800AA002FC45A0400";
constexpr const char* kSuppliersFolder = "000000001A447390AA6611CD9BC800AA002FC45A0500";

fs::path exampleStore() { return harvelo::test::sourceDir() / "examples/stores/outlook"; }

std::shared_ptr<Namespace> logOn(const fs::path& store, const std::string& profile = "") {
  auto ns = createApplication("Outlook.Application", store)->getNamespace("MAPI");
  ns->logon(profile, "", true, false);
  return ns;
}

TEST(OutlookStore, BrowsesStoresAndFoldersAsThePickerDoes) {
  const auto ns = logOn(exampleStore(), "outlook");
  const auto stores = ns->folders();
  ASSERT_EQ(stores->count(), 2);
  EXPECT_EQ(stores->item(1)->name(), "Mailbox - Anna Berger");
  EXPECT_EQ(stores->item(2)->name(), "Public Folders");
  EXPECT_THROW(stores->item(0), AutomationError);  // Outlook counts from 1
  EXPECT_THROW(stores->item(3), AutomationError);

  const auto top = stores->item(1)->folders();
  ASSERT_EQ(top->count(), 2);
  EXPECT_EQ(top->item(1)->defaultItemType(), kMailItem);
  const auto contacts = top->item(2);
  EXPECT_EQ(contacts->name(), "Contacts");
  EXPECT_EQ(contacts->defaultItemType(), kContactItem);
  EXPECT_EQ(contacts->storeId(), kMailboxStore);
  EXPECT_EQ(contacts->folders()->count(), 1);
  EXPECT_EQ(contacts->folders()->item(1)->entryId(), kSuppliersFolder);
}

TEST(OutlookStore, FindsFoldersByIdAndReadsContacts) {
  const auto ns = logOn(exampleStore());
  // Entry and store ids compare without regard to case; an empty store id searches every store.
  const auto folder = ns->getFolderFromId(harvelo::text::asciiLower(kContactsFolder), kMailboxStore);
  ASSERT_EQ(folder->items()->count(), 2);
  const auto anna = folder->items()->item(1);
  EXPECT_EQ(anna->property("firstname"), "Anna");
  EXPECT_EQ(anna->property("EntryID"), "00000000C1A2B3C4D5E6F708192A3B4C5D6E7F800001");
  EXPECT_EQ(anna->property("Home2TelephoneNumber"), "");  // not filled
  EXPECT_EQ(anna->userProperties()->item("ROOM").value_or("-"), "2.14");
  EXPECT_FALSE(anna->userProperties()->item("Floor").has_value());
  EXPECT_TRUE(anna->hasPicture());  // it has an attachment named ContactPicture.jpg
  EXPECT_FALSE(folder->items()->item(2)->hasPicture());
  EXPECT_EQ(ns->getFolderFromId(kSuppliersFolder, "")->items()->item(1)->property("CompanyName"), "Paper Mill Ltd.");

  EXPECT_THROW(ns->getFolderFromId(kContactsFolder, "0000AAAA"), AutomationError);  // another store
  EXPECT_THROW(ns->getFolderFromId("0000DEAD", kMailboxStore), AutomationError);
  EXPECT_NO_THROW(ns->getDefaultFolder(4)->items());

  const harvelo::test::TempDir work;
  const auto attachment = anna->attachments()->item(1);
  EXPECT_EQ(attachment->displayName(), "ContactPicture.jpg");
  attachment->saveAsFile(work / "lastimportcontact.jpg");
  EXPECT_EQ(
      readFile(work / "lastimportcontact.jpg"),
      readFile(exampleStore() / "mailbox/attachments/00000000C1A2B3C4D5E6F708192A3B4C5D6E7F800001/ContactPicture.jpg"));
}

TEST(OutlookStore, SafeContactItemAnswersForTheItemItWasGiven) {
  auto safe = createSafeContactItem("vxredemption.SafeContactItem", exampleStore());
  EXPECT_THROW(safe->property("FirstName"), AutomationError);
  safe->setItem(logOn(exampleStore())->getFolderFromId(kContactsFolder, kMailboxStore)->items()->item(2));
  EXPECT_EQ(safe->property("LastName"), "Keller");
  EXPECT_EQ(safe->property("Email1AddressType"), "EX");
}

TEST(OutlookStore, NothingIsRegisteredWithoutAStore) {
  EXPECT_FALSE(isRegistered("Outlook.Application", std::nullopt));
  EXPECT_TRUE(isRegistered("outlook.application", exampleStore()));
  EXPECT_FALSE(isRegistered("Excel.Application", exampleStore()));
  ::unsetenv(kOutlookStoreVariable);
  EXPECT_FALSE(configuredOutlookStore().has_value());
  try {
    createApplication("Outlook.Application", configuredOutlookStore());
    FAIL() << "Outlook was created without a store";
  } catch (const AutomationError& e) {
    EXPECT_NE(std::string(e.what()).find("HARVELO_OUTLOOK_STORE"), std::string::npos) << e.what();
  }
  const auto ns = createApplication("Outlook.Application", exampleStore())->getNamespace("MAPI");
  EXPECT_THROW(ns->getDefaultFolder(4), AutomationError);  // not logged on yet
  EXPECT_THROW(logOn(exampleStore(), "Another profile"), AutomationError);
}

// The message of the failed logon to a store written from the given files, or "" when it logs on.
std::string logonError(const std::map<std::string, std::string>& files) {
  const harvelo::test::TempDir dir;
  for (const auto& [name, text] : files) writeFile(dir / name, text);
  try {
    logOn(dir.path());
    return "";
  } catch (const AutomationError& e) {
    return e.what();
  }
}

// A store.json whose folder tree is `levels` deep (the store's top folder is the first level).
std::string NestedStore(int levels) {
  std::string text = R"({"storeId": "0A", "entryId": "0B", "name": "A", "folders": [)";
  for (int level = 2; level <= levels; ++level) {
    text += R"({"entryId": "C)" + std::to_string(level) + R"(", "name": "f", "folders": [)";
  }
  for (int level = 2; level <= levels; ++level) text += "]}";
  return text + "]}";
}

// A folder tree may be nested 100 levels deep; a deeper one is refused naming the file, also one of 100,000
// levels (which used to exhaust the stack).
TEST(OutlookStore, FolderTreesNestedTooDeepAreRefused) {
  const std::map<std::string, std::string> deepest{{"profile.json", R"({"stores": ["a"]})"},
                                                    {"a/store.json", NestedStore(100)}};
  EXPECT_EQ(logonError(deepest), "");
  for (const int levels : {101, 100000}) {
    const std::string message =
        logonError({{"profile.json", R"({"stores": ["a"]})"}, {"a/store.json", NestedStore(levels)}});
    EXPECT_NE(message.find("a/store.json: the folder tree is nested more than 100 levels deep"), std::string::npos)
        << levels << ": " << message.substr(0, 300);
  }
}

TEST(OutlookStore, BrokenStoresNameTheFaultAndItsPlace) {
  const std::string profile = R"({"stores": ["a"]})";
  const auto store = [](const std::string& folders) {
    return R"({"storeId": "0A", "entryId": "0B", "name": "A", "folders": [)" + folders + "]}";
  };
  const struct {
    std::map<std::string, std::string> files;
    const char* expected;
  } cases[] = {
      {{}, "profile.json cannot be opened"},
      {{{"profile.json", "{\"stores\": [\"a\""}}, "profile.json is not valid JSON"},
      {{{"profile.json", "{}"}}, "\"stores\" must be an array"},
      {{{"profile.json", R"({"stores": ["../x"]})"}}, "leaves the folder"},
      {{{"profile.json", profile}}, "a/store.json cannot be opened"},
      {{{"profile.json", profile}, {"a/store.json", store(R"({"entryId": "../0C", "name": "x"})")}},
       "\"../0C\" is not hexadecimal"},
      {{{"profile.json", profile}, {"a/store.json", store(R"({"entryId": "0b", "name": "x"})")}}, "is used twice"},
      {{{"profile.json", profile},
        {"a/store.json",
         store(R"({"entryId": "0C", "name": "x", "items": [{"entryId": "0D", "properties": {"A": [1]}}]})")}},
       "\"A\" must be a text or a number"},
      {{{"profile.json", profile}, {"a/store.json", store(R"({"entryId": "0C"})")}}, "\"name\" must be a text"},
  };
  for (const auto& c : cases) {
    const std::string message = logonError(c.files);
    EXPECT_NE(message.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\", got: " << message;
  }
}

TEST(OutlookStore, AttachmentNamesNeverLeaveTheStore) {
  const harvelo::test::TempDir dir;
  writeFile(dir / "profile.json", R"({"stores": ["a"]})");
  writeFile(dir / "a/store.json", R"({"storeId": "0A", "entryId": "0B", "name": "A", "folders": [
      {"entryId": "0C", "name": "C", "defaultItemType": 2, "items": [
        {"entryId": "0D", "attachments": ["../../../secret.jpg", "..", "missing.jpg"]}]}]})");
  writeFile(dir / "secret.jpg", "outside");
  writeFile(dir / "a/attachments/0D/secret.jpg", "inside");
  const auto attachments = logOn(dir.path())->getFolderFromId("0C", "0A")->items()->item(1)->attachments();
  ASSERT_EQ(attachments->count(), 3);
  attachments->item(1)->saveAsFile(dir / "out.jpg");
  EXPECT_EQ(readFile(dir / "out.jpg"), "inside");
  EXPECT_THROW(attachments->item(2)->saveAsFile(dir / "out2.jpg"), AutomationError);
  EXPECT_THROW(attachments->item(3)->saveAsFile(dir / "out3.jpg"), AutomationError);
  EXPECT_FALSE(fs::exists(dir / "out3.jpg"));
}

TEST(OutlookRegistry, BitnessAndDefaultProfileFollowTheKeysInTheirOrder) {
  const harvelo::test::TempDir dir;
  harvelo::RegistryStore machine(harvelo::RegistryRoot::LocalMachine, dir.path());
  EXPECT_FALSE(IsOutlook64(machine));
  machine.writeString("SOFTWARE\\Microsoft\\Office\\16.0\\Outlook", "bitness", "x86");
  machine.writeString("SOFTWARE\\Microsoft\\Office\\15.0\\Outlook", "bitness", "x64");
  EXPECT_TRUE(IsOutlook64(machine));  // x86 under 16.0 lets 15.0 be tried
  machine.writeString("SOFTWARE\\Microsoft\\Office\\15.0\\Outlook", "bitness", "X86");
  EXPECT_FALSE(IsOutlook64(machine));

  harvelo::RegistryStore user(harvelo::RegistryRoot::CurrentUser, dir.path());
  EXPECT_EQ(GetDefaultOutlookProfile(user), "");
  user.writeString("Software\\Microsoft\\Windows Messaging Subsystem\\Profiles", "DefaultProfile", "Old");
  EXPECT_EQ(GetDefaultOutlookProfile(user), "Old");
  user.writeString("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles",
                   "DefaultProfile", "NT");
  EXPECT_EQ(GetDefaultOutlookProfile(user), "NT");
  user.createKey("Software\\Microsoft\\Office\\15.0\\Outlook");  // exists without the value: ""
  EXPECT_EQ(GetDefaultOutlookProfile(user), "");
  user.writeString("Software\\Microsoft\\Office\\16.0\\Outlook", "DefaultProfile", "Office");
  EXPECT_EQ(GetDefaultOutlookProfile(user), "Office");
}

}  // namespace
