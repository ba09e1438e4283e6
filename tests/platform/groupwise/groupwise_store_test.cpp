// The GroupWise stand-in over the example store and over broken stores.
#include <gtest/gtest.h>

#include <map>

#include "platform/automation/automation_error.h"
#include "platform/groupwise/groupwise_factory.h"
#include "platform/variant/variant_text.h"
#include "temp_dir.h"
#include "test_env.h"
#include "test_files.h"

namespace {

using harvelo::test::readFile;
using harvelo::test::writeFile;

namespace fs = std::filesystem;
using harvelo::automation::AutomationError;
using harvelo::VariantToText;
using namespace harvelo::groupwise;

// The example store is read from the source tree; tests that need broken stores write their own
// into a temporary folder.
fs::path exampleStore() { return harvelo::test::sourceDir() / "examples/stores/groupwise"; }

// Collections count from 1: item(0) throws and item(count()) is the last. The foreign book is
// empty, and Anna's first field id and value are fixed by the example store. A saved thumbnail
// must equal the store's file byte for byte, and an entry without one throws instead of writing a
// file. A field id may occur twice in one entry.
TEST(GroupwiseStore, BooksAndEntriesCountFromOne) {
  const auto session = createSession("NovellGroupWareSession", exampleStore());
  const auto account = session->login("ABerger", "any password");
  EXPECT_FALSE(account->multiLoginAddressBookSupport());
  account->setMultiLoginAddressBookSupport(true);
  EXPECT_TRUE(account->multiLoginAddressBookSupport());

  const auto books = account->addressBooks();
  ASSERT_EQ(books->count(), 3);
  EXPECT_THROW(books->item(0), AutomationError);
  EXPECT_EQ(books->item(1)->objType(), kSystemBook);
  EXPECT_EQ(books->item(2)->name(), "Frequent Contacts");
  EXPECT_EQ(books->item(3)->objType(), kForeignBook);
  EXPECT_EQ(books->item(3)->addressBookEntries()->count(), 0);

  const auto entries = books->item(1)->addressBookEntries();
  ASSERT_EQ(entries->count(), 3);
  const auto anna = entries->item(1);
  EXPECT_EQ(anna->objType(), 1);
  EXPECT_EQ(anna->displayName(), "Anna Berger");
  const auto fields = anna->fields();
  ASSERT_EQ(fields->count(), 7);
  EXPECT_EQ(fields->item(1)->fieldId(), 0x3A11001Eu);
  EXPECT_EQ(VariantToText(fields->item(1)->value()), "Berger");
  EXPECT_TRUE(anna->hasThumbnailImage());
  const harvelo::test::TempDir work;
  anna->saveThumbnailImageToJpgFile(work / "lastgwcontact.jpg");
  EXPECT_EQ(readFile(work / "lastgwcontact.jpg"), readFile(exampleStore() / "system/thumbnails/aberger.jpg"));

  const auto keller = entries->item(2);
  EXPECT_FALSE(keller->hasThumbnailImage());
  EXPECT_THROW(keller->saveThumbnailImageToJpgFile(work / "x.jpg"), AutomationError);
  EXPECT_EQ(keller->fields()->item(1)->fieldId(), keller->fields()->item(2)->fieldId());  // two office numbers
  EXPECT_EQ(entries->item(3)->objType(), 2);
}

// Users are matched ignoring case (ABerger and aberger), an empty user is accepted, passwords are
// never checked, and a user the store does not list is refused. With the store variable unset,
// creating a session from the configured store fails with a message naming that variable.
TEST(GroupwiseStore, LoginChecksTheUserButHasNoPasswords) {
  const auto session = createSession("NovellGroupWareSession", exampleStore());
  EXPECT_NO_THROW(session->login("", ""));
  EXPECT_NO_THROW(session->multiLogin("aberger", "whatever"));
  EXPECT_THROW(session->login("someone", "secret"), AutomationError);
  ::unsetenv(kGroupwiseStoreVariable);
  try {
    createSession("NovellGroupWareSession", configuredGroupwiseStore());
    FAIL() << "created without a store";
  } catch (const AutomationError& e) {
    EXPECT_NE(std::string(e.what()).find("HARVELO_GROUPWISE_STORE"), std::string::npos) << e.what();
  }
}

// Writes the given files into a fresh temporary store and tries a login there. It returns the
// error text, or an empty string when the login succeeds; errors from createSession and from login
// are both caught.
std::string loginError(const std::map<std::string, std::string>& files) {
  const harvelo::test::TempDir dir;
  for (const auto& [name, text] : files) writeFile(dir / name, text);
  try {
    createSession("NovellGroupWareSession", dir.path())->login("", "");
    return "";
  } catch (const AutomationError& e) {
    return e.what();
  }
}

// Each row breaks one rule of the two levels. groupwise.json lists books with a text name and a
// relative folder, and each folder's book.json lists entries. Fields need an id that is a property
// tag and a value, objType must be a whole number, and the thumbnail must give a usable file name.
// An empty map means there is no groupwise.json at all.
TEST(GroupwiseStore, BrokenStoresNameTheFaultAndItsPlace) {
  const std::string books = R"({"addressBooks": [{"name": "B", "folder": "b"}]})";
  const struct {
    std::map<std::string, std::string> files;
    const char* expected;
  } cases[] = {
      {{}, "groupwise.json cannot be opened"},
      {{{"groupwise.json", "{\"addressBooks\": [}"}}, "groupwise.json is not valid JSON"},
      {{{"groupwise.json", R"({"addressBooks": [{"objType": 2}]})"}}, "\"name\" must be a text"},
      {{{"groupwise.json", R"({"addressBooks": [{"name": "B", "folder": "/etc"}]})"}}, "must be a relative path"},
      {{{"groupwise.json", books}, {"b/book.json", R"({"entries": [{"fields": [{"id": "PR_SURNAME"}]}]})"}},
       "must be a property tag"},
      {{{"groupwise.json", books}, {"b/book.json", R"({"entries": [{"fields": [{"value": "x"}]}]})"}},
       "must be an object with \"id\" and \"value\""},
      {{{"groupwise.json", books}, {"b/book.json", R"({"entries": [{"objType": "1"}]})"}},
       "\"objType\" must be a whole number"},
      {{{"groupwise.json", books}, {"b/book.json", R"({"entries": [{"thumbnail": ".."}]})"}},
       "gives no usable file name"},
  };
  for (const auto& c : cases) {
    const std::string message = loginError(c.files);
    EXPECT_NE(message.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\", got: " << message;
  }
}

TEST(GroupwiseStore, ThumbnailNamesNeverLeaveTheStore) {
  const harvelo::test::TempDir dir;
  writeFile(dir / "groupwise.json", R"({"addressBooks": [{"name": "B", "objType": 2, "folder": "b"}]})");
  writeFile(dir / "b/book.json", R"({"entries": [{"displayName": "X", "thumbnail": "../../../x.jpg"}]})");
  writeFile(dir / "x.jpg", "outside");
  writeFile(dir / "b/thumbnails/x.jpg", "inside");
  const harvelo::test::TempDir work;
  createSession("NovellGroupWareSession", dir.path())
      ->login("", "")
      ->addressBooks()
      ->item(1)
      ->addressBookEntries()
      ->item(1)
      ->saveThumbnailImageToJpgFile(work / "t.jpg");
  EXPECT_EQ(readFile(work / "t.jpg"), "inside");
}

}  // namespace
