/*
 * Checks BuildTemplateText, which merges captions and devices into an existing template text, or
 * into an empty one. The test expects it to write the result to the given work file, leave that
 * file in place, and return the same text. The results are compared with fixture files byte for
 * byte.
 */
#include "harvelo/sources/ldap/template_ini.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "test_env.h"

namespace harvelo::ldapsource {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const TemplateDevice kAnna{"Anna Berg", "IP OFFICE PHONE: 4711", "07114711", 1};

TEST(TemplateIniTest, NewTextWithCaptionsAndDevices) {
  test::TempDir dir;
  const std::vector<TemplateDevice> devices = {kAnna,
                                               {"Bernd", "IP OFFICE PHONE: 4712", "", 2},
                                               {"\xC3\x96zdemir \xE5\xBC\xA0", "IP OFFICE PHONE: 4713", "07114713", 3}};
  const std::string text = BuildTemplateText(dir.path() / "worktmp.ini", "", {"Sales", "Service"}, devices);
  EXPECT_EQ(text, ReadFile(test::fixturePath("ldap/template_new.ini")));
  EXPECT_EQ(ReadFile(dir.path() / "worktmp.ini"), text);  // the work file is left in place
}

TEST(TemplateIniTest, OtherSectionsOfAnExistingTextStay) {
  test::TempDir dir;
  const std::string text = BuildTemplateText(dir.path() / "worktmp.ini",
                                             ReadFile(test::fixturePath("ldap/template_existing.ini")), {}, {kAnna});
  EXPECT_EQ(text, ReadFile(test::fixturePath("ldap/template_kept.ini")));
}

TEST(TemplateIniTest, LineBreaksInValuesBecomeBlanks) {
  test::TempDir dir;
  const std::string text =
      BuildTemplateText(dir.path() / "worktmp.ini", "", {}, {{"Anna\r\nBerg", "1\n2", "3", 1}});
  // Each CR and each LF becomes one blank, so "\r\n" gives two blanks.
  EXPECT_NE(text.find("Name1=Anna  Berg\r\nLineName1=1 2\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace harvelo::ldapsource
