// The Notes session over the fixture store, called late-bound as the engine calls it.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/notes/notes_error.h"
#include "platform/notes/notes_session_factory.h"
#include "temp_dir.h"
#include "test_files.h"
#include "test_env.h"

namespace {

using harvelo::test::readFile;

using harvelo::notes::NotesError;
using harvelo::notes::NotesObjectPtr;
using harvelo::notes::NotesValue;

// Goes through invoke with the member name as text, so the tests can vary the case of names as
// late-bound callers do.
NotesValue call(const NotesObjectPtr& object, const char* member, std::vector<NotesValue> args = {}) {
  return object->invoke(member, args);
}


class NotesSessionTest : public ::testing::Test {
 protected:
  // Each test gets a session over the fixture store, initialized with an arbitrary password.
  void SetUp() override {
    session = harvelo::notes::createNotesSession("Lotus.Notessession", harvelo::test::fixturePath("notes/store"));
    call(session, "Initialize", {"any password"});
  }

  // Asserts the database opened, then returns the view, or null when getview gives an empty value,
  // so a missing view can be checked with EXPECT_FALSE.
  NotesObjectPtr openView(const char* server, const char* file, const char* view) {
    NotesValue database = call(session, "GETDATABASE", {server, file});
    EXPECT_TRUE(call(database.object(), "isopen").flag());
    NotesValue result = call(database.object(), "getview", {view});
    return result.isEmpty() ? nullptr : result.object();
  }

  // Passes the previous document back to getnextdocument each time until an empty value ends the
  // view; the vector keeps view order.
  std::vector<NotesObjectPtr> walk(const NotesObjectPtr& view) {
    std::vector<NotesObjectPtr> documents;
    for (NotesValue document = call(view, "getfirstdocument"); !document.isEmpty();
         document = call(view, "getnextdocument", {document})) {
      documents.push_back(document.object());
    }
    return documents;
  }

