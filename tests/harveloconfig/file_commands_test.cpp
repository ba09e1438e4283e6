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
using test::kValidTableJob;

TEST(FormCreate, FirstStartOffersHarveloIniBesideTheProgram) {
  EditorFixture f;
  f.dialogs().answers.push_back(true);
  f.editor().FormCreate();
  const auto expected = std::filesystem::path(f.editor().ProgramFolder()) / "harvelo.ini";
  EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{expected.string() + " does not exist. Create a new one?"});
  EXPECT_FALSE(std::filesystem::exists(expected));  // made by the first save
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
    EXPECT_EQ(f.controls().Text("Edit1"), f.path("typed.ini").string()) << button;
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

// The text without the lines of password keys (each encryption draws a new seed).
std::string WithoutPasswords(const std::string& text) {
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::size_t equals = text.find('=', start);
    std::string key = equals < end ? text.substr(start, equals - start) : std::string();
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (key.find("pw") == std::string::npos && key.find("pass") == std::string::npos) {
      kept += text.substr(start, end - start);
    }
    start = end;
  }
  return kept;
}

// A job with what the editor does not show: keys the program reads that the editor never writes, an unknown
// key, an unknown section, comments.
const char* kJobWithHiddenKeys =
    "; night job, maintained by IT\n[Defaults]\nAuto=06:30\nDESTINATION_DBPW=pw\n[Quelle]\n"
    "DataBaseName=/data\nTableName=in.dbf\nIndexName=ID\nSchluessel=ID\nconvert4=1\nHinweis=bitte lassen\n"
    "[Ziel]\nDataBaseName=morvane\nTableName=phone5\nindexName=id\nSchluessel=id\nMerkerfeld=m\nID=uid\n"
    "; the export below is read by another tool\n[Custom]\nexport=1\n";

// "save as" writes what "save" would write into the open file, into the new name: every key, section and
// comment the editor does not show comes along, whatever the new name held before (a job, a picture), and
// only that. The file keeps its mode where it existed.
TEST(SaveAs, CopyHoldsExactlyWhatSaveWouldWrite) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\rIHDR\0\0\0\x10", 12);
  const struct {
    const char* name;
    std::string before;  // empty: a new file
  } targets[] = {
      {"copy.ini", ""},
      {"B.ini", "[Defaults]\nAuto=23:00\n[Quelle]\nconvert1=1\n[Other]\nkept=no\n"},
      {"copy_pic.ini", png},
  };
  for (const auto& target : targets) {
    EditorFixture f;
    const auto original = f.loadText("job.ini", kJobWithHiddenKeys);
    const auto copy = f.path(target.name);
    if (!target.before.empty()) {
      test::WriteFile(copy, target.before);
      ::chmod(copy.c_str(), 0640);
    }
    ASSERT_TRUE(f.editor().SaveJobFileAs(copy)) << target.name;
    ASSERT_TRUE(f.editor().LoadJobFile(original));
    ASSERT_TRUE(f.editor().SaveJobFile(true));  // "save" of the original, the same form
    std::string copied = WithoutPasswords(test::ReadFile(copy));
    const std::string dummy = "[Dummy]\nDummy=\n\n";  // the section "save as" adds, before the keys it appends
    ASSERT_NE(copied.find(dummy), std::string::npos) << target.name;
    copied.erase(copied.find(dummy), dummy.size());
    EXPECT_EQ(copied, WithoutPasswords(test::ReadFile(original))) << target.name;
    IniFile ini(copy);
    EXPECT_EQ(ini.readString("Defaults", "Auto", ""), "06:30");
    EXPECT_EQ(ini.readString("Quelle", "convert4", ""), "1");
    EXPECT_EQ(ini.readString("Quelle", "convert1", "<missing>"), "<missing>");
    EXPECT_EQ(ini.readString("Ziel", "ID", ""), "uid");
    EXPECT_FALSE(ini.sectionExists("Other"));
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, target.before.empty() ? 0600u : 0640u) << target.name;
    EXPECT_TRUE(f.editor().LoadJobFile(copy)) << "the editor opens what it saved";
  }
}

