// The run lock on one byte of a file: held once at a time, also within one process, and free again when
// its holder goes.
#include <gtest/gtest.h>

#include <fstream>

#include "common/files/file_byte_lock.h"
#include "common/files/file_error.h"
#include "temp_dir.h"

namespace harvelo {
namespace {

TEST(FileByteLock, OneHolderAtATimeAndFreeWhenItGoes) {
  test::TempDir dir;
  const auto file = dir / "phone.tdb";
  std::ofstream(file) << "x";
  {
    auto first = FileByteLock::tryLock(file, FileByteLock::kRunLockByte);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(FileByteLock::tryLock(file, FileByteLock::kRunLockByte).has_value());
    EXPECT_TRUE(FileByteLock::tryLock(file, FileByteLock::kRunLockByte + 1).has_value());  // another byte
  }
  EXPECT_TRUE(FileByteLock::tryLock(file, FileByteLock::kRunLockByte).has_value());
  EXPECT_THROW(FileByteLock::tryLock(dir / "missing.tdb", FileByteLock::kRunLockByte), FileError);
}

}  // namespace
}  // namespace harvelo
