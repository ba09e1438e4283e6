// Start, open, new, save as, the unsaved-changes check and Close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/ini/ini_file.h"
#include "editor_fixture.h"
#include "harveloconfig/model/modified_check.h"
#include "test_env.h"

namespace harvelo::editor {
namespace {

using test::EditorFixture;

const char* kValidTableJob =
    "[Defaults]\nDESTINATION_DBPW=pw\n[Quelle]\nDataBaseName=/data\nTableName=in.dbf\nIndexName=ID\n"
    "Schluessel=ID\n[Ziel]\nDataBaseName=morvane\nTableName=phone5\nindexName=id\nSchluessel=id\nMerkerfeld=m\n";

TEST(FormCreate, FirstStartOffersHarveloIniBesideTheProgram) {
  EditorFixture f;
  f.dialogs().answers.push_back(true);
  f.editor().FormCreate();
  const auto expected = std::filesystem::path(f.editor().ProgramFolder()) / "harvelo.ini";
  EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{expected.string() + " does not exist. Create a new one?"});
  EXPECT_TRUE(std::filesystem::exists(expected));
  EXPECT_EQ(f.editor().JobFile(), expected);
}

TEST(FormCreate, LastJobFileFromTheSettings) {
  EditorFixture f;
  const auto file = f.path("night.ini");
  test::WriteFile(file, "[Defaults]\nVorwahl=030\n");
  auto settings = f.settings();
  settings.SetLastJobFile(file);
  f.editor().FormCreate();
  EXPECT_TRUE(f.dialogs().questions.empty());
  EXPECT_EQ(f.editor().JobFile(), file);
  EXPECT_EQ(f.controls().Text("Edit2"), "030");
}

TEST(FormCreate, DecliningTheFirstFileLeavesNoFileOpen) {
  EditorFixture f;
  f.editor().FormCreate();
  EXPECT_FALSE(f.editor().HasJobFile());
  EXPECT_TRUE(f.editor().Button3Click());  // nothing to save
  // "save" without a file asks for a name (the empty form then fails its first check).
  f.dialogs().fileChoices.push_back(f.path("chosen.ini"));
  f.editor().Click("Button2");
  EXPECT_TRUE(f.dialogs().fileChoices.empty());
  EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{"No destination selected"});
}

TEST(FileCommands, OpenAndNewUseTheSameDialog) {
  for (const char* button : {"Button1", "Button6"}) {
    EditorFixture f;
    f.dialogs().fileChoices.push_back(f.path("typed.ini"));
    f.dialogs().answers.push_back(true);
    f.editor().Click(button);
    EXPECT_EQ(f.editor().JobFile(), f.path("typed.ini")) << button;
    EXPECT_EQ(test::ReadFile(f.path("typed.ini")), "[Dummy]\r\nDummy=\r\n");
    f.editor().Click(button);  // cancelled: nothing happens
    EXPECT_EQ(f.editor().JobFile(), f.path("typed.ini"));
  }
}

// Opening reads a job file and nothing more: a file written on Windows (Windows-1252, CRLF, no [Dummy]) stays
// byte for byte as it was.
TEST(Open, LeavesTheJobFileByteForByte) {
  EditorFixture f;
  const std::string original =
      "; Nachtjob M\xfcnchen\r\n[Defaults]\r\nVorwahl=089\r\n[Quelle]\r\nDataBaseName=C:\\Stra\xdf" "e\r\n";
  const auto file = f.loadText("job.ini", original);
  EXPECT_EQ(f.controls().Text("Edit138"), "C:\\Stra\xc3\x9f" "e");
  EXPECT_EQ(test::ReadFile(file), original);
  EXPECT_TRUE(f.dialogs().errors.empty());
}

// A file that is no job file is refused with a message naming it; it stays as it was and the editor keeps the
// file it had. An empty file is an empty job.
TEST(Open, FilesThatAreNoJobFilesAreRefusedUntouched) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\rIHDR\0\0\0\x10", 12);
  for (int i = 0; png.size() < 12 * 1024; ++i) png += static_cast<char>((i * 37) % 256);
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"people.dbf", test::ReadFile(test::sourceDir() / "examples/demo/people.dbf"), "NUL bytes"},
      {"picture.png", png, "NUL bytes"},
      {"controls.ini", "[Defaults]\nVorwahl=089\x01\x02\x7f\n", "not text"},
      {"undefined.ini", "[Defaults]\nName=\x81\x8d\n", "not text"},  // bytes Windows-1252 leaves undefined
      {"words.txt", "Just some words,\nno section and no key.\n", "no line of it is a section"},
  };
  for (const auto& testCase : cases) {
    EditorFixture f;
    const auto first = f.loadText("first.ini", "[Defaults]\nVorwahl=0711\n");
    const auto file = f.path(testCase.name);
    test::WriteFile(file, testCase.bytes);
    EXPECT_FALSE(f.editor().LoadJobFile(file)) << testCase.name;
    ASSERT_EQ(f.dialogs().errors.size(), 1u) << testCase.name;
    EXPECT_EQ(f.dialogs().errors[0].find(file.string() + " is not a job file: "), 0u) << f.dialogs().errors[0];
    EXPECT_NE(f.dialogs().errors[0].find(testCase.reason), std::string::npos) << f.dialogs().errors[0];
    EXPECT_EQ(test::ReadFile(file), testCase.bytes) << testCase.name;
    EXPECT_EQ(f.editor().JobFile(), first);
    EXPECT_EQ(f.controls().Text("Edit2"), "0711");
    EXPECT_EQ(f.settings().LastJobFile(""), first);
  }
  EditorFixture f;
  f.loadText("empty.ini", "");
  EXPECT_EQ(f.fileText("empty.ini"), "");
  EXPECT_TRUE(f.dialogs().errors.empty());
}

