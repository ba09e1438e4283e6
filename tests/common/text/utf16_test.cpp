#include "common/text/utf16.h"

#include <gtest/gtest.h>

namespace harvelo::text {
namespace {

using namespace std::string_literals;

TEST(Utf16, RoundTripWithSurrogatePairs) {
  const std::string text = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, u-umlaut, euro, emoji
  const std::string wide = utf8ToUtf16le(text);
  EXPECT_EQ(wide, "a\0\xFC\0\xAC\x20\x3D\xD8\x00\xDE"s);
  EXPECT_EQ(utf16leToUtf8(wide), text);
}

TEST(Utf16, BrokenInputBecomesReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(utf16leToUtf8("\x3D\xD8" "A\0"s), replacement + "A") << "high surrogate without its pair";
  EXPECT_EQ(utf16leToUtf8("\x00\xDE"s), replacement) << "lone low surrogate";
  EXPECT_EQ(utf16leToUtf8("A\0B"s), "A") << "odd last byte";
  EXPECT_EQ(utf8ToUtf16le("\xFF" "A"), "\xFD\xFF" "A\0"s) << "byte that is not UTF-8";
}

}  // namespace
}  // namespace harvelo::text
