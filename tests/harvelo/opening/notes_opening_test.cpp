// Opening a Notes source over the Notes store: the view's entry count in the caption, Start only with
// documents, the session kept for the next opening, and the failure paths without a store, database or
// view.
#include <gtest/gtest.h>

#include <cstdlib>

#include "opening_fixture.h"
#include "sqlite_test_file.h"
#include "test_env.h"

namespace harvelo::test {
namespace {

using engine::Control;

// A Notes job with a TurboDB destination table in its own folder.
class NotesOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    sqliteExec(tables_.path() / "phonebook.tdb", "create table phonebook (id varchar(20), name varchar(50))");
  }

  JobText Job(const std::string& view, const std::string& database = "names.nsf") {
    JobText text;
    NotesSource(text, view);
    text.set("QuelleNotes", "NotesDatabase", database)
        .set("QuelleNotes", "NotesPassword", "notes-secret-77")
        .set("QuelleNotes", "photo", "photo.jpg")
        .set("Defaults", "DESTINATION_TurboDB", "1")
        .set("Ziel", "DataBaseName", tables_.path().string())
        .set("Ziel", "TableName", "phonebook");
    return text;
  }

  static int Count(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos;
    return n;
  }

  TempDir tables_;
};

TEST_F(NotesOpening, ViewWithDocumentsShowsItsCountAndEnablesStart) {
  OpeningJob opened(Job("People"));
  opened.job().Opening();

  EXPECT_EQ(opened.caption1(), "Notes:  names.nsf\\People (3)");
  EXPECT_TRUE(opened.job().FNotesOpen);
  EXPECT_TRUE(opened.startEnabled());
  EXPECT_FALSE(opened.ui().IsVisible(Control::DBGrid1));
  EXPECT_EQ(opened.job().FNotesPhotoItem, "photo.jpg");
  EXPECT_EQ(Count(opened.ui().memo, "Lotus.NotesSession initialized success"), 1);
  EXPECT_EQ(Count(opened.ui().memo, "Notes open Database OK"), 1);
  EXPECT_EQ(Count(opened.ui().memo, "3 in view"), 1);
  EXPECT_TRUE(opened.ui().messages.empty()) << opened.everything();
  EXPECT_EQ(opened.everything().find("notes-secret-77"), std::string::npos);
}

TEST_F(NotesOpening, ViewWithoutDocumentsLeavesStartDisabled) {
  OpeningJob opened(Job("Companies"));
  opened.job().Opening();
  EXPECT_EQ(opened.caption1(), "Notes:  names.nsf\\Companies (0)");
  EXPECT_FALSE(opened.job().FNotesOpen);
  EXPECT_FALSE(opened.startEnabled());
}

TEST_F(NotesOpening, SecondOpeningKeepsTheSession) {
  OpeningJob opened(Job("People"));
  opened.job().Opening();
  const auto session = opened.job().Data.FNotesSession;
  const auto view = opened.job().Data.FNotesView;
  opened.job().Opening();
  EXPECT_EQ(opened.job().Data.FNotesSession, session);
  EXPECT_NE(opened.job().Data.FNotesView, view);  // every opening gets a fresh view
  EXPECT_EQ(Count(opened.ui().memo, "Lotus.NotesSession initialized success"), 1);
  EXPECT_TRUE(opened.startEnabled());
}

TEST_F(NotesOpening, WithoutAStoreTheSessionFailsAndTheSourceIsNotLoaded) {
  unsetenv("HARVELO_NOTES_STORE");
  opening::SourceOpeners openers;  // the program's own session creation
  OpeningJob opened(Job("People"), openers);
  opened.job().Opening();
  EXPECT_EQ(Count(opened.ui().memo, "Could not initialize Lotus.NotesSession"), 1);
  EXPECT_EQ(opened.ui().messages, std::vector<std::string>{"Unable to load Notes source"});
  EXPECT_FALSE(opened.job().Data.FNotesSession);
  EXPECT_FALSE(opened.startEnabled());
}

TEST_F(NotesOpening, DatabaseOrViewThatIsNotThereIsReported) {
  OpeningJob noDatabase(Job("People", "other.nsf"));
  noDatabase.job().Opening();
  EXPECT_EQ(noDatabase.caption1(), "Notes: ");
  EXPECT_EQ(Count(noDatabase.ui().memo, "Notes open Database error"), 1);
  EXPECT_EQ(noDatabase.ui().messages, std::vector<std::string>{"Unable to load Notes source"});
  EXPECT_FALSE(noDatabase.startEnabled());

  OpeningJob noView(Job("Nobody"));
  noView.job().Opening();
  EXPECT_EQ(noView.ui().messages, std::vector<std::string>{"Unable to load Notes view"});
  EXPECT_FALSE(noView.startEnabled());
}

}  // namespace
}  // namespace harvelo::test
