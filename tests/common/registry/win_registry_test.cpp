#include "common/registry/win_registry.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace harvelo {
namespace {

TEST(TWinRegistry, CreatesItsKeyAndReadsWritesSubKeyValues) {
  test::TempDir dir;
  RegistryStore check(RegistryRoot::CurrentUser, dir.path());
  TWinRegistry reg(RegistryStore(RegistryRoot::CurrentUser, dir.path()), "Software\\Norvel\\Harvelo");
  EXPECT_TRUE(check.keyExists("Software\\Norvel\\Harvelo"));
  EXPECT_FALSE(check.keyExists("Software\\Norvel\\Harvelo\\Forms"));

  EXPECT_EQ(reg.ReadKeyString("Forms", "Form1", "fallback"), "fallback");  // sub-key missing
  EXPECT_TRUE(reg.WriteKeyString("Forms", "Form1", "1 2 3 "));
  EXPECT_EQ(reg.ReadKeyString("forms", "form1", "fallback"), "1 2 3 ");
  EXPECT_EQ(reg.ReadKeyString("Forms", "Form2", "fallback"), "fallback");  // value missing
  check.writeDword("Software\\Norvel\\Harvelo\\Forms", "Number", 3);
  EXPECT_EQ(reg.ReadKeyString("Forms", "Number", "fallback"), "fallback");  // not a string
}

TEST(TWinRegistry, UnusableRegistryGivesDefaultsAndFalse) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "HKEY_CURRENT_USER.reg");  // cannot be read or replaced
  TWinRegistry reg(RegistryStore(RegistryRoot::CurrentUser, dir.path()), "Software\\X");
  EXPECT_EQ(reg.ReadKeyString("Forms", "Form1", "d"), "d");
  EXPECT_FALSE(reg.WriteKeyString("Forms", "Form1", "x"));
}

}  // namespace
}  // namespace harvelo