  NotesObjectPtr session;
};

// Without a path argument the session reads HARVELO_NOTES_STORE and fails with a message naming it
// when it is unset. Class names ignore case, and a different class name is refused even when a
// store is given.
TEST(NotesSessionCreation, FailsWithoutAConfiguredStore) {
  ::unsetenv(harvelo::notes::kNotesStoreVariable);
  try {
    harvelo::notes::createNotesSession("Lotus.Notessession");
    FAIL() << "a session was created without a store";
  } catch (const NotesError& e) {
    EXPECT_NE(std::string(e.what()).find("HARVELO_NOTES_STORE"), std::string::npos) << e.what();
  }
  ::setenv(harvelo::notes::kNotesStoreVariable, harvelo::test::fixturePath("notes/store").c_str(), 1);
  auto session = harvelo::notes::createNotesSession("LOTUS.NOTESSESSION");
  session->initialize("");
  EXPECT_TRUE(session->getDatabase("", "names.nsf")->isOpen());
  ::unsetenv(harvelo::notes::kNotesStoreVariable);
  EXPECT_THROW(harvelo::notes::createNotesSession("Excel.Application", std::filesystem::path("/tmp")), NotesError);
}

// A missing store folder does not stop creation; the error comes when initialize or getDatabase
// first uses it.
TEST(NotesSessionCreation, InitializeFailsForAMissingStoreFolder) {
  auto session = harvelo::notes::createNotesSession("Lotus.NotesSession", std::filesystem::path("/nonexistent/x"));
  EXPECT_THROW(session->initialize("secret"), NotesError);
  EXPECT_THROW(session->getDatabase("", "names.nsf"), NotesError);
}

// An unknown view gives an empty value, while an unknown database still gives an object whose
// isopen is false.
TEST_F(NotesSessionTest, OpensDatabasesAndViewsByCatalogueNames) {
  NotesObjectPtr people = openView("", "names.nsf", "people");  // view names ignore case
  ASSERT_TRUE(people);
  EXPECT_EQ(call(people, "EntryCount").number(), 3.0);
  EXPECT_EQ(call(openView("", "NAMES.NSF", "Companies"), "entrycount").number(), 0.0);
  EXPECT_FALSE(openView("", "names.nsf", "Nobody"));

  // Server names ignore case, "\" and "/" in the file name are alike.
  NotesObjectPtr users = openView("mail01/acme", "MAIL/staff.nsf", "($Users)");
  ASSERT_TRUE(users);
  EXPECT_EQ(call(users, "entrycount").number(), 1.0);

  NotesValue missing = call(session, "GetDatabase", {"", "other.nsf"});
  ASSERT_TRUE(missing.isObject());
  EXPECT_FALSE(call(missing.object(), "ISOPEN").flag());
}

TEST_F(NotesSessionTest, WalksDocumentsInViewOrder) {
  NotesObjectPtr people = openView("", "names.nsf", "People");
  std::vector<std::string> ids;
  for (const auto& document : walk(people)) ids.push_back(call(document, "UniversalID").text());
  // The ids follow the view's order, which is not ascending by id.
  EXPECT_EQ(ids, (std::vector<std::string>{"6F1C2A4B8D0E4F1A9B3C5D7E9F0A1B2C", "0A1B2C3D4E5F60718293A4B5C6D7E8F9",
                                           "FFEEDDCCBBAA99887766554433221100"}));
  EXPECT_TRUE(call(openView("", "names.nsf", "Companies"), "getfirstdocument").isEmpty());
}

TEST_F(NotesSessionTest, GivesItemValuesAsArrays) {
  NotesObjectPtr first = walk(openView("", "names.nsf", "People")).at(0);
  // Every item value is read as an array, even when it holds a single value.
  auto item = [&](const char* name) { return call(first, "getitemvalue", {name}).array(); };

  ASSERT_EQ(item("LastName").size(), 1u);
  EXPECT_EQ(item("lastname")[0].text(), "  Berger  ");  // item names ignore case; values as stored
  const auto phones = item("Phones");
  ASSERT_EQ(phones.size(), 2u);
  EXPECT_EQ(phones[0].text(), "030 111");
  EXPECT_EQ(phones[1].text(), "0170 222");
  // Numbers keep a numeric type; toText writes 3 as "3" and 2.5 as "2.5".
  EXPECT_EQ(item("Floor")[0].toText(), "3");
  EXPECT_EQ(item("Floor")[0].number(), NotesValue(3).number());
  EXPECT_EQ(item("Rating")[0].toText(), "2.5");
  // An empty list and a missing item both read as one empty text.
  EXPECT_EQ(item("Tags").size(), 1u);
  EXPECT_EQ(item("Tags")[0].toText(), "");
  EXPECT_EQ(item("NoSuchItem").size(), 1u);
  EXPECT_EQ(item("NoSuchItem")[0].toText(), "");

  NotesObjectPtr second = walk(openView("", "names.nsf", "People")).at(1);
  EXPECT_EQ(call(second, "getitemvalue", {"LastName"}).array()[0].text(), "Müller");
}

TEST_F(NotesSessionTest, ExtractsAttachments) {
  const auto documents = walk(openView("", "names.nsf", "People"));
  harvelo::test::TempDir work;
  const auto target = work / "6F1C2A4B8D0E4F1A9B3C5D7E9F0A1B2C.jpg";

  // The name differs only in case from the stored photo.jpg, and the extracted bytes must equal
  // the fixture file.
  NotesValue attachment = call(documents.at(0), "getattachment", {"PHOTO.JPG"});
  ASSERT_TRUE(attachment.isObject());
  call(attachment.object(), "ExtractFile", {target.string()});
  EXPECT_EQ(readFile(target), readFile(harvelo::test::fixturePath(
                                  "notes/store/names/attachments/6F1C2A4B8D0E4F1A9B3C5D7E9F0A1B2C/photo.jpg")));
  call(attachment.object(), "extractfile", {target.string()});  // replaces the file it wrote before
  // A second extract to the same target must succeed and leave no .part file next to it.
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));

  // A name that is not attached, and a document with no attachments, both give an empty value
  // instead of an error.
  EXPECT_TRUE(call(documents.at(0), "getattachment", {"other.jpg"}).isEmpty());
  EXPECT_TRUE(call(documents.at(1), "getattachment", {"photo.jpg"}).isEmpty());
  EXPECT_THROW(call(attachment.object(), "extractfile", {(work / "missing-folder" / "x.jpg").string()}), NotesError);
}

// Unknown members, an argument of the wrong kind, a member asked of the wrong object, and too few
// arguments all throw NotesError.
TEST_F(NotesSessionTest, RejectsUnknownMembersAndWrongArguments) {
  NotesObjectPtr people = openView("", "names.nsf", "People");
  EXPECT_THROW(call(people, "getlastdocument"), NotesError);
  EXPECT_THROW(call(people, "getnextdocument", {"not a document"}), NotesError);
  EXPECT_THROW(call(people, "getview", {"People"}), NotesError);
  EXPECT_THROW(call(session, "GETDATABASE", {"names.nsf"}), NotesError);

  // A document of another database is not part of this view.
  NotesObjectPtr acmeDocument = walk(openView("Mail01/Acme", "mail\\staff.nsf", "($Users)")).at(0);
  EXPECT_THROW(call(people, "getnextdocument", {acmeDocument}), NotesError);
}

}  // namespace
