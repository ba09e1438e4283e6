// Keys, item texts and picture paths of the Notes loop.
#include <gtest/gtest.h>

#include "harvelo/notes_loop/notes_contact_picture.h"
#include "harvelo/notes_loop/notes_item_text.h"
#include "harvelo/notes_loop/notes_record_key.h"
#include "notes_store_builder.h"
#include "platform/notes/notes_objects.h"
#include "platform/notes/notes_session_factory.h"
#include "temp_dir.h"

namespace harvelo::test {
namespace {

using notesloop::NotesOrigin;

TEST(NotesRecordKey, JoinsServerDatabaseViewAndUniversalId) {
  const std::string id = UniversalIdOf(1);
  EXPECT_EQ(notesloop::NotesPlainKey({"", "names.nsf", "People"}, id), "/names.nsf/People/" + id);
  EXPECT_EQ(notesloop::NotesPlainKey({"Mail01/Acme", "mail\\staff.nsf", "($Users)"}, id),
            "Mail01/Acme/mail\\staff.nsf/($Users)/" + id);
}

TEST(NotesRecordKey, ConversionTakesOnlyKeysWhoseDigitsFormAnInteger) {
  struct Case {
    std::string plain;
    bool convert;
    std::string expected;
  };
  const std::string longKey = "/names.nsf/People/" + UniversalIdOf(7);
  for (const Case& c : std::vector<Case>{{longKey, false, longKey},
                                         {longKey, true, longKey},
                                         {"/a/b/00FF0A12", true, "12"},
                                         {"/a/b/ABCDEF", true, "/a/b/ABCDEF"},
                                         {"/a/b/2147483648", true, "/a/b/2147483648"},
                                         {"/a/b/2147483647", true, "2147483647"}}) {
    EXPECT_EQ(notesloop::NotesRecordKey(c.plain, c.convert), c.expected) << c.plain;
  }
}

TEST(NotesContactPicture, OnlyAUniversalIdBecomesPartOfAPath) {
  const std::filesystem::path work = "/work/WorkDir";
  const std::string id = UniversalIdOf(3);
  EXPECT_EQ(notesloop::NotesPictureFile(work, id), work / "notes" / (id + ".jpg"));
  for (const std::string bad : {"../../../etc/passwd", "", "0A1B2C3D4E5F60718293A4B5C6D7E8F", "../0A1B2C3D4E5F60718293A4B5C6D7E8",
                                "0A1B2C3D4E5F60718293A4B5C6D7E8F9/", "0A1B2C3D4E5F60718293A4B5C6D7E8G9"}) {
    EXPECT_FALSE(notesloop::NotesPictureFile(work, bad).has_value()) << bad;
  }
}

TEST(NotesItemText, FirstValueAsTrimmedText) {
  TempDir dir;
  NotesStoreBuilder store;
  NotesTestDocument document;
  document.universalId = UniversalIdOf(1);
  document.items = {{"Name", "  Anna Berger \t"},
                    {"Phones", nlohmann::json::array({" 030 111 ", "0170 222"})},
                    {"Floor", 3},
                    {"Empty", nlohmann::json::array()}};
  store.Add(document);
  store.Write(dir.path());
  auto session = notes::createNotesSession("Lotus.NotesSession", dir.path());
  session->initialize("");
  auto first = session->getDatabase("", "names.nsf")->getView("People")->getFirstDocument();
  ASSERT_TRUE(first);
  EXPECT_EQ(notesloop::NotesItemText(*first, "name"), "Anna Berger");
  EXPECT_EQ(notesloop::NotesItemText(*first, "Phones"), "030 111");
  EXPECT_EQ(notesloop::NotesItemText(*first, "Floor"), "3");
  EXPECT_EQ(notesloop::NotesItemText(*first, "Empty"), "");
  EXPECT_EQ(notesloop::NotesItemText(*first, "Missing"), "");
}

}  // namespace
}  // namespace harvelo::test
