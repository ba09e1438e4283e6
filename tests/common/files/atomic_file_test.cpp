#include "common/files/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/files/file_error.h"
#include "common/files/unique_fd.h"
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

// Written in pieces: nothing reaches the target before the commit, and a writer given up on the way leaves the
// target as it was and no temporary file.
TEST(AtomicFile, WriterInPiecesReplacesOnlyOnCommit) {
  test::TempDir dir;
  const fs::path file = dir / "export.txt";
  writeFileAtomically(file, "old");
  {
    AtomicFileWriter writer(file);
    writer.write("a");
    writer.write(std::string(2u << 20, 'b'));  // more than the writer holds back
    EXPECT_EQ(readAll(file), "old");
  }
  EXPECT_EQ(readAll(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  AtomicFileWriter writer(file);
  writer.write("new ");
  writer.write("text");
  writer.commit();
  EXPECT_EQ(readAll(file), "new text");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

constexpr uid_t kNobody = 65534;

struct stat statusOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st;
}

// A job file of the service user, saved by root (an administrator with sudo): owner, group and mode stay.
TEST(AtomicFile, KeepsOwnerAndGroupWhereTheWriterMaySetThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  test::TempDir dir;
  const fs::path file = dir / "harvelo.ini";
  writeFileAtomically(file, "first", 0600);
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  ::chmod(file.c_str(), 0640);
  writeFileAtomically(file, "second");
  const struct stat st = statusOf(file);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(readAll(file), "second");

  // A writer that may not give the file back to its owner still writes it (it then owns the new file).
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
  ::chmod(file.c_str(), 0666);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    try {
      writeFileAtomically(file, "third");
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readAll(file), "third");
  EXPECT_EQ(statusOf(file).st_uid, kNobody);
  EXPECT_EQ(statusOf(file).st_mode & 07777, 0666u);
}

// A write stopped before its rename leaves its temporary file (a full copy); the next write of the same file
// removes it, but not one that a running write holds, nor one that is open elsewhere without that lock (a
// program reading it), nor those of other files, nor a file of the user's whose name merely looks like one
// (".harvelo.ini.backup": a dot, the name, a dot, six characters).
TEST(AtomicFile, TemporaryFilesLeftByStoppedWritesAreRemoved) {
  test::TempDir dir;
  const fs::path file = dir / "harvelo.ini";
  writeFileAtomically(file, "first");
  const char* leftOver = ".harvelo.ini.harvelo-save-Ab12Cd.tmp";
  const char* held = ".harvelo.ini.harvelo-save-XyZ987.tmp";
  const char* open = ".harvelo.ini.harvelo-save-Rd0n1y.tmp";
  const char* users[] = {".other.ini.harvelo-save-Ab12Cd.tmp", ".harvelo.ini.harvelo-save-short.tmp",
                         ".harvelo.ini.backup", ".harvelo.ini.Ab12Cd", ".harvelo.ini.harvelo-save-Ab12Cd.txt"};
  for (const char* name : {leftOver, held, open}) std::ofstream(dir / name) << "[Defaults]\nDBPW=ABCDEF\n";
  for (const char* name : users) std::ofstream(dir / name) << "mine\n";
  UniqueFd writing(::open((dir / held).c_str(), O_RDONLY));
  ASSERT_EQ(::flock(writing.get(), LOCK_EX), 0);
  UniqueFd reading(::open((dir / open).c_str(), O_RDONLY));

  writeFileAtomically(file, "second");
  EXPECT_FALSE(fs::exists(dir / leftOver));
  EXPECT_TRUE(fs::exists(dir / held));
  EXPECT_TRUE(fs::exists(dir / open));
  for (const char* name : users) EXPECT_EQ(readAll(dir / name), "mine\n") << name;
  writing.reset();
  reading.reset();
  removeStaleTemporaryFiles(file);
  EXPECT_FALSE(fs::exists(dir / held));
  EXPECT_FALSE(fs::exists(dir / open));
  EXPECT_EQ(readAll(file), "second");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1 + std::size(users));  // no temporary file of the writes is left
}

}  // namespace
}  // namespace harvelo
