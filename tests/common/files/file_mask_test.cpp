#include "common/files/file_mask.h"

#include <gtest/gtest.h>

namespace harvelo {
namespace {

TEST(FileMask, WindowsMaskSemantics) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "readme", true},        {"*.*", "a.b.c", true},         {"*.*", ".hidden", true},
      {"*", "anything.at.all", true}, {"*.jpg", "Photo.JPG", true},   {"*.jpg", "photo.jpeg", false},
      {"*.jpg", "jpg", false},        {"*.jpg", "a.b.jpg", true},     {"*.", "readme", true},
      {"*.", "readme.txt", false},    {"readme.*", "readme", true},   {"readme.*", "README.md", true},
      {"readme.*", "readmex", false}, {"a?.txt", "ab.txt", true},     {"a?.txt", "a.txt", true},
      {"a?.txt", "abc.txt", false},   {"a??", "a", true},             {"a??", "abc", true},
      {"a??", "abcd", false},         {"a?c", "ac", false},           {"?", "", true},
      {"x*y", "xy", true},            {"x*y", "x.middle.y", true},    {"x*y", "x.middle.z", false},
      {"*.t?t", "file.txt", true},    {"*.t?t", "file.tt", false},     {"notes", "NOTES", true},
      {"notes", "notes.jpg", false},  {"*a*b", "xaxxb", true},        {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesFileMask(c.name, c.mask), c.matches) << "mask \"" << c.mask << "\" name \"" << c.name << "\"";
  }
}

TEST(FileMask, LongNamesStayFast) {
  std::string name(5000, 'a');
  EXPECT_FALSE(matchesFileMask(name, "*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(matchesFileMask(name + ".x", "*a*a*a*a*.?"));
}

}  // namespace
}  // namespace harvelo
