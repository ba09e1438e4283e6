#include "common/text/utf8.h"

#include <gtest/gtest.h>

namespace harvelo::text {
namespace {

struct ValidityCase {
  std::string bytes;
  bool valid;
};

TEST(Utf8, ValidityFollowsTheWellFormedRules) {
  const ValidityCase cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // 2, 3 and 4 bytes
      {"\xF4\x8F\xBF\xBF", true},                        // U+10FFFF
      {"\xC0\xAF", false},                               // overlong "/"
      {"\xE0\x80\xAF", false},                           // overlong, 3 bytes
      {"\xED\xA0\x80", false},                           // surrogate
      {"\xF4\x90\x80\x80", false},                       // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},                   // 5-byte lead
      {"\xC3", false},                                   // cut off at the end
      {"\xC3(", false},                                  // no continuation byte
      {"\xFC", false},                                   // Windows-1252 u-umlaut
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    std::u32string points;
    EXPECT_EQ(decodeUtf8(c.bytes, points), c.valid) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, DecodeAndAppendRoundTripEveryLength) {
  const std::u32string points = {U'a', 0xFC, 0x20AC, 0x1F600, 0x10FFFF};
  std::string text;
  for (char32_t cp : points) appendUtf8(text, cp);
  EXPECT_EQ(text, "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  std::u32string decoded;
  ASSERT_TRUE(decodeUtf8(text, decoded));
  EXPECT_EQ(decoded, points);
}

TEST(Utf8, BadSequenceTakesOneByteUnlessItIsCompleteButNotAllowed) {
  // A broken start takes one byte, so the next character is found again.
  Utf8Sequence broken = readUtf8Sequence("\xE2\x82" "A", 0);
  EXPECT_FALSE(broken.valid);
  EXPECT_EQ(broken.length, 1u);
  EXPECT_EQ(broken.codePoint, kReplacementCharacter);
  // A complete sequence of a surrogate is skipped as a whole.
  Utf8Sequence surrogate = readUtf8Sequence("\xED\xA0\x80" "A", 0);
  EXPECT_FALSE(surrogate.valid);
  EXPECT_EQ(surrogate.length, 3u);
  Utf8Sequence euro = readUtf8Sequence("x\xE2\x82\xAC", 1);
  EXPECT_TRUE(euro.valid);
  EXPECT_EQ(euro.length, 3u);
  EXPECT_EQ(euro.codePoint, U'\u20AC');
}

TEST(Utf8, CharactersAreCodePoints) {
  const std::string text = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a, u-umlaut, euro, emoji, z
  EXPECT_EQ(characterCount(text), 5u);
  EXPECT_EQ(characterCount(""), 0u);
  EXPECT_EQ(firstCharacters(text, 3), "a\xC3\xBC\xE2\x82\xAC");
  EXPECT_EQ(firstCharacters(text, 0), "");
  EXPECT_EQ(firstCharacters(text, 9), text);
  EXPECT_EQ(lastCharacters(text, 2), "\xF0\x9F\x98\x80z");
  EXPECT_EQ(lastCharacters(text, 0), "");
  EXPECT_EQ(lastCharacters(text, 9), text);
}

}  // namespace
}  // namespace harvelo::text
