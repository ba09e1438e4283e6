#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/ini/ini_file.h"
#include "ini_test_files.h"
#include "temp_dir.h"

namespace harvelo {
namespace {

using test::TempDir;
using test::writeBytes;

struct ReadCase {
  const char* name;
  const char* line;  // the line "key..." inside [S]
  std::string expectedString;
  int expectedInt;    // read with default -7
  bool expectedBool;  // read with default true
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniValueReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniValueReads, StringIntegerAndBoolFollowWindowsRules) {
  const auto& c = GetParam();
  TempDir dir;
  writeBytes(dir / "job.ini", std::string("[S]\n") + c.line + "\nother=x\n");
  IniFile ini(dir / "job.ini");
  EXPECT_EQ(ini.readString("S", "key", "<default>"), c.expectedString);
  EXPECT_EQ(ini.readInteger("S", "key", -7), c.expectedInt);
  EXPECT_EQ(ini.readBool("S", "key", true), c.expectedBool);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniValueReads,
    ::testing::Values(
        ReadCase{"plain", "key=abc", "abc", -7, true},
        ReadCase{"decimal", "key=12", "12", 12, true},
        ReadCase{"negative", "key=-5", "-5", -5, true},
        ReadCase{"plusSign", "key=+8", "+8", 8, true},
        ReadCase{"blanksAroundEverything", "  key  =   12   ", "12", 12, true},
        ReadCase{"tabsTrimmed", "key=\t34\t", "34", 34, true},
        ReadCase{"hexLower", "key=0x1f", "0x1f", 31, true},
        ReadCase{"hexUpper", "key=0XFF", "0XFF", 255, true},
        ReadCase{"hexZeroIsOff", "key=0x0", "0x0", 0, false},
        ReadCase{"hexAllBitsIsMinusOne", "key=0xFFFFFFFF", "0xFFFFFFFF", -1, true},
        ReadCase{"hexTooLong", "key=0x123456789", "0x123456789", -7, true},
        ReadCase{"hexWithoutDigits", "key=0x", "0x", -7, true},
        ReadCase{"zeroIsOff", "key=0", "0", 0, false},
        ReadCase{"twoIsOn", "key=2", "2", 2, true},
        ReadCase{"yesIsNotNumeric", "key=yes", "yes", -7, true},
        ReadCase{"trailingJunk", "key=12abc", "12abc", -7, true},
        ReadCase{"decimalPoint", "key=1.5", "1.5", -7, true},
        ReadCase{"outOfIntRange", "key=99999999999", "99999999999", -7, true},
        ReadCase{"emptyButPresent", "key=", "", -7, true},
        ReadCase{"onlyBlanks", "key=    ", "", -7, true},
        ReadCase{"doubleQuotes", "key=\"a b \"", "a b ", -7, true},
        ReadCase{"singleQuotes", "key='x'", "x", -7, true},
        ReadCase{"quotedNumber", "key=\"5\"", "5", 5, true},
        ReadCase{"quotedZero", "key=\"0\"", "0", 0, false},
        ReadCase{"onlyOnePairStripped", "key=\"\"x\"\"", "\"x\"", -7, true},
        ReadCase{"twoQuotesGiveEmpty", "key=\"\"", "", -7, true},
        ReadCase{"singleDoubleQuoteStays", "key=\"", "\"", -7, true},
        ReadCase{"singleSingleQuoteStays", "key='", "'", -7, true},
        ReadCase{"mixedQuotesStay", "key=\"x'", "\"x'", -7, true},
        ReadCase{"quoteOnlyAtStart", "key=\"abc", "\"abc", -7, true},
        ReadCase{"equalsInValue", "key=a=b", "a=b", -7, true},
        ReadCase{"caseOfKey", "KEY=up", "up", -7, true},
        ReadCase{"firstDuplicateWins", "key=1\nkey=0", "1", 1, true},
        ReadCase{"semicolonLineIsComment", ";key=1", "<default>", -7, true},
        ReadCase{"lineWithoutEquals", "key", "<default>", -7, true},
        ReadCase{"missingKey", "nothing=1", "<default>", -7, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniReads, SectionAndKeyNamesIgnoreCaseAndMissingSectionGivesDefault) {
  TempDir dir;
  writeBytes(dir / "job.ini", "[DEFAULTS]\nnotes=1\nVorwahl=\n[ Ziel ]\nTableName=phone\n");
  IniFile ini(dir / "job.ini");
  EXPECT_TRUE(ini.readBool("Defaults", "NOTES", false));
  EXPECT_TRUE(ini.readBool("defaults", "Notes", false));
  EXPECT_TRUE(ini.valueExists("Defaults", "vorwahl"));
  EXPECT_EQ(ini.readString("Defaults", "Vorwahl", "999"), "");
  EXPECT_EQ(ini.readString("ziel", "tablename", ""), "phone");
  EXPECT_FALSE(ini.sectionExists("Quelle"));
  EXPECT_EQ(ini.readInteger("Quelle", "Anzahl", 4), 4);
  EXPECT_FALSE(ini.valueExists("Defaults", "log"));
}

// Whole-number reads that give their default because the value is no number are told; missing and empty
// values and numbers are not. The report may read the file again.
TEST(IniReads, ValuesThatAreNoNumberAreReported) {
  TempDir dir;
  writeBytes(dir / "job.ini", "[S]\nword=yes\ncomment=1 ; on\nempty=\nhex=0x10\n");
  IniFile ini(dir / "job.ini");
  std::vector<std::string> told;
  ini.setMalformedNumberReport([&](std::string_view section, std::string_view key, const std::string& value, int def) {
    told.push_back(std::string(section) + "/" + std::string(key) + "=" + value + " -> " + std::to_string(def) + " " +
                   ini.readString("S", "hex", ""));
  });
  EXPECT_TRUE(ini.readBool("S", "word", true));
  EXPECT_EQ(ini.readInteger("s", "COMMENT", 0), 0);
  EXPECT_EQ(ini.readInteger("S", "empty", 3), 3);
  EXPECT_EQ(ini.readInteger("S", "missing", 3), 3);
  EXPECT_EQ(ini.readInteger("S", "hex", 3), 16);
  EXPECT_EQ(told, (std::vector<std::string>{"S/word=yes -> 1 0x10", "s/COMMENT=1 ; on -> 0 0x10"}));
}

TEST(IniReads, OnlyTheFirstSectionOfANameCounts) {
  TempDir dir;
  writeBytes(dir / "job.ini", "top=ignored\n[A]\nx=1\n[b]\ny=2\n[a]\nx=3\nz=4\n");
  IniFile ini(dir / "job.ini");
  EXPECT_EQ(ini.readString("A", "x", ""), "1");
  EXPECT_FALSE(ini.valueExists("A", "z"));
  EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(ini.readSectionKeys("a"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(ini.readSectionKeys("missing").empty());
}

TEST(IniReads, SectionKeysKeepFileOrderAndFirstSpelling) {
  TempDir dir;
  writeBytes(dir / "job.ini", "[S]\nq2=b\nQ1=a\nq1=again\n; note\nAnzahl = 2\n");
  IniFile ini(dir / "job.ini");
  EXPECT_EQ(ini.readSectionKeys("s"), (std::vector<std::string>{"q2", "Q1", "Anzahl"}));
}

TEST(IniReads, LongValueIsCutTo2047Characters) {
  TempDir dir;
  const std::string ascii(3000, 'a');
  std::string umlauts;
  for (int i = 0; i < 2100; ++i) umlauts += "\xC3\xBC";  // ü, two bytes each
  writeBytes(dir / "job.ini", "[S]\nascii=" + ascii + "\numlauts=" + umlauts + "\nquoted=\"" + ascii + "\"\n");
  IniFile ini(dir / "job.ini");
  EXPECT_EQ(ini.readString("S", "ascii", ""), std::string(2047, 'a'));
  EXPECT_EQ(ini.readString("S", "umlauts", ""), umlauts.substr(0, 2 * 2047));
  EXPECT_EQ(ini.readString("S", "quoted", ""), std::string(2047, 'a')) << "quotes are removed before the cut";
}

TEST(IniReads, CrlfLoneCrAndMissingFinalLineEnd) {
  TempDir dir;
  writeBytes(dir / "crlf.ini", "[S]\r\na=1\r\nb= two \r\n");
  writeBytes(dir / "cr.ini", "[S]\ra=1\rb=2");
  IniFile crlf(dir / "crlf.ini");
  EXPECT_EQ(crlf.readString("S", "a", ""), "1");
  EXPECT_EQ(crlf.readString("S", "b", ""), "two");
  IniFile cr(dir / "cr.ini");
  EXPECT_EQ(cr.readInteger("S", "b", 0), 2);
}

TEST(IniReads, EncodingsUtf8Windows1252AndByteOrderMarks) {
  TempDir dir;
  writeBytes(dir / "utf8.ini", "[S]\nort=M\xC3\xBCnchen \xE2\x82\xAC\n");
  writeBytes(dir / "ansi.ini", "[S]\nort=M\xFCnchen \x80\n");
  writeBytes(dir / "bom.ini", "\xEF\xBB\xBF[S]\nort=M\xC3\xBCnchen\n");
  writeBytes(dir / "utf16.ini", std::string("\xFF\xFE[\0S\0]\0\n\0a\0=\0\xFC\0\n\0", 20));
  IniFile utf8(dir / "utf8.ini");
  EXPECT_EQ(utf8.readString("S", "ort", ""), "M\xC3\xBCnchen \xE2\x82\xAC");
  EXPECT_FALSE(utf8.readAsWindows1252());
  IniFile ansi(dir / "ansi.ini");
  EXPECT_EQ(ansi.readString("S", "ort", ""), "M\xC3\xBCnchen \xE2\x82\xAC");
  EXPECT_TRUE(ansi.readAsWindows1252());
  IniFile bom(dir / "bom.ini");
  EXPECT_EQ(bom.readSections(), std::vector<std::string>{"S"});
  EXPECT_EQ(bom.readString("S", "ort", ""), "M\xC3\xBCnchen");
  IniFile utf16(dir / "utf16.ini");
  EXPECT_EQ(utf16.readString("S", "a", ""), "\xC3\xBC");
}

TEST(IniReads, EveryReadSeesTheFileAsItIsNow) {
  TempDir dir;
  const auto path = dir / "job.ini";
  writeBytes(path, "[Defaults]\nlog=1\nAuto=10:30\n");
  IniFile ini(path);
  EXPECT_TRUE(ini.readBool("Defaults", "log", true));
  EXPECT_EQ(ini.readString("Defaults", "Auto", ""), "10:30");

  // Same size, and the modification time put back: only the content tells the change.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  writeBytes(path, "[Defaults]\nlog=0\nAuto=11:45\n");
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_FALSE(ini.readBool("Defaults", "log", true));
  EXPECT_EQ(ini.readString("Defaults", "Auto", ""), "11:45");

  writeBytes(path, "[Defaults]\nlog=1\n");
  EXPECT_TRUE(ini.readBool("Defaults", "log", false));
  EXPECT_FALSE(ini.valueExists("Defaults", "Auto"));

  std::filesystem::remove(path);
  EXPECT_EQ(ini.state(), IniFileState::Missing);
  EXPECT_EQ(ini.readString("Defaults", "log", "gone"), "gone");
}

}  // namespace
}  // namespace harvelo
