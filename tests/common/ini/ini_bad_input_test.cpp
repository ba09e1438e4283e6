#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "common/ini/ini_file.h"
#include "ini_test_files.h"
#include "temp_dir.h"

namespace harvelo {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

TEST(IniBadInput, UnreadableFileGivesDefaultsAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  const auto path = dir / "job.ini";
  writeBytes(path, "[Defaults]\nlog=0\n");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  IniFile ini(path);
  EXPECT_TRUE(ini.readBool("Defaults", "log", true));
  EXPECT_EQ(ini.state(), IniFileState::Unreadable);
  EXPECT_FALSE(ini.readError().empty());
  EXPECT_THROW(ini.writeString("Defaults", "log", "1"), IniWriteError) << "an unreadable file is never overwritten";
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(readBytes(path), "[Defaults]\nlog=0\n");
  EXPECT_EQ(ini.state(), IniFileState::Readable);
}

TEST(IniBadInput, FolderInPlaceOfFileIsUnreadable) {
  TempDir dir;
  std::filesystem::create_directory(dir / "job.ini");
  IniFile ini(dir / "job.ini");
  EXPECT_EQ(ini.readInteger("A", "b", 9), 9);
  EXPECT_EQ(ini.state(), IniFileState::Unreadable);
  EXPECT_THROW(ini.writeString("A", "b", "1"), IniWriteError);
}

TEST(IniBadInput, BinaryJunkNeverCrashes) {
  TempDir dir;
  std::mt19937 random(4711);
  for (int round = 0; round < 20; ++round) {
    std::string junk(4096, '\0');
    for (char& c : junk) c = static_cast<char>(random() & 0xFF);
    if (round % 2 == 0) junk.insert(0, "[S]\nkey=1\n");
    writeBytes(dir / "junk.ini", junk);
    IniFile ini(dir / "junk.ini");
    (void)ini.readSections();
    (void)ini.readString("S", "key", "");
    (void)ini.readInteger("S", "key", 0);
    if (round % 2 == 0) {
      EXPECT_EQ(ini.readInteger("S", "key", 0), 1);
      ini.writeString("S", "written", "yes");
      EXPECT_EQ(ini.readString("S", "written", ""), "yes");
    }
  }
}

TEST(IniBadInput, NulBytesEndTheValue) {
  TempDir dir;
  writeBytes(dir / "nul.ini", std::string("[S]\na=ab\0cd\nb=\0\n[T\0]\nc=3\n", 24));
  IniFile ini(dir / "nul.ini");
  EXPECT_EQ(ini.readString("S", "a", "?"), "ab");
  EXPECT_EQ(ini.readString("S", "b", "?"), "");
  EXPECT_EQ(ini.readInteger("T", "c", 0), 0) << "a section name with NUL matches no plain name";
}

TEST(IniBadInput, OneMegabyteLine) {
  TempDir dir;
  const std::string big(1024 * 1024, 'x');
  writeBytes(dir / "big.ini", "[S]\nhuge=" + big + "\nafter=1\n" + big + "\n");
  IniFile ini(dir / "big.ini");
  EXPECT_EQ(ini.readString("S", "huge", "").size(), IniFile::kMaxValueLength);
  EXPECT_EQ(ini.readInteger("S", "after", 0), 1);
  ini.writeString("S", "after", "2");
  EXPECT_EQ(ini.readInteger("S", "after", 0), 2);
  EXPECT_EQ(readBytes(dir / "big.ini").size(), 2 * big.size() + 19);
}

}  // namespace
}  // namespace harvelo
