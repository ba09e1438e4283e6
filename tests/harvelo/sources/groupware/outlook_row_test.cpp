// The row of an Outlook contact and the name-list values, as table tests over contacts made in memory.
#include <gtest/gtest.h>

#include <map>

#include "harvelo/sources/outlook/outlook_contact_row.h"
#include "platform/outlook/outlook_objects.h"

namespace harvelo::sources {
namespace {

// A contact held in two maps. Property names match regardless of case through a linear scan, while
// user properties need the exact name, as std::map::find does. It never has a picture or
// attachments.
class MemoryContact : public outlook::ContactItem {
 public:
  MemoryContact(std::map<std::string, std::string> properties, std::map<std::string, std::string> user = {})
      : properties_(std::move(properties)), user_(std::move(user)) {}
  std::string property(std::string_view name) const override {
    for (const auto& [key, value] : properties_) {
      if (key.size() == name.size() &&
          std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        return value;
      }
    }
    return {};
  }
  bool hasPicture() const override { return false; }
  std::shared_ptr<outlook::UserProperties> userProperties() const override {
    struct Props : outlook::UserProperties {
      std::map<std::string, std::string> values;
      // An absent name gives nullopt; a present one gives its value, even if that value is empty.
      std::optional<std::string> item(std::string_view name) const override {
        const auto it = values.find(std::string(name));
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
      }
    };
    // Each call builds a fresh copy of the user properties.
    auto props = std::make_shared<Props>();
    props->values = user_;
    return props;
  }
  std::shared_ptr<outlook::Attachments> attachments() const override { return nullptr; }

