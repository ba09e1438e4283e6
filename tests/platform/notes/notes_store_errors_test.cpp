// Broken Notes stores and names that try to leave the store folder.
#include <fstream>

#include <gtest/gtest.h>

#include "platform/notes/notes_error.h"
#include "platform/notes/notes_session_factory.h"
#include "platform/notes/safe_names.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

using harvelo::test::writeFile;

namespace fs = std::filesystem;
using harvelo::notes::NotesError;

constexpr const char* kId = "00112233445566778899AABBCCDDEEFF";


std::string catalogue(const std::string& folder) {
  return R"({"databases": [{"server": "", "file": "names.nsf", "folder": ")" + folder + R"("}]})";
}

std::string database(const std::string& documentJson) {
  return R"({"views": {"People": []}, "documents": [)" + documentJson + "]}";
}

// The message of the NotesError that opening names.nsf of the store gives, or "" when it opens.
std::string openingError(const fs::path& store) {
  try {
    auto session = harvelo::notes::createNotesSession("Lotus.NotesSession", store);
    session->initialize("");
    session->getDatabase("", "names.nsf");
    return "";
  } catch (const NotesError& e) {
    return e.what();
  }
}

TEST(NotesStoreErrors, NamesWhatIsWrongWithTheStore) {
  const struct {
    const char* name;
    std::string storeJson;
    std::string databaseJson;  // "" leaves database.json out
    const char* expected;      // part of the message
  } cases[] = {
      {"catalogue not JSON", "{\"databases\": [", "", "store.json is not valid JSON"},
      {"catalogue without list", "{}", "", "\"databases\" must be an array"},
      {"database file missing", catalogue("names"), "", "database.json cannot be opened"},
      {"database not JSON", catalogue("names"), "{\"views\": {", "database.json is not valid JSON"},
      {"folder leaves store", catalogue("../elsewhere"), database(""), "leaves the folder"},
      {"absolute folder", catalogue("/etc"), database(""), "must be a relative path"},
      {"id not hexadecimal", catalogue("names"),
       database(R"({"universalId": "../../../../tmp/x/0123456789ABCDEF01234"})"), "is not 32 hexadecimal digits"},
      {"id used twice", catalogue("names"),
       database(std::string(R"({"universalId": ")") + kId + R"("}, {"universalId": ")" + kId + R"("})"),
       "is used twice"},
      {"Boolean item", catalogue("names"),
       database(std::string(R"({"universalId": ")") + kId + R"(", "items": {"Active": true}})"),
       "must hold texts or numbers"},
      {"view lists unknown id", catalogue("names"),
       R"({"views": {"People": ["AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"]}, "documents": []})", "which is no document"},
  };
  for (const auto& c : cases) {
    harvelo::test::TempDir store;
    writeFile(store / "store.json", c.storeJson);
    fs::create_directories(store / "names");
    if (!c.databaseJson.empty()) writeFile(store / "names" / "database.json", c.databaseJson);
    const std::string message = openingError(store.path());
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
  }
}

class AttachmentEscapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(store / "store.json", catalogue("names"));
    writeFile(outside / "secret.txt", "outside the store");
  }

  // The first document of the view, whose attachment list is given.
  std::shared_ptr<harvelo::notes::NotesDocument> documentWithAttachment(const std::string& attachmentName) {
    writeFile(store / "names" / "database.json",
              std::string(R"({"views": {"People": [")") + kId + R"("]}, "documents": [{"universalId": ")" + kId +
                  R"(", "attachments": [)" + nlohmannQuote(attachmentName) + "]}]}");
    auto session = harvelo::notes::createNotesSession("Lotus.NotesSession", store.path());
    session->initialize("");
    return session->getDatabase("", "names.nsf")->getView("People")->getFirstDocument();
  }

  static std::string nlohmannQuote(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') quoted.push_back('\\');
      quoted.push_back(c);
    }
    return quoted + "\"";
  }

  harvelo::test::TempDir store;
  harvelo::test::TempDir outside;
  harvelo::test::TempDir work;
};

TEST_F(AttachmentEscapeTest, DotDotNameIsReducedToItsBaseName) {
  const std::string escape = "../../../../../../.." + outside.path().string() + "/secret.txt";
  auto document = documentWithAttachment(escape);
  auto attachment = document->getAttachment(escape);
  ASSERT_TRUE(attachment);
  // Looked for as attachments/<id>/secret.txt inside the store, where there is none.
  try {
    attachment->extractFile(work / "copy.txt");
    FAIL() << "a file outside the store was extracted";
  } catch (const NotesError& e) {
    EXPECT_NE(std::string(e.what()).find("names/attachments/" + std::string(kId) + "/secret.txt"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(fs::exists(work / "copy.txt"));

  writeFile(store / "names" / "attachments" / kId / "secret.txt", "inside");
  attachment->extractFile(work / "copy.txt");
  std::ifstream copy(work / "copy.txt");
  std::string text;
  std::getline(copy, text);
  EXPECT_EQ(text, "inside");
}

TEST_F(AttachmentEscapeTest, SymbolicLinkOutOfTheStoreIsRefused) {
  fs::create_directories(store / "names" / "attachments" / kId);
  fs::create_symlink(outside / "secret.txt", store / "names" / "attachments" / kId / "photo.jpg");
  auto document = documentWithAttachment("photo.jpg");
  EXPECT_THROW(document->getAttachment("photo.jpg"), NotesError);
}

TEST_F(AttachmentEscapeTest, NameWithoutABaseNameIsRefused) {
  auto document = documentWithAttachment("photos/..");
  EXPECT_THROW(document->getAttachment("photos/.."), NotesError);
}

TEST(NotesSafeNames, ChecksUniversalIdsAndBaseNames) {
  EXPECT_TRUE(harvelo::notes::isUniversalId("00112233445566778899aabbccddeeff"));
  EXPECT_FALSE(harvelo::notes::isUniversalId("00112233445566778899aabbccddeef"));
  EXPECT_FALSE(harvelo::notes::isUniversalId("../112233445566778899aabbccddeeff"));
  EXPECT_EQ(harvelo::notes::safeBaseName("C:\\Users\\x\\photo.jpg"), "photo.jpg");
  EXPECT_EQ(harvelo::notes::safeBaseName("a/b\n.jpg"), "b.jpg");
  EXPECT_THROW(harvelo::notes::safeBaseName("dir/"), NotesError);
  EXPECT_THROW(harvelo::notes::safeBaseName(".."), NotesError);
}

}  // namespace