TEST(SaveAs, SwitchesToTheNewFileAfterItIsWritten) {
  EditorFixture f;
  f.loadText("job.ini", std::string(kValidTableJob) + "[Defaults]\nAuto=01:00\n");
  f.controls().SetText("Edit2", "0711");
  f.dialogs().fileChoices.push_back(f.path("copy.ini"));
  f.editor().Click("Button5");
  EXPECT_EQ(f.editor().JobFile(), f.path("copy.ini"));
  EXPECT_EQ(f.controls().Text("Edit1"), f.path("copy.ini").string());
  EXPECT_EQ(f.settings().LastJobFile(""), f.path("copy.ini"));
  EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{"Configuration saved as " + f.path("copy.ini").string()});
  IniFile copy(f.path("copy.ini"));
  EXPECT_TRUE(copy.valueExists("Dummy", "Dummy"));
  EXPECT_EQ(copy.readString("Defaults", "Vorwahl", ""), "0711");
  EXPECT_EQ(IniFile(f.path("job.ini")).readString("Defaults", "Vorwahl", "missing"), "missing");
}

// A failed check stops "save as" before anything is created or switched.
TEST(SaveAs, FailedCheckCreatesNothing) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", kValidTableJob);
  f.controls().SetText("Edit141", "");
  EXPECT_FALSE(f.editor().SaveJobFileAs(f.path("copy.ini")));
  EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{"Source configuration not complete (key field)"});
  EXPECT_FALSE(std::filesystem::exists(f.path("copy.ini")));
  EXPECT_EQ(f.editor().JobFile(), file);
  EXPECT_EQ(f.settings().LastJobFile(""), file);
}

TEST(SaveAs, UnwritableTargetKeepsTheEditorOnItsFile) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", kValidTableJob);
  EXPECT_FALSE(f.editor().SaveJobFileAs(f.path("no-such-folder") / "copy.ini"));
  EXPECT_EQ(f.dialogs().errors.size(), 1u);
  EXPECT_EQ(f.editor().JobFile(), file);
}

TEST(UnsavedChanges, UntouchedFormAndPasswordChangesAreNoChange) {
  EditorFixture f;
  f.loadText("job.ini", kValidTableJob);
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);  // the keys the file lacks are no edits
  f.editor().SaveJobFile(true);
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);
  EXPECT_TRUE(std::filesystem::exists(f.path("job.ini~")));
  f.controls().SetText("Edit234", "other");
  f.controls().SetText("Edit250", "other");
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);
  f.controls().SetText("Edit177", "Phone5");  // letter case counts
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Changed);
}

TEST(UnsavedChanges, MissingKeyAndBoxHolding999AreEqual) {
  EditorFixture f;
  f.loadText("job.ini", kValidTableJob);
  f.editor().SaveJobFile(true);
  IniFile(f.path("job.ini")).deleteKey("Defaults", "Vorwahl");
  f.editor().LoadJobFile(f.path("job.ini"));
  f.controls().SetText("Edit2", "999");
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);
}

TEST(UnsavedChanges, KeysOnlyTheJobFileHasNeverCount) {
  EditorFixture f;
  f.loadText("job.ini", kValidTableJob);
  f.editor().SaveJobFile(true);
  IniFile(f.path("job.ini")).writeString("Defaults", "Auto", "03:00");
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);
}

TEST(UnsavedChanges, ScratchCopyGetsTheJobFilesMode) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", kValidTableJob);
  ::chmod(file.c_str(), 0640);
  f.editor().IsJobModified();
  struct stat info {};
  ASSERT_EQ(::stat(ScratchFileOf(file).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The check compares even when the form would fail a save check, so an untouched invalid job closes.
TEST(Close, UnchangedFormClosesWithoutQuestionEvenWhenItCannotBeSaved) {
  EditorFixture f;
  f.loadNew("job.ini");
  f.dialogs().clear();
  f.editor().SaveJobFile(true);  // fails its checks: nothing written
  f.dialogs().clear();
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Changed);  // the new file holds only [Dummy]
  f.dialogs().answers.push_back(false);
  EXPECT_TRUE(f.editor().Button3Click());  // No: closes without saving
  EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{"Save before exit?"});

  EditorFixture g;
  g.loadText("job.ini", kValidTableJob);
  g.editor().SaveJobFile(true);
  g.controls().SetText("Edit138", "");
  g.dialogs().clear();
  g.dialogs().answers.push_back(true);
  EXPECT_FALSE(g.editor().Button3Click());  // Yes, and the check fails: the editor stays open with the edits
  EXPECT_EQ(g.dialogs().messages, std::vector<std::string>{"Source configuration not complete (database name)"});
  EXPECT_EQ(g.controls().Text("Edit138"), "");
  g.controls().SetText("Edit138", "/data");
  EXPECT_TRUE(g.editor().Button3Click());  // unchanged again: closes without a question
}

