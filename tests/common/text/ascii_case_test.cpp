#include "common/text/ascii_case.h"

#include <clocale>

#include <gtest/gtest.h>

namespace harvelo::text {
namespace {

TEST(AsciiCase, OnlyAsciiLettersChangeWhateverTheLocale) {
  // Under a Latin-1 locale (where one is installed) std::toupper would change the second byte of a UTF-8
  // sequence.
  std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1");
  const std::string mixed = "Stra\xC3\x9F" "e_\xC3\xA4nd_Zi 9";
  EXPECT_EQ(asciiUpper(mixed), "STRA\xC3\x9F" "E_\xC3\xA4ND_ZI 9");
  EXPECT_EQ(asciiLower(mixed), "stra\xC3\x9F" "e_\xC3\xA4nd_zi 9");
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(asciiUpper('q'), 'Q');
  EXPECT_EQ(asciiLower('@'), '@');
}

TEST(AsciiCase, EqualityIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(equalsIgnoringAsciiCase("PhoneBook.DBF", "phonebook.dbf"));
  EXPECT_TRUE(equalsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(equalsIgnoringAsciiCase("name", "names"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\xA4", "\xC3\x84")) << "a-umlaut and A-umlaut are different names";
  EXPECT_FALSE(equalsIgnoringAsciiCase("[", "{"));
}

}  // namespace
}  // namespace harvelo::text
