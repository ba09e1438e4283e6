#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "common/ini/ini_file.h"
#include "ini_test_files.h"
#include "temp_dir.h"

namespace harvelo {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

mode_t fileMode(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

struct WriteCase {
  const char* name;
  std::string before;
  void (*edit)(IniFile&);
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IniWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrites, EditChangesOnlyWhatItMust) {
  const auto& c = GetParam();
  TempDir dir;
  writeBytes(dir / "job.ini", c.before);
  IniFile ini(dir / "job.ini");
  c.edit(ini);
  EXPECT_EQ(test::readBytes(dir / "job.ini"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrites,
    ::testing::Values(
        WriteCase{"replaceInPlaceKeepsSpellingAndOrder", "; job\n[Excel]\nCONTINUE = 4\nsheet=S\n",
                  [](IniFile& f) { f.writeInteger("excel", "continue", 7); },
                  "; job\n[Excel]\nCONTINUE = 7\nsheet=S\n"},
        WriteCase{"replaceFirstOfDuplicates", "[S]\nk=1\nk=2\n", [](IniFile& f) { f.writeString("S", "k", "x"); },
                  "[S]\nk=x\nk=2\n"},
        WriteCase{"appendAfterLastKeyOfSection", "[A]\na=1\n\n[B]\nb=1\n",
                  [](IniFile& f) { f.writeString("a", "new", "v"); }, "[A]\na=1\nnew=v\n\n[B]\nb=1\n"},
        WriteCase{"appendToEmptySection", "[A]\n[B]\nb=1\n", [](IniFile& f) { f.writeBool("A", "on", true); },
                  "[A]\non=1\n[B]\nb=1\n"},
        WriteCase{"appendMissingSection", "[A]\na=1", [](IniFile& f) { f.writeBool("Tobit", "empty", false); },
                  "[A]\na=1\n\n[Tobit]\nempty=0\n"},
        WriteCase{"keepCrlf", "[A]\r\na=1\r\n", [](IniFile& f) { f.writeString("B", "b", "2"); },
                  "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        WriteCase{"newFileIsCrlf", "", [](IniFile& f) { f.writeString("Groups", "caption_1", " A "); },
                  "[Groups]\r\ncaption_1= A \r\n"},
        WriteCase{"newFileLf", "",
                  [](IniFile& f) {
                    f.setNewFileLineEnding(IniLineEnding::Lf);
                    f.writeString("Dummy", "Dummy", "");
                  },
                  "[Dummy]\nDummy=\n"},
        WriteCase{"deleteKeyEveryLineInSection", "[A]\nk=1\nx=2\nK=3\n[B]\nk=4\n",
                  [](IniFile& f) { f.deleteKey("a", "K"); }, "[A]\nx=2\n[B]\nk=4\n"},
        WriteCase{"deleteMissingKeyKeepsFile", "[A]\nk=1\n", [](IniFile& f) { f.deleteKey("A", "none"); },
                  "[A]\nk=1\n"},
        WriteCase{"eraseSectionAllOfIt", "[Keep]\na=1\n[Groups]\ncaption_1=x\n; c\n[keep2]\n[GROUPS]\ny=1\n",
                  [](IniFile& f) { f.eraseSection("groups"); }, "[Keep]\na=1\n[keep2]\n"},
        WriteCase{"windows1252IsRewrittenAsUtf8", "[S]\nort=M\xFCnchen\n",
                  [](IniFile& f) { f.writeString("S", "plz", "80331"); },
                  "[S]\nort=M\xC3\xBCnchen\nplz=80331\n"},
        WriteCase{"utf8ByteOrderMarkKept", "\xEF\xBB\xBF[S]\na=1\n", [](IniFile& f) { f.writeString("S", "a", "2"); },
                  "\xEF\xBB\xBF[S]\na=2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniWriteFiles, NewFileIsMode0600AndExistingFileKeepsItsMode) {
  TempDir dir;
  IniFile created(dir / "new.ini");
  created.writeString("Defaults", "DESTINATION_DBPW", "0A1B");
  EXPECT_EQ(fileMode(dir / "new.ini"), 0600);
  EXPECT_EQ(created.readString("Defaults", "DESTINATION_DBPW", ""), "0A1B");

  writeBytes(dir / "shared.ini", "[A]\n");
  ASSERT_EQ(::chmod((dir / "shared.ini").c_str(), 0640), 0);
  IniFile shared(dir / "shared.ini");
  shared.writeInteger("A", "n", 3);
  EXPECT_EQ(fileMode(dir / "shared.ini"), 0640);
}

TEST(IniWriteFiles, ReplaceIsAtomicAndLeavesNoTemporaryFile) {
  TempDir dir;
  const auto path = dir / "job.ini";
  writeBytes(path, "[A]\na=1\n");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  IniFile ini(path);
  ini.writeString("A", "a", "2");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file is renamed over the old one";
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(IniWriteFiles, SymbolicLinkIsFollowed) {
  TempDir dir;
  writeBytes(dir / "real.ini", "[A]\na=1\n");
  std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini");
  IniFile ini(dir / "link.ini");
  ini.writeString("A", "a", "2");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(readBytes(dir / "real.ini"), "[A]\na=2\n");
}

TEST(IniWriteFiles, FailedWriteThrowsAndLeavesTheFile) {
  TempDir dir;
  const auto folder = dir / "locked";
  std::filesystem::create_directory(folder);
  writeBytes(folder / "job.ini", "[A]\na=1\n");
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  if (::access((folder / "x").c_str(), F_OK) != 0 && ::geteuid() == 0) {
    ::chmod(folder.c_str(), 0700);
    GTEST_SKIP() << "root ignores folder rights";
  }
  IniFile ini(folder / "job.ini");
  try {
    ini.writeString("A", "a", "2");
    ADD_FAILURE() << "write into a read-only folder succeeded";
  } catch (const IniWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("job.ini"), std::string::npos) << e.what();
  }
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(readBytes(folder / "job.ini"), "[A]\na=1\n");
}

TEST(IniWriteFiles, WriteBelowAFileThrowsWithThePath) {
  TempDir dir;
  writeBytes(dir / "plain", "x");
  IniFile ini(dir / "plain" / "job.ini");
  EXPECT_EQ(ini.state(), IniFileState::Missing);
  try {
    ini.writeString("A", "a", "1");
    ADD_FAILURE() << "write below a plain file succeeded";
  } catch (const IniWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("plain/job.ini"), std::string::npos) << e.what();
  }
  EXPECT_EQ(readBytes(dir / "plain"), "x");
}

TEST(IniWriteFiles, NamesAndValuesThatBreakTheSyntaxAreRefused) {
  TempDir dir;
  writeBytes(dir / "job.ini", "[A]\na=1\n");
  IniFile ini(dir / "job.ini");
  EXPECT_THROW(ini.writeString("A", "a", "1\n[Evil]\nx=1"), IniWriteError);
  EXPECT_THROW(ini.writeString("A]", "a", "1"), IniWriteError);
  EXPECT_THROW(ini.writeString("A", "k=v", "1"), IniWriteError);
  EXPECT_THROW(ini.writeString("A", "", "1"), IniWriteError);
  EXPECT_THROW(ini.writeString("", "a", "1"), IniWriteError);
  EXPECT_EQ(readBytes(dir / "job.ini"), "[A]\na=1\n");
}

TEST(IniWriteFiles, BatchWritesOnceAndReadsSeeThePendingValues) {
  TempDir dir;
  const auto path = dir / "job.ini";
  writeBytes(path, "[Quelle]\nq1=name\n");
  IniFile ini(path);
  ini.beginBatch();
  ini.writeString("Quelle", "q1", "vorname");
  ini.writeInteger("Quelle", "Anzahl", 1);
  EXPECT_EQ(ini.readString("Quelle", "q1", ""), "vorname");
  EXPECT_EQ(readBytes(path), "[Quelle]\nq1=name\n") << "nothing reaches the file before the commit";
  ini.commitBatch();
  EXPECT_FALSE(ini.inBatch());
  EXPECT_EQ(readBytes(path), "[Quelle]\nq1=vorname\nAnzahl=1\n");

  ini.beginBatch();
  ini.eraseSection("Quelle");
  ini.discardBatch();
  EXPECT_EQ(ini.readInteger("Quelle", "Anzahl", 0), 1);
}

// A batch begun from a text replaces the file whatever it held (here a picture's bytes with a BOM-less text
// after them), keeps the text's lines and line ending, and writes no byte-order mark of the file replaced.
TEST(IniWriteFiles, BatchFromTextReplacesTheWholeFile) {
  TempDir dir;
  const auto path = dir / "copy.ini";
  writeBytes(path, std::string("\xEF\xBB\xBF[Old]\nkept=no\n\x89PNG\r\n\x1a\n\0\0", 30));
  IniFile ini(path);
  ini.beginBatchFromText("; job\r\n[Quelle]\r\nq1=name\r\n");
  EXPECT_FALSE(ini.valueExists("Old", "kept"));
  ini.writeString("Quelle", "Anzahl", "1");
  EXPECT_EQ(ini.text(), "; job\r\n[Quelle]\r\nq1=name\r\nAnzahl=1\r\n");
  ini.commitBatch();
  EXPECT_EQ(readBytes(path), "; job\r\n[Quelle]\r\nq1=name\r\nAnzahl=1\r\n");
  EXPECT_EQ(IniFile(dir / "missing.ini").text(), "");
}

// Values longer than the Windows readers' 2047 characters come back whole where a program asks for that.
TEST(IniWriteFiles, WholeValuesOnRequest) {
  TempDir dir;
  const std::string path3000(3000, 'p');
  writeBytes(dir / "job.ini", "[LDS]\npath=" + path3000 + "\n");
  IniFile cut(dir / "job.ini");
  EXPECT_EQ(cut.readString("LDS", "path", "").size(), IniFile::kMaxValueLength);
  IniFile whole(dir / "job.ini");
  whole.setMaxValueLength(IniFile::kWholeValues);
  EXPECT_EQ(whole.readString("LDS", "path", ""), path3000);
  whole.beginBatch();
  EXPECT_EQ(whole.readString("LDS", "path", ""), path3000);
}

// Exact writes: every value reads back as it was written (the reads trim and take one pair of quotes off, so a
// value that would lose something is written in double quotes), and a key that reads as the value written
// keeps its line. Without them a value is written as it is.
TEST(IniWriteFiles, ExactWritesReadBackWhatWasWritten) {
  const std::string values[] = {" ",  "\t",    " 0711", "0711 ", "\"x\"", "'person'", "\"",    "'",
                                "\" ", "a\"b\"", "\"a",  "",      "plain", "a = b",   "\"\"\"\"", "' '"};
  for (const auto& value : values) {
    TempDir dir;
    IniFile exact(dir / "job.ini");
    exact.setExactValueWrites(true);
    exact.writeString("CSV", "delimiter", value);
    EXPECT_EQ(IniFile(dir / "job.ini").readString("CSV", "delimiter", "<missing>"), value) << readBytes(dir / "job.ini");
  }
  TempDir dir;
  const std::string before = "[CSV]\ndelimiter = ' '\nkopfnummer=\"0711\"\nAKZ=0\n";
  writeBytes(dir / "job.ini", before);
  IniFile exact(dir / "job.ini");
  exact.setExactValueWrites(true);
  exact.writeString("csv", "DELIMITER", " ");
  exact.writeString("CSV", "kopfnummer", "0711");
  EXPECT_EQ(readBytes(dir / "job.ini"), before);
  exact.writeString("CSV", "AKZ", " 0");
  EXPECT_EQ(readBytes(dir / "job.ini"), "[CSV]\ndelimiter = ' '\nkopfnummer=\"0711\"\nAKZ=\" 0\"\n");
  IniFile plain(dir / "job.ini");
  plain.writeString("CSV", "AKZ", " 0");
  EXPECT_EQ(readBytes(dir / "job.ini"), "[CSV]\ndelimiter = ' '\nkopfnummer=\"0711\"\nAKZ= 0\n");
}

TEST(IniWriteFiles, AnotherWriterBetweenTwoWritesIsKept) {
  TempDir dir;
  const auto path = dir / "job.ini";
  IniFile editor(path);
  editor.writeString("A", "a", "1");
  IniFile program(path);
  program.writeInteger("Excel", "CONTINUE", 3);
  editor.writeString("A", "b", "2");
  EXPECT_EQ(program.readString("A", "b", ""), "2");
  EXPECT_EQ(editor.readInteger("Excel", "CONTINUE", 0), 3);
}

}  // namespace
}  // namespace harvelo
