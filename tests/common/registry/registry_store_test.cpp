#include "common/registry/registry_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace harvelo {
namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class RegistryStoreTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  RegistryStore user{RegistryRoot::CurrentUser, dir.path()};
};

TEST_F(RegistryStoreTest, WritesReadableRegFileAndReadsItBack) {
  user.writeString("Software\\Norvel\\Harvelo\\Forms", "Form1", "0 1 0 0 0 0 10 20 810 620 ");
  user.writeDword("Software\\Norvel\\Harvelo", "Count", 31);
  user.writeString("Software\\Norvel\\Harvelo", "", "default");

  EXPECT_EQ(user.filePath(), dir.path() / "HKEY_CURRENT_USER.reg");
  EXPECT_EQ(fileText(user.filePath()),
            "Windows Registry Editor Version 5.00\n"
            "\n[HKEY_CURRENT_USER\\Software]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Norvel]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Norvel\\Harvelo]\n"
            "\"Count\"=dword:0000001f\n"
            "@=\"default\"\n"
            "\n[HKEY_CURRENT_USER\\Software\\Norvel\\Harvelo\\Forms]\n"
            "\"Form1\"=\"0 1 0 0 0 0 10 20 810 620 \"\n");
  struct stat st {};
  ASSERT_EQ(::stat(user.filePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  RegistryStore other(RegistryRoot::CurrentUser, dir.path());
  EXPECT_EQ(other.readString("software\\NORVEL\\harvelo\\forms", "FORM1"), "0 1 0 0 0 0 10 20 810 620 ");
  EXPECT_EQ(other.readDword("\\Software\\Norvel\\Harvelo\\", "count"), 31u);
  EXPECT_EQ(other.readString("Software\\Norvel\\Harvelo", ""), "default");
  EXPECT_EQ(other.valueNames("Software\\Norvel\\Harvelo"), (std::vector<std::string>{"Count", ""}));
  EXPECT_EQ(other.subKeyNames("Software\\Norvel"), (std::vector<std::string>{"Harvelo"}));
}

TEST_F(RegistryStoreTest, MissingThingsAndWrongTypesGiveNothing) {
  EXPECT_FALSE(user.keyExists("Software"));
  EXPECT_TRUE(user.keyExists(""));
  EXPECT_EQ(user.readString("Software", "x"), std::nullopt);
  EXPECT_TRUE(user.subKeyNames("Software").empty());
  user.writeDword("K", "number", 5);
  user.writeString("K", "text", "5");
  EXPECT_EQ(user.readString("K", "number"), std::nullopt);
  EXPECT_EQ(user.readDword("K", "text"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "HKEY_LOCAL_MACHINE.reg"));
}

TEST_F(RegistryStoreTest, ChangesByAnotherWriterAreSeen) {
  RegistryStore other(RegistryRoot::CurrentUser, dir.path());
  user.writeString("K", "v", "one");
  EXPECT_EQ(other.readString("K", "v"), "one");
  other.writeString("K", "v", "two");
  EXPECT_EQ(user.readString("K", "v"), "two");

  // An administrator edits the file by hand.
  writeText(user.filePath(), "[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"three\"\r\n\"w\"=dword:7\r\n");
  EXPECT_EQ(user.readString("K", "v"), "three");
  user.writeDword("K", "x", 1);  // a write starts from the file as it is now
  EXPECT_EQ(other.readDword("K", "w"), 7u);
  EXPECT_EQ(other.readDword("K", "x"), 1u);

  std::filesystem::remove(user.filePath());
  EXPECT_FALSE(user.keyExists("K"));
}

TEST_F(RegistryStoreTest, DeletesValuesAndKeyTrees) {
  user.writeString("A\\B\\C", "v", "1");
  user.writeString("A\\B", "w", "2");
  user.writeString("A\\D", "x", "3");
  user.deleteValue("A\\B", "W");
  EXPECT_FALSE(user.valueExists("A\\B", "w"));
  user.deleteValue("A\\Missing", "w");
  user.deleteKey("a\\b");
  EXPECT_FALSE(user.keyExists("A\\B\\C"));
  EXPECT_TRUE(user.keyExists("A\\D"));
  user.deleteKey("A\\Missing");
  EXPECT_THROW(user.deleteKey("\\"), RegistryError);
  user.createKey("A\\E\\F");
  EXPECT_EQ(user.subKeyNames("A"), (std::vector<std::string>{"D", "E"}));
}

TEST_F(RegistryStoreTest, DamagedFileIsReadLenientlyAndKeptOnWrite) {
  writeText(user.filePath(),
            "[HKEY_CURRENT_USER\\K]\n\"ok\"=\"yes\"\nthis is not a value\n\"n\"=dword:xyz\n");
  EXPECT_EQ(user.readString("K", "ok"), "yes");
  auto problems = user.problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].line, 3u);
  EXPECT_EQ(problems[1].line, 4u);
  EXPECT_FALSE(problems[1].message.empty());

  user.writeString("K", "new", "value");
  std::string text = fileText(user.filePath());
  EXPECT_NE(text.find("this is not a value\n"), std::string::npos);
  EXPECT_NE(text.find("\"n\"=dword:xyz\n"), std::string::npos);
  EXPECT_EQ(user.readString("K", "new"), "value");
}

