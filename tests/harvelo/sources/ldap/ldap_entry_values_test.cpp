/*
 * Tests the LDAP source's value functions without a directory server. TelephoneValues turns a
 * phone attribute into a shown and a dialable form, and ReadLdapRow fills a row's columns from the
 * attributes a job names. TextValue reads one value as text, and AddNameListLine builds name-list
 * lines. Settings gives the fixed akz, area code and country code that every telephone case starts
 * from. FakeDialable wraps its input in D(...) so a case can see what the dialable-number function
 * was handed. Entry packs attribute names and per-attribute value lists into a one-entry record
 * set, the form all three readers take.
 */
#include "harvelo/sources/ldap/ldap_entry_values.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harvelo/engine/job_state.h"
#include "platform/directory/directory_error.h"
#include "platform/directory/directory_record_set.h"

namespace harvelo::ldapsource {
namespace {

// DialableNumber as a test double: marks what it was given.
std::string FakeDialable(const std::string& number) { return "D(" + number + ")"; }

// akz 0, area code 999 and country code 49; the first telephone test overrides the area code and
// externAb per case, and the other tests use these values unchanged.
TelephoneSettings Settings() {
  TelephoneSettings s;
  s.akz = "0";
  s.areaCode = "999";
  s.countryCode = "49";
  return s;
}

// Worked traces: "0711 / 123-45" loses blanks, slash and hyphen to give 071112345, then gets the
// akz 0 in front: 0071112345. With area code 711, "0 711 4711" has the akz 0 and then 711 removed,
// leaving 4711, before 0 is put back: 04711. "711 4711" keeps its 711 because it does not follow
// the akz. A number starting with + goes to the dialable function trimmed, and one starting with (
// gets +49 in front first.
TEST(TelephoneValuesTest, ShownAndDialableForms) {
  struct Case {
    const char* what;
    std::string value;
    std::string shown;
    std::string dialable;
    // externAb 5 separates four-digit 1234, which gets no akz, from five-digit 12345, which does.
    // With the default 0, even three-digit 123 becomes 0123.
    int externAb = 0;
    std::string areaCode = "999";
  } cases[] = {
      {"blanks only", "   ", "", ""},
      {"empty", "", "", ""},
      {"+ keeps its blanks and hyphens in the shown number", " +49 711 / 123-45 ", "+49 711 / 123-45",
       "D(+49 711 / 123-45)"},
      {"( gets + and the country code, parentheses kept", "(0711) 12345", "(0711) 12345", "D(+49(0711) 12345)"},
      {"local number gets the outside-line code", "123", "123", "0123"},
      {"blanks, slashes and hyphens vanish", "0711 / 123-45", "0711 / 123-45", "0071112345"},
      {"extern_ab 5 and four digits", "1234", "1234", "1234", 5},
      {"extern_ab 5 and five digits", "12345", "12345", "012345", 5},
      {"no digits: the outside-line code alone", "n/a", "n/a", "0"},
      {"outside-line code and own area code cut", "0 711 4711", "0 711 4711", "04711", 0, "711"},
      {"area code only after the outside-line code", "711 4711", "711 4711", "07114711", 0, "711"},
      {"no area code: nothing cut", "0 711 4711", "0 711 4711", "007114711", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TelephoneSettings s = Settings();
    s.externAb = c.externAb;
    s.areaCode = c.areaCode;
    // false marks a number other than the first, so no shortening by rawTel1MinLength can apply
    // here.
    const TelephonePair pair = TelephoneValues(c.value, s, FakeDialable, false);
    EXPECT_EQ(pair.shown, c.shown);
    EXPECT_EQ(pair.dialable, c.dialable);
  }
}

// For the first number (last argument true), the dialable form is cut to its last rawTel1MinLength
// characters when it is longer than that and, if prefixes are listed, starts with one of them. For
// example, 0711 12345 becomes 0071112345, ten characters, so length 4 leaves 2345, while 123
// becomes 0123, exactly four, and stays. The last case shows the prefix test runs on the dialable
// form: D(+49 1) starts with D(+, and its last five characters are 49 1).
TEST(TelephoneValuesTest, FirstNumberShortenedByLengthAndPrefix) {
  struct Case {
    const char* what;
    int length;
    std::vector<std::string> prefixes;
    std::string value;
    std::string dialable;
  } cases[] = {
      {"length 0: never", 0, {}, "0711 12345", "0071112345"},
      {"no prefixes: every longer number", 4, {}, "0711 12345", "2345"},
      {"exactly as long: kept", 4, {}, "123", "0123"},
      {"one longer: shortened", 4, {}, "1234", "1234"},
      {"a listed prefix", 4, {"09", "0071"}, "0711 12345", "2345"},
      {"prefix only further on", 4, {"711"}, "0711 12345", "0071112345"},
      {"an empty prefix never matches", 4, {""}, "0711 12345", "0071112345"},
      {"prefixes compare with the dialable form", 5, {"D(+"}, "+49 1", "49 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TelephoneSettings s = Settings();
    s.rawTel1MinLength = c.length;
    s.rawTel1Prefixes = c.prefixes;
    EXPECT_EQ(TelephoneValues(c.value, s, FakeDialable, true).dialable, c.dialable);
  }
  TelephoneSettings s = Settings();
  s.rawTel1MinLength = 4;
  // The same number and length as the second case, but as one of the later numbers it keeps its
  // full dialable form.
  EXPECT_EQ(TelephoneValues("0711 12345", s, FakeDialable, false).dialable, "0071112345");  // tel2..tel7
  // RawTelAccepted measures in characters, so this value is not longer than 4 and is not accepted
  // for shortening, although its byte count is.
  EXPECT_FALSE(RawTelAccepted("12\xC3\xA4\xC3\xA4", 4, {}));  // four characters, six bytes
}

// One entry of a record set as the directory layer delivers it.
directory::DirectoryRecordSet Entry(std::vector<std::string> attributes, std::vector<std::vector<std::string>> values) {
  directory::DirectoryEntry entry;
  entry.dn = "cn=x";
  // Each value list lines up by position with the attribute name of the same index; an empty list
  // is an attribute without values.
  entry.values = std::move(values);
  std::vector<directory::DirectoryEntry> entries{entry};
  directory::DirectoryRecordSet records(std::move(attributes), std::move(entries), {});
  // Positions the set on its single entry, so the readers can take values without moving it.
  records.moveFirst();
  return records;
}

TEST(LdapRowTest, ColumnsFromTheirAttributes) {
  engine::JobState job;
  job.FLdapAttrName = "displayName";
  job.FLdapAttrInfo1 = "l";
  job.FLdapAttrTel1 = "telephoneNumber";
  job.FLdapAttrTel2 = "otherTelephone";
  job.FLdapAttrMail = "mail";
  job.FLdapAttrRefcode = "cn";
  // Attribute keys match whatever their case: the job's displayName finds the selected
  // displayname, and l finds L.
  const auto entry = Entry({"displayname", "L", "telephonenumber", "othertelephone", "mail", "cn"},
                           {{"M\xC3\xBCller, Anna"}, {"Stuttgart"}, {" 123 "}, {"+49 1", "+49 2"}, {}, {"anna"}});
  const LdapRow row = ReadLdapRow(entry, job, Settings(), FakeDialable);
  EXPECT_EQ(row.name, "M\xC3\xBCller, Anna");
  EXPECT_EQ(row.info1, "Stuttgart");
  EXPECT_EQ(row.info2, "");  // no attribute key
  EXPECT_EQ(row.mail, "");   // no value
  EXPECT_EQ(row.refcode, "anna");
  EXPECT_EQ(row.tel[0].shown, "123");
  // The shown form is the trimmed " 123 ", and the dialable one gets the akz 0 in front.
  EXPECT_EQ(row.tel[0].dialable, "0123");
  // a multi-valued attribute gives its first value
  EXPECT_EQ(row.tel[1].shown, "+49 1");
  EXPECT_EQ(row.tel[1].dialable, "D(+49 1)");
  EXPECT_EQ(row.tel[6].shown, "");
  // an attribute key that is not among the selected attributes cannot be read
  job.FLdapAttrInfo2 = "department";
  // An unset key reads as empty, but a set key whose attribute was not selected throws instead.
  EXPECT_THROW(ReadLdapRow(entry, job, Settings(), FakeDialable), directory::DirectoryError);
}

// Values arrive as text: UTF-8 as it stands, other bytes read as Windows-1252 (never the number of their
// first byte), a multi-valued attribute by its first value; a NUL, which no column can hold, is refused.
TEST(TextValueTest, ValuesAsText) {
  // The explicit length keeps the embedded NUL, which a plain literal would end at.
  const std::string nul("A\0B", 3);
  const auto entry = Entry({"a", "b", "c", "d", "e"},
                           {{"Gr\xC3\xBC\xC3\x9F" "e"}, {"M\xFCller \x80"}, {"\xFF\xFE", "x"}, {nul}, {}});
  EXPECT_EQ(TextValue(entry, "a"), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(TextValue(entry, "b"), "M\xC3\xBCller \xE2\x82\xAC");
  EXPECT_EQ(TextValue(entry, "c"), "\xC3\xBF\xC3\xBE");
  EXPECT_EQ(TextValue(entry, "e"), "");
  // An empty attribute key reads as empty, like an attribute with no values.
  EXPECT_EQ(TextValue(entry, ""), "");
  try {
    TextValue(entry, "d");
    ADD_FAILURE() << "a NUL was taken";
  } catch (const std::runtime_error& e) {
    // The message names the attribute key, not the value.
    EXPECT_STREQ(e.what(), "the value of d holds a NUL character");
  }
}

// A line reads "line=name1 name2", with no blank when name 2 is empty. The line value is cut to
// its digits when digitsOnly is set, then to its last size characters when size is above 0, and
// only then gets the prefix. For example, "Tel 4711 x" becomes 4711 and then "IP OFFICE PHONE:
// 4711".
TEST(NameListLineTest, LinesAndLineValues) {
  struct Case {
    const char* what;
    std::string name1, name2, line;
    bool digitsOnly;
    int size;
    std::string prefix;
    std::vector<std::string> lines;
    std::string lineValue;
  } cases[] = {
      {"name 2 empty: no blank behind", "Anna", "", "0711-12", true, 0, "", {"071112=Anna"}, "071112"},
      {"both names", "Anna", "Berg", "12", true, 0, "", {"12=Anna Berg"}, "12"},
      {"digits only, then the prefix", "Anna", "", "Tel 4711 x", true, 0, "IP OFFICE PHONE: ",
       {"IP OFFICE PHONE: 4711=Anna"}, "IP OFFICE PHONE: 4711"},
      {"last three characters", "Anna", "", "0711 4711", true, 3, "", {"711=Anna"}, "711"},
      {"letters kept without digits only", "Anna", "", "ext 12", false, 0, "", {"ext 12=Anna"}, "ext 12"},
      {"no name 1: no line, the raw line value", "", "Berg", "0711", true, 0, "P", {}, "0711"},
      {"no line", "Anna", "", "", true, 0, "P", {}, ""},
      {"a line without digits gives no line", "Anna", "", "n/a", true, 0, "", {}, ""},
  };
  // Without name 1, no line is added, yet the raw attribute comes back unprefixed (0711, not
  // P0711). A line without digits under digitsOnly gives neither a line nor a value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::JobState job;
    job.FNameList.FNamesMode = true;
    job.FNameList.FNamesName1Field = "givenName";
    job.FNameList.FNamesName2Field = "sn";
    job.FNameList.FNamesLineField = "ipPhone";
    job.FNameList.FNamesLineDigitsOnly = c.digitsOnly;
    job.FNameList.FNamesLineSize = c.size;
    job.FNameList.FNamesLinePrefix = c.prefix;
    const auto entry = Entry({"givenname", "sn", "ipphone"}, {{c.name1}, {c.name2}, {c.line}});
    std::vector<std::string> lines;
    EXPECT_EQ(AddNameListLine(entry, job, lines), c.lineValue);
    EXPECT_EQ(lines, c.lines);
  }
  // an attribute that was not selected reads as empty: no line; the list off: nothing at all
  engine::JobState job;
  job.FNameList.FNamesMode = true;
  job.FNameList.FNamesName1Field = "givenName";
  job.FNameList.FNamesLineField = "pager";
  std::vector<std::string> lines;
  // pager is not among the selected attributes; here that reads as empty instead of throwing as
  // ReadLdapRow does.
  EXPECT_EQ(AddNameListLine(Entry({"givenname"}, {{"Anna"}}), job, lines), "");
  job.FNameList.FNamesMode = false;
  job.FNameList.FNamesLineField = "givenName";
  // With the list off the result is empty, even though the line field names a present attribute.
  EXPECT_EQ(AddNameListLine(Entry({"givenname"}, {{"Anna"}}), job, lines), "");
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace harvelo::ldapsource
