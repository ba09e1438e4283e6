#include <gtest/gtest.h>


#include "harvelo/namelist/name_list_entry.h"
#include "harvelo/namelist/name_list_text.h"

using namespace harvelo::namelist;

namespace {

TEST(AlnumLowerTest, KeepsOnlyAsciiLettersAndDigitsInLowerCase) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Sales Team 2", "salesteam2"},
      {"ABCxyz0189", "abcxyz0189"},
      {"#+-_ /.:", ""},
      {"", ""},
      {"M\xC3\xBCller \xC3\x84rzte", "mllerrzte"},  // Müller Ärzte: accented letters are dropped
      {"Stra\xC3\x9F" "e", "strae"},                  // ß
      {"Zentrale\tNord", "zentralenord"},
  };
  for (const auto& c : cases) EXPECT_EQ(AlnumLower(c.text), c.expected) << c.text;
}

TEST(AlnumLowerTest, PictureTableNameOfSpecialCharactersOnlyIsThePrefix) {
  EXPECT_EQ(PictureTableName("Sales Team 2"), "wxpictures_salesteam2");
  EXPECT_EQ(PictureTableName("%%% !!"), "wxpictures_");
}

TEST(NameListLinePrefixTest, TrimsAndGivesTheIpOfficePrefixOneBlank) {
  const struct {
    const char* configured;
    const char* expected;
  } cases[] = {
      {"IP OFFICE PHONE:", "IP OFFICE PHONE: "},
      {"ip office phone:", "ip office phone: "},
      {"  Ip Office Phone:   ", "Ip Office Phone: "},
      {"\tIP OFFICE PHONE:\t", "IP OFFICE PHONE: "},
      {"IP OFFICE PHONE", "IP OFFICE PHONE"},
      {"IP  OFFICE PHONE:", "IP  OFFICE PHONE:"},
      {"  sip:  ", "sip:"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NameListLinePrefix(c.configured), c.expected) << "[" << c.configured << "]";
}

NameListState configured(bool digitsOnly, int size, const std::string& prefix) {
  NameListState state;
  state.FNamesMode = true;
  state.FNamesLineDigitsOnly = digitsOnly;
  state.FNamesLineSize = size;
  state.FNamesLinePrefix = prefix;
  return state;
}

TEST(NameListEntryTest, FollowsTheEntryRule) {
  const struct {
    bool digitsOnly;
    int size;
    const char* prefix;
    const char* name1;
    const char* name2;
    const char* line;
    std::optional<std::string> expected;
  } cases[] = {
      {true, 0, "", "Miller", "Anna", "2201", "2201=Miller Anna"},
      {true, 0, "", "Miller", "", "2201", "2201=Miller"},
      {true, 0, "", "", "Anna", "2201", std::nullopt},         // no first name part
      {true, 0, "", "Miller", "Anna", "", std::nullopt},       // no line
      {true, 0, "", "Miller", "", "n/a", std::nullopt},        // no digits, no prefix
      {true, 0, "sip:", "Miller", "", "n/a", "sip:=Miller"},  // no digits, but a prefix
      {false, 0, "", "Miller", "", "n/a", "n/a=Miller"},
      {true, 0, "", "Miller", "", "+49 (89) 2201-0", "498922010=Miller"},
      {true, 3, "", "Miller", "", "4711", "711=Miller"},
      {true, 3, "", "Miller", "", "42", "42=Miller"},
      {true, -1, "", "Miller", "", "4711", "4711=Miller"},
      {false, 2, "", "Miller", "", "Zentrale \xC3\xA4\xC3\xB6", "\xC3\xA4\xC3\xB6=Miller"},  // characters, not bytes
      {true, 3, "IP OFFICE PHONE: ", "Miller", "Anna", "0 89 4711", "IP OFFICE PHONE: 711=Miller Anna"},
      {true, 0, "", "  Miller ", " Anna", " 2201", "2201=  Miller   Anna"},  // names are taken as they are
  };
  for (const auto& c : cases) {
    const auto state = configured(c.digitsOnly, c.size, c.prefix);
    EXPECT_EQ(NameListEntry(state, c.name1, c.name2, c.line), c.expected)
        << c.name1 << "|" << c.name2 << "|" << c.line << " size " << c.size;
  }
}

TEST(NameListEntryTest, KeepsDuplicatesInReadingOrderAndAddsNothingWhenOff) {
  auto state = configured(true, 0, "");
  std::vector<std::string> lines;
  for (const char* name : {"Miller", "Smith"}) {
    state.FNamesName1Value = name;
    state.FNamesLineValue = "2201";
    EXPECT_TRUE(AddNameListEntry(state, lines));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"2201=Miller", "2201=Smith"}));

  state.FNamesMode = false;
  EXPECT_FALSE(AddNameListEntry(state, lines));
  EXPECT_EQ(lines.size(), 2u);
}

TEST(NameListEntryTest, ValuesReadInTheSourcesOwnWayFailQuietly) {
  NameListState state;
  state.FNamesName1Field = "sn";
  state.FNamesName2Field = "";
  state.FNamesLineField = "broken";
  std::vector<std::string> asked;
  ReadNameListValues(state, [&asked](const std::string& field) -> std::string {
    asked.push_back(field);
    if (field == "broken") throw std::runtime_error("no such item");
    return "Miller";
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"sn", "broken"}));  // an empty field name is not read
  EXPECT_EQ(state.FNamesName1Value, "Miller");
  EXPECT_EQ(state.FNamesName2Value, "");
  EXPECT_EQ(state.FNamesLineValue, "");
}

}  // namespace
