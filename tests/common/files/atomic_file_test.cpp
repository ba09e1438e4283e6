#include "common/files/atomic_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/files/file_error.h"
#include "temp_dir.h"

namespace harvelo {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AtomicFile, WritesReplacesAndKeepsMode) {
  test::TempDir dir;
  fs::path file = dir / "job.ini";
  writeFileAtomically(file, "first", 0600);
  EXPECT_EQ(readAll(file), "first");
  EXPECT_EQ(modeOf(file), 0600u);
  ::chmod(file.c_str(), 0640);
  writeFileAtomically(file, std::string("second\0bytes", 12));
  EXPECT_EQ(readAll(file), std::string("second\0bytes", 12));
  EXPECT_EQ(modeOf(file), 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no leftovers
}

TEST(AtomicFile, NewFileModeIsForNewFilesOnly) {
  test::TempDir dir;
  fs::path file = dir / "job.ini";
  writeFileAtomically(file, "first", 0600);
  ::chmod(file.c_str(), 0644);
  writeFileAtomically(file, "second", 0600);
  EXPECT_EQ(modeOf(file), 0644u) << "an existing file keeps its mode";
  EXPECT_EQ(readAll(file), "second");
}

TEST(AtomicFile, RefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  try {
    writeFileAtomically(dir / "pipe", "x");
    ADD_FAILURE() << "a named pipe was replaced";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("pipe: not a regular file"), std::string::npos) << e.what();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FollowsSymbolicLink) {
  test::TempDir dir;
  fs::create_directory(dir / "real");
  writeFileAtomically(dir / "real" / "file", "old");
  fs::create_symlink("real/file", dir / "link");
  writeFileAtomically(dir / "link", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(readAll(dir / "real" / "file"), "new");
}

TEST(AtomicFile, FailureLeavesTargetAndNoTemporaryFile) {
  test::TempDir dir;
  fs::create_directory(dir / "target");  // a folder cannot be replaced by a file
  EXPECT_THROW(writeFileAtomically(dir / "target", "x"), FileError);
  EXPECT_TRUE(fs::is_directory(dir / "target"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_THROW(writeFileAtomically(dir / "missing" / "file", "x"), FileError);
}

}  // namespace
}  // namespace harvelo