// A hand-written job opened and closed untouched raises no question, even with keys it lacks or holds in
// another form; an edit does, and an edit taken back after a save does too.
TEST(Close, UntouchedHandWrittenJobClosesWithoutQuestion) {
  EditorFixture f;
  const auto file =
      f.loadText("job.ini", "[Defaults]\nlog=yes\nFrage_bei_Mehreren=2\n" + std::string(kValidTableJob).substr(11));
  const std::string original = test::ReadFile(file);
  EXPECT_TRUE(f.editor().Button3Click());
  EXPECT_TRUE(f.dialogs().questions.empty());
  EXPECT_EQ(test::ReadFile(file), original);

  f.controls().SetText("Edit2", "0711");
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Changed);
  f.controls().SetText("Edit2", "");
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);
  f.controls().SetText("Edit2", "0711");
  f.save();
  f.controls().SetText("Edit2", "");  // back to what the file held when it was opened
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Changed);
}

TEST(Close, ChangedFormSavedOnYes) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", kValidTableJob);
  f.editor().SaveJobFile(true);
  EXPECT_TRUE(f.editor().Button3Click());
  EXPECT_TRUE(f.dialogs().questions.empty());
  f.controls().SetText("Edit2", "0711");
  f.dialogs().answers.push_back(true);
  EXPECT_TRUE(f.editor().Button3Click());
  EXPECT_EQ(IniFile(file).readString("Defaults", "Vorwahl", ""), "0711");
}

// When the scratch copy cannot be written the editor cannot tell: it asks instead of closing silently.
TEST(Close, CheckThatCannotRunAsks) {
  EditorFixture f;
  f.loadText("job.ini", kValidTableJob);
  f.editor().SaveJobFile(true);
  std::filesystem::create_directory(f.path("job.ini~"));  // the scratch path is taken by a folder
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unknown);
  f.dialogs().answers.push_back(false);
  EXPECT_TRUE(f.editor().Button3Click());
  EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{"Save before exit?"});
}

TEST(SearchLists, RemoveAsksAndKeepsTheOutlookIdsInStep) {
  EditorFixture f;
  f.loadText("job.ini", "[OutlookShared]\nfolder_count=2\nfolder0=A\nentryID0=E0\nstoreID0=S0\nfolder1=B\n"
                        "entryID1=E1\nstoreID1=S1\n[Tobit]\nfolder_count=1\nfolder0=T\n");
  auto& c = f.controls();
  f.editor().Click("Button20");  // nothing selected: nothing happens
  EXPECT_TRUE(f.dialogs().questions.empty());
  c.SetItemIndex("ListBox6", 0);
  f.dialogs().answers.push_back(true);
  f.editor().Click("Button20");
  EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{"Remove from search list?\rA"});
  EXPECT_EQ(c.Items("ListBox6"), std::vector<std::string>{"B"});
  EXPECT_EQ(c.Items("ListBox7"), std::vector<std::string>{"E1"});
  EXPECT_EQ(c.Items("ListBox8"), std::vector<std::string>{"S1"});
  c.SetItemIndex("ListBox3", 0);
  f.editor().Click("Button16");  // answered No
  EXPECT_EQ(c.Items("ListBox3"), std::vector<std::string>{"T"});
}

TEST(SearchLists, PickerHooksAndDoubleClicks) {
  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  std::vector<std::string> calls;
  PickerHooks hooks;
  hooks.addOutlookFolder = [&] { calls.push_back("outlook"); };
  hooks.showOutlookFolder = [&](int index) { calls.push_back("outlook " + std::to_string(index)); };
  hooks.addTobitArchive = [&] { calls.push_back("tobit"); };
  hooks.addGroupwiseBook = [&] { calls.push_back("groupwise"); };
  JobEditor editor(dialogs, EditorSettings(RegistryStore(RegistryRoot::CurrentUser, dir / "reg")), dir.path(), hooks);
  editor.Controls().SetItems("ListBox6", {"A"});
  editor.Controls().SetItems("ListBox9", {"G"});
  editor.DoubleClick("ListBox6");  // no selection: nothing
  editor.Controls().SetItemIndex("ListBox6", 0);
  editor.DoubleClick("ListBox6");
  editor.Controls().SetItemIndex("ListBox9", 0);
  editor.DoubleClick("ListBox9");  // the GroupWise picker, not the Outlook one
  for (const char* button : {"Button11", "Button10", "Button18"}) editor.Click(button);
  EXPECT_EQ(calls, (std::vector<std::string>{"outlook 0", "groupwise", "outlook", "tobit", "groupwise"}));
}

}  // namespace
}  // namespace harvelo::editor