// A job whose text begins with a UTF-8 byte-order mark keeps it through "save as" as through "save"; one without
// gets none.
TEST(SaveAs, KeepsTheByteOrderMarkAsSaveDoes) {
  const std::string mark = "\xEF\xBB\xBF";
  for (const bool marked : {true, false}) {
    EditorFixture f;
    const auto file = f.loadText("job.ini", (marked ? mark : "") + kValidTableJob);
    f.save();
    ASSERT_TRUE(f.editor().SaveJobFileAs(f.path("copy.ini")));
    for (const auto& saved : {file, f.path("copy.ini")}) {
      EXPECT_EQ(test::ReadFile(saved).rfind(mark, 0) == 0, marked) << saved;
      EXPECT_EQ(IniFile(saved).readString("Defaults", "DESTINATION_postgres", ""), "1") << saved;
    }
  }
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
  EXPECT_NE(f.editor().IsJobModified(), Modification::Unchanged);  // the new job is not saved yet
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

// "new", a name, "Create a new one?" Yes, then "Close" and "Save before exit?" No: the declined job leaves no
// file, no scratch copy, and the settings keep the job that was open before.
TEST(Close, DeclinedNewJobLeavesNothingBehind) {
  EditorFixture f;
  const auto first = f.loadText("first.ini", kValidTableJob);
  f.dialogs().fileChoices.push_back(f.path("new.ini"));
  f.dialogs().answers.push_back(true);
  f.editor().Click("Button6");
  ASSERT_EQ(f.editor().JobFile(), f.path("new.ini"));
  f.dialogs().clear();
  f.dialogs().answers.push_back(false);
  EXPECT_TRUE(f.editor().Button3Click());
  EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{"Save before exit?"});
  for (const char* name : {"new.ini", "new.ini~"}) EXPECT_FALSE(std::filesystem::exists(f.path(name))) << name;
  EXPECT_EQ(f.settings().LastJobFile(""), first);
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

// When the job file cannot be read the editor cannot tell: it asks instead of closing silently.
TEST(Close, CheckThatCannotRunAsks) {
  EditorFixture f;
  const auto file = f.loadText("job.ini", kValidTableJob);
  f.editor().SaveJobFile(true);
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // the job's path is taken by a folder
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unknown);
  f.dialogs().answers.push_back(false);
  EXPECT_TRUE(f.editor().Button3Click());
  EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{"Save before exit?"});
}

// The scratch copy "<job>~" is the editor's own (it begins with the editor's comment): a file of that name
// that the user made (the backup name of Emacs and cp --backup) is left alone at open and close, and the check
// compares all the same. A folder of that name is left alone too.
TEST(Close, BackupOfTheUserNamedLikeTheScratchCopySurvives) {
  for (const bool folder : {false, true}) {
    EditorFixture f;
    const auto file = f.loadText("demo.ini", kValidTableJob);
    const auto backup = ScratchFileOf(file);
    if (folder) {
      std::filesystem::create_directory(backup);
    } else {
      test::WriteFile(backup, "[Defaults]\nVorwahl=030\n");
    }
    ASSERT_TRUE(f.editor().LoadJobFile(file));
    EXPECT_TRUE(f.editor().Button3Click());
    EXPECT_TRUE(f.dialogs().questions.empty());
    f.controls().SetText("Edit2", "0711");
    EXPECT_EQ(f.editor().IsJobModified(), Modification::Changed);
    if (folder) {
      EXPECT_TRUE(std::filesystem::is_directory(backup));
    } else {
      EXPECT_EQ(test::ReadFile(backup), "[Defaults]\nVorwahl=030\n");
    }
  }
  // Its own scratch copy the editor writes afresh at every check.
  EditorFixture f;
  const auto file = f.loadText("demo.ini", kValidTableJob);
  f.controls().SetText("Edit2", "0711");
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Changed);
  EXPECT_EQ(test::ReadFile(ScratchFileOf(file)).rfind("; HarveloConfig's scratch copy of demo.ini: ", 0), 0u);
  EXPECT_EQ(IniFile(ScratchFileOf(file)).readString("Defaults", "Vorwahl", ""), "0711");
  f.controls().SetText("Edit2", "089");
  f.editor().IsJobModified();
  EXPECT_EQ(IniFile(ScratchFileOf(file)).readString("Defaults", "Vorwahl", ""), "089");
}

// A file that existed, opened and closed untouched, raises no question, even when it held no job yet (empty,
// or comments only): the form then shows the editor's defaults, which are no edit of the user's.
TEST(Close, EmptyOrCommentsOnlyFileClosesWithoutQuestion) {
  for (const char* text : {"", "; nothing here yet\n", "\n\n"}) {
    EditorFixture f;
    const auto file = f.loadText("job.ini", text);
    EXPECT_TRUE(f.editor().Button3Click()) << text;
    EXPECT_TRUE(f.dialogs().questions.empty()) << text;
    EXPECT_EQ(test::ReadFile(file), text);
    f.controls().SetText("Edit2", "0711");
    EXPECT_EQ(f.editor().IsJobModified(), Modification::Changed) << text;
  }
}