TEST_F(RegistryStoreTest, UnreadableOrUnwritableFileGivesClearError) {
  std::filesystem::create_directory(user.filePath());
  try {
    (void)user.readString("K", "v");
    FAIL() << "expected RegistryError";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("HKEY_CURRENT_USER.reg"), std::string::npos) << e.what();
  }
  EXPECT_THROW(user.writeString("K", "v", "x"), RegistryError);

  // A folder that is a file cannot hold the registry.
  writeText(dir / "plainfile", "x");
  RegistryStore blocked(RegistryRoot::LocalMachine, dir / "plainfile" / "sub");
  EXPECT_FALSE(blocked.keyExists("K"));
  EXPECT_THROW(blocked.writeDword("K", "v", 1), RegistryError);

  EXPECT_THROW(user.writeString("K", "two\nlines", "x"), RegistryError);
}

TEST_F(RegistryStoreTest, ReadOnlyFolderLeavesFileUnchanged) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  user.writeString("K", "v", "old");
  std::string before = fileText(user.filePath());
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_THROW(user.writeString("K", "v", "new"), RegistryError);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(fileText(user.filePath()), before);
  EXPECT_EQ(user.readString("K", "v"), "old");
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kValues = 25;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      RegistryStore own(RegistryRoot::CurrentUser, dir.path());  // its own file handles, as another process
      for (int i = 0; i < kValues; ++i) own.writeDword("Shared\\W" + std::to_string(w), "v" + std::to_string(i), i);
    });
  }
  for (auto& t : threads) t.join();
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(user.valueNames("Shared\\W" + std::to_string(w)).size(), static_cast<std::size_t>(kValues));
  }
}

TEST(RegistryStoreFolders, EnvironmentChoosesFolders) {
  test::TempDir dir;
  ::setenv("HARVELO_REGISTRY_USER_DIR", (dir / "user").c_str(), 1);
  ::setenv("HARVELO_REGISTRY_MACHINE_DIR", (dir / "machine").c_str(), 1);
  RegistryStore machine(RegistryRoot::LocalMachine);
  RegistryStore classes(RegistryRoot::ClassesRoot);
  RegistryStore user(RegistryRoot::CurrentUser);
  EXPECT_EQ(machine.filePath(), dir / "machine" / "HKEY_LOCAL_MACHINE.reg");
  EXPECT_EQ(classes.filePath(), dir / "machine" / "HKEY_CLASSES_ROOT.reg");
  EXPECT_EQ(user.filePath(), dir / "user" / "HKEY_CURRENT_USER.reg");
  machine.writeDword("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony\\Locations", "CurrentID", 2);
  EXPECT_TRUE(std::filesystem::exists(machine.filePath()));

  ::unsetenv("HARVELO_REGISTRY_USER_DIR");
  ::unsetenv("HARVELO_REGISTRY_MACHINE_DIR");
  ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(RegistryStore::defaultFolder(RegistryRoot::CurrentUser), dir / "xdg" / "harvelo");
  ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  ::setenv("HOME", dir.path().c_str(), 1);
  EXPECT_EQ(RegistryStore::defaultFolder(RegistryRoot::CurrentUser), dir / ".config" / "harvelo");
  EXPECT_EQ(RegistryStore::defaultFolder(RegistryRoot::LocalMachine), "/etc/xdg/harvelo");
}

}  // namespace
}  // namespace harvelo
