#include "common/files/disk.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "common/files/file_error.h"
#include "temp_dir.h"

namespace harvelo {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(Disk, MakeDirectoryCreatesEveryLevel) {
  test::TempDir dir;
  EXPECT_EQ(MakeDirectory(dir / "a" / "b" / "c"), 0);
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  EXPECT_EQ(MakeDirectory(dir / "a" / "b" / "c"), 0);  // already there
  EXPECT_EQ(MakeDirectory((dir / "d" / "e").string() + "/"), 0);
  touch(dir / "file");
  EXPECT_EQ(MakeDirectory(dir / "file"), 1);
  EXPECT_EQ(MakeDirectory(dir / "file" / "below"), 1);
  EXPECT_THROW(MakeDirectory(""), FileError);
}

TEST(Disk, DeleteOneFileResults) {
  test::TempDir dir;
  touch(dir / "plain");
  EXPECT_EQ(CanOpenFile(dir / "plain"), 1);
  EXPECT_EQ(DeleteOneFile(dir / "plain"), 0);
  EXPECT_FALSE(fs::exists(dir / "plain"));
  EXPECT_EQ(DeleteOneFile(dir / "plain"), 1);  // missing
  EXPECT_EQ(CanOpenFile(dir / "plain"), 0);

  touch(dir / "readonly");
  fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(CanOpenFile(dir / "readonly"), 0);
  EXPECT_EQ(DeleteOneFile(dir / "readonly"), 1);
  EXPECT_TRUE(fs::exists(dir / "readonly"));

  fs::create_directory(dir / "folder");
  EXPECT_EQ(DeleteOneFile(dir / "folder"), 1);
  EXPECT_TRUE(fs::exists(dir / "folder"));
}

TEST(Disk, DeleteFilesByMaskEmptiesTheFolderOnly) {
  test::TempDir dir;
  fs::create_directory(dir / "work");
  for (const char* name : {"a.jpg", "B.JPG", "nodot", ".hidden"}) touch(dir / "work" / name);
  fs::create_directory(dir / "work" / "sub");
  touch(dir / "work" / "sub" / "inner.jpg");
  touch(dir / "work" / "kept.txt");
  fs::permissions(dir / "work" / "kept.txt", fs::perms::owner_read);

  DeleteFilesByMask(dir / "work", "*.jpg");
  EXPECT_FALSE(fs::exists(dir / "work" / "a.jpg"));
  EXPECT_FALSE(fs::exists(dir / "work" / "B.JPG"));
  EXPECT_TRUE(fs::exists(dir / "work" / "nodot"));

  DeleteFilesByMask((dir / "work").string() + "/", "*.*");
  EXPECT_FALSE(fs::exists(dir / "work" / "nodot"));
  EXPECT_FALSE(fs::exists(dir / "work" / ".hidden"));
  EXPECT_TRUE(fs::exists(dir / "work" / "kept.txt"));  // read-only
  EXPECT_TRUE(fs::exists(dir / "work" / "sub" / "inner.jpg"));  // no recursion

  DeleteFilesByMask(dir / "missing", "*.*");  // nothing happens
}

TEST(Disk, StripTrailingBackslash) {
  EXPECT_EQ(StripTrailingBackslash("C:\\work\\"), "C:\\work");
  EXPECT_EQ(StripTrailingBackslash("C:\\work\\\\"), "C:\\work\\");
  EXPECT_EQ(StripTrailingBackslash("C:\\work"), "C:\\work");
  EXPECT_EQ(StripTrailingBackslash("/srv/work/"), "/srv/work");
  EXPECT_EQ(StripTrailingBackslash("/srv/work//"), "/srv/work/");
  EXPECT_EQ(StripTrailingBackslash(""), "");
}

}  // namespace
}  // namespace harvelo