// A number box whose text is no number saves the key's default, so the file may not show it: a changed text
// counts as a change all the same.
TEST(Close, TypedTextInANumberBoxCountsAsAChange) {
  EditorFixture f;
  f.loadText("job.ini", std::string(kValidTableJob) + "[LDS]\nport=389\n");
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);
  f.controls().SetText("Edit248", "abc");  // [LDS] port: saved as its default 389
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Changed);
  f.controls().SetText("Edit248", "389");
  EXPECT_EQ(f.editor().IsJobModified(), Modification::Unchanged);
}

// "open" and "new" ask about unsaved edits as "Close" does, after the file is chosen: No opens the chosen file
// and drops the edits, Yes saves first (a save that fails keeps the editor on its file with the edits).
TEST(Open, AsksAboutUnsavedEditsFirst) {
  for (const char* button : {"Button1", "Button6"}) {
    EditorFixture f;
    const auto first = f.loadText("first.ini", kValidTableJob);
    const auto second = f.path("second.ini");
    test::WriteFile(second, "[Defaults]\nVorwahl=089\n");
    const std::string question = "Save changes to " + first.string() + " before opening " + second.string() + "?";

    f.dialogs().fileChoices.push_back(second);  // unchanged: no question
    f.editor().Click(button);
    EXPECT_TRUE(f.dialogs().questions.empty());
    ASSERT_EQ(f.editor().JobFile(), second);
    ASSERT_TRUE(f.editor().LoadJobFile(first));

    f.controls().SetText("Edit2", "0711");
    f.editor().Click(button);  // the dialog cancelled: nothing asked, nothing changed
    EXPECT_TRUE(f.dialogs().questions.empty());
    EXPECT_EQ(f.controls().Text("Edit2"), "0711");

    f.dialogs().fileChoices.push_back(second);
    f.dialogs().answers.push_back(true);
    f.editor().Click(button);  // Yes: saved, then opened
    EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{question}) << button;
    EXPECT_EQ(IniFile(first).readString("Defaults", "Vorwahl", ""), "0711");
    EXPECT_EQ(f.editor().JobFile(), second);
    EXPECT_EQ(f.controls().Text("Edit2"), "089");

    ASSERT_TRUE(f.editor().LoadJobFile(first));
    f.controls().SetText("Edit2", "040");
    f.dialogs().clear();
    f.dialogs().fileChoices.push_back(second);
    f.editor().Click(button);  // No: opened, the edit dropped
    EXPECT_EQ(f.dialogs().questions, std::vector<std::string>{question});
    EXPECT_EQ(f.editor().JobFile(), second);
    EXPECT_EQ(IniFile(first).readString("Defaults", "Vorwahl", ""), "0711");

    ASSERT_TRUE(f.editor().LoadJobFile(first));
    f.controls().SetText("Edit138", "");  // fails its check
    f.dialogs().clear();
    f.dialogs().fileChoices.push_back(second);
    f.dialogs().answers.push_back(true);
    f.editor().Click(button);  // Yes, and the save fails: the editor stays on its file with the edits
    EXPECT_EQ(f.dialogs().messages, std::vector<std::string>{"Source configuration not complete (database name)"});
    EXPECT_EQ(f.editor().JobFile(), first);
    EXPECT_EQ(f.controls().Text("Edit138"), "");
  }
}

// The file dialogs start in the open job's folder (the program folder while none is open).
TEST(FileCommands, DialogsStartInTheJobsFolder) {
  EditorFixture f;
  f.editor().Click("Button1");
  std::filesystem::create_directory(f.path("jobs"));
  f.loadText("jobs/night.ini", kValidTableJob);
  f.editor().Click("Button1");
  f.editor().Click("Button5");
  const std::vector<std::filesystem::path> expected{std::filesystem::path(f.editor().ProgramFolder()), f.path("jobs"),
                                                    f.path("jobs")};
  EXPECT_EQ(f.dialogs().dialogFolders, expected);
}

// A read-only job is not opened, and the message says why in the words of an open, not of a failed save.
TEST(Open, ReadOnlyJobIsRefusedWithAnOpeningMessage) {
  EditorFixture f;
  const auto file = f.path("locked.ini");
  test::WriteFile(file, kValidTableJob);
  ::chmod(file.c_str(), 0444);
  EXPECT_FALSE(f.editor().LoadJobFile(file));
  ASSERT_EQ(f.dialogs().errors.size(), 1u);
  EXPECT_EQ(f.dialogs().errors[0], file.string() +
                                       " is not opened, as the editor could not save it: the file is read-only. "
                                       "Open a copy of it, or give it (and its folder) write permission.");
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