 private:
  std::map<std::string, std::string> properties_;
  std::map<std::string, std::string> user_;
};

// A dialable form that shows what it was given.
std::string Dial(const std::string& number) { return "dial(" + number + ")"; }

TEST(OutlookRow, RecordName) {
  const struct {
    std::map<std::string, std::string> properties;
    bool saveAs;
    std::string expected;
  } cases[] = {
      {{{"FirstName", "Anna"}, {"LastName", "Berger"}, {"FileAs", "AB"}}, false, "Berger, Anna"},
      {{{"FirstName", "Anna"}, {"FileAs", "AB"}}, false, "Anna"},
      {{{"LastName", "Berger"}, {"FileAs", "AB"}}, false, "Berger"},
      {{{"FileAs", "Paper Mill Ltd."}}, false, "Paper Mill Ltd."},  // neither first nor last name
      {{{"FirstName", "Anna"}, {"LastName", "Berger"}, {"FileAs", "AB"}}, true, "AB"},
      {{{"FileAs", "Line1\r\nLine2;x"}}, false, "Line1, , Line2,x"},  // CR LF gives two ", "
      {{{"LastName", std::string(120, 'x')}}, false, std::string(100, 'x')},
  };
  // Without saveAs, the name is "Last, First" or whichever part is present, and FileAs is used
  // only when both are missing. With saveAs, FileAs wins even when names exist.
  for (const auto& c : cases) {
    EXPECT_EQ(OutlookRecordName(MemoryContact(c.properties), c.saveAs), c.expected);
  }
  // Characters, not bytes: 120 "ü" keep 100 of them.
  std::string umlauts;
  // Each "ü" is two bytes in UTF-8, so keeping 100 characters keeps 200 bytes, where a cut by
  // bytes would keep only 50 characters.
  for (int i = 0; i < 120; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(OutlookRecordName(MemoryContact({{"LastName", umlauts}}), false), umlauts.substr(0, 200));
}

TEST(OutlookRow, KpxForms) {
  const struct {
    const char* number;
    const char* expected;
  } cases[] = {
      {"+49 (30) 1234-5", "dial(+49 (30) 1234-5)"},
      {"(30) 1234-5", "dial(+49(30) 1234-5)"},    // "+" and the country code in front
      {"030 1234-5", "03012345"},                 // digits only, nothing in front
      {"Office $030-777 12", "03077712"},         // the digits after the first "$"
      {"ends with $", ""},
      {"", ""},
  };
  // With country code 49, a number starting with "(" gets "+49" in front before Dial. A number
  // already starting with "+" goes to Dial as it is. The other cases show no Dial wrapper, only
  // digits.
  for (const auto& c : cases) EXPECT_EQ(OutlookKpx(c.number, "49", Dial), c.expected) << c.number;
}

TEST(OutlookRow, ColumnsFollowTheContact) {
  const MemoryContact contact({{"FirstName", "Jörg"},
                               {"LastName", "Keller"},
                               {"BusinessAddressCity", "München"},
                               {"Email1AddressType", "EX"},
                               {"Email1Address", "/o=Norvel/cn=jkeller"},
                               {"Email1DisplayName", "Jörg Keller"},
                               {"BusinessTelephoneNumber", "(89) 555 0123"},
                               {"AssistantTelephoneNumber", "+49 89 555 0100"},
                               {"ISDNNumber", "089 1"},
                               {"EntryID", "00AB"}});
  // Brace order sets the first two flags to false and the country code to 49. assistant is one of
  // those flags and is set to true below.
  OutlookRowSettings settings{false, false, "49"};
  // Each number in columns 9, 17 and 18 has its KPX form 11 columns later, at 20, 28 and 29.
  auto row = OutlookRow(contact, settings, "STORE", "FOLDER", Dial);
  EXPECT_EQ(row[0], "Keller, Jörg");
  EXPECT_EQ(row[3], "München");
  EXPECT_EQ(row[7], "Jörg Keller");  // Exchange: the display name, not the address
  EXPECT_EQ(row[9], "(89) 555 0123");
  EXPECT_EQ(row[20], "dial(+49(89) 555 0123)");
  EXPECT_EQ(row[17], "089 1");
  EXPECT_EQ(row[28], "0891");
  EXPECT_EQ(row[18], "");  // assistant off: neither number nor KPX
  EXPECT_EQ(row[29], "");
  EXPECT_EQ(row[31], "00AB");
  EXPECT_EQ(row[32], "STORE");
  EXPECT_EQ(row[33], "FOLDER");
  EXPECT_EQ(row[34], "");
  // Turning the assistant on fills both the number column 18 and its KPX column 29.
  settings.assistant = true;
  row = OutlookRow(contact, settings, "STORE", "FOLDER", Dial);
  EXPECT_EQ(row[18], "+49 89 555 0100");
  EXPECT_EQ(row[29], "dial(+49 89 555 0100)");
  // With an SMTP address type the address itself is the e-mail, unlike the Exchange case above.
  EXPECT_EQ(OutlookEmail(MemoryContact(std::map<std::string, std::string>{{"Email1AddressType", "SMTP"}, {"Email1Address", "a@b.c"}})), "a@b.c");
}

TEST(OutlookRow, NameListKeywords) {
  // One user property is named like the three-n keyword but spelled with two n, to show which
  // lookup answers which name.
  const MemoryContact contact({{"FileAs", "Keller, Jörg"},
                               {"ISDNNumber", "089 1"},
                               {"Email1AddressType", "EX"},
                               {"Email1DisplayName", "Jörg Keller"},
                               {"CompanyMainTelephoneNumber", "089 2"}},
                              {{"Room", "2.14"}, {"isdnnumber", "user property"}});
  const struct {
    const char* keyword;
    const char* expected;
  } cases[] = {
      {"FILEAS", "Keller, Jörg"},
      {"isdnnnumber", "089 1"},             // the keyword is spelled with three n
      {"isdnnumber", "user property"},      // not a keyword: the user-defined property of that name
      {"email1address", "Jörg Keller"},     // Exchange rule
      {"companymaintelephonenumber", "089 2"},
      {"Room", "2.14"},
      {"Floor", ""},                        // no such property
  };
  // Keywords match regardless of case, as FILEAS and companymaintelephonenumber show. A name that
  // is not a keyword falls to the user properties, and a missing one gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(OutlookKeywordValue(contact, c.keyword), c.expected) << c.keyword;
}

}  // namespace
}  // namespace harvelo::sources
