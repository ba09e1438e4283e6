#include "common/placement/placement_text.h"

#include <gtest/gtest.h>

namespace harvelo {
namespace {

TEST(PlacementText, FormatsTenNumbersEachWithDelimiter) {
  WindowPlacementRecord r{0, 1, -1, -1, -1, -1, -1910, 10, -1110, 610};
  EXPECT_EQ(FormatPlacement(r, " "), "0 1 -1 -1 -1 -1 -1910 10 -1110 610 ");
  EXPECT_EQ(FormatPlacement(r, ";"), "0;1;-1;-1;-1;-1;-1910;10;-1110;610;");
  WindowPlacementRecord back = ParsePlacement(FormatPlacement(r, "<>"), "<>");
  EXPECT_EQ(FormatPlacement(back, " "), FormatPlacement(r, " "));
}

TEST(PlacementText, DamagedAndShortValuesTakeDefaults) {
  struct Case {
    std::string stored;
    std::string parsedAgain;
  };
  const Case cases[] = {
      {"", "0 1 0 0 0 0 0 0 0 0 "},
      {"2 3 ", "2 3 0 0 0 0 0 0 0 0 "},
      {"x 0 y 4 ", "0 0 0 4 0 0 0 0 0 0 "},
      {"0 1 0 0 0 0 10 20 300", "0 1 0 0 0 0 10 20 300 300 "},  // no final delimiter: last number repeats
      {"7", "7 7 7 7 7 7 7 7 7 7 "},
      {"1  2 ", "1 1 2 0 0 0 0 0 0 0 "},   // an empty part takes the default
      {"99999999999 1 ", "0 1 0 0 0 0 0 0 0 0 "},  // out of range
      {"+5 -6 ", "5 -6 0 0 0 0 0 0 0 0 "},
      {"+-5 -+6 --7 ", "0 1 0 0 0 0 0 0 0 0 "},  // one sign at most
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPlacement(ParsePlacement(c.stored, " "), " "), c.parsedAgain) << '"' << c.stored << '"';
  }
}

TEST(PlacementText, NextNumberCutsTheRestTo255Characters) {
  std::string text = "5 " + std::string(300, '1');
  EXPECT_EQ(NextPlacementNumber(text, 0, " "), 5);
  EXPECT_EQ(text.size(), 255u);
  std::string noDelimiter = "12";
  EXPECT_EQ(NextPlacementNumber(noDelimiter, 0, ""), 12);
  EXPECT_EQ(noDelimiter, "12");
}

}  // namespace
}  // namespace harvelo
