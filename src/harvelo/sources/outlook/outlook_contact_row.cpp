/*
 * Turns one Outlook contact into the 35 texts of an outlook_shared row, and answers the name
 * list's keyword lookups from the same contact. OutlookRow fills the columns in kOutlookColumns
 * order. It takes the record name from OutlookRecordName, plain properties through Property and
 * the e-mail through OutlookEmail. Each of the eleven numbers is written twice: once as read, and
 * once in KPX form through OutlookKpx with the caller's DialableFn. OutlookKeywordValue shares Cut
 * and OutlookEmail with the row, so a name-list value and the matching column follow the same
 * rules; nothing is kept between calls.
 */
#include "harvelo/sources/outlook/outlook_contact_row.h"

#include "common/text/ascii_case.h"
#include "common/text/utf8.h"
#include "harvelo/sources/values/value_helpers.h"
#include "platform/outlook/outlook_objects.h"

namespace harvelo::sources {

const std::array<const char*, kOutlookColumnCount> kOutlookColumns = {"person",
                                                                      "name",
                                                                      "vorname",
                                                                      "ort",
                                                                      "firma",
                                                                      "abteilung",
                                                                      "telefax",
                                                                      "email",
                                                                      "web",
                                                                      "geschaeft_no",
                                                                      "geschaeft2_no",
                                                                      "mobil_no",
                                                                      "privat_no",
                                                                      "privat2_no",
                                                                      "alternativ_no",
                                                                      "haupt_no",
                                                                      "auto_no",
                                                                      "isdn_no",
                                                                      "sekretariat_no",
                                                                      "firma_no",
                                                                      "geschaeft_kpx",
                                                                      "geschaeft2_kpx",
                                                                      "mobil_kpx",
                                                                      "privat_kpx",
                                                                      "privat2_kpx",
                                                                      "alternativ_kpx",
                                                                      "haupt_kpx",
                                                                      "auto_kpx",
                                                                      "isdn_kpx",
                                                                      "sekretariat_kpx",
                                                                      "firma_kpx",
                                                                      "entry",
                                                                      "store",
                                                                      "folder_entry",
                                                                      "merker"};

namespace {

// The eleven numbers of columns 10 to 20, by their Outlook property names.
constexpr std::array<const char*, 11> kNumberProperties = {
    "BusinessTelephoneNumber",  "Business2TelephoneNumber",  "MobileTelephoneNumber",
    "HomeTelephoneNumber",      "Home2TelephoneNumber",      "OtherTelephoneNumber",
    "PrimaryTelephoneNumber",   "CarTelephoneNumber",        "ISDNNumber",
    "AssistantTelephoneNumber", "CompanyMainTelephoneNumber"};
// Index of AssistantTelephoneNumber in kNumberProperties. With settings.assistant off,
// sekretariat_no (9 + 9 = 18) gets an empty text, and sekretariat_kpx (20 + 9 = 29) gets the KPX
// form of that empty text.
constexpr std::size_t kAssistantNumber = 9;

// Name-list keywords and the property each reads ("email1address" has a rule of its own).
constexpr std::array<std::pair<const char*, const char*>, 18> kKeywords = {{
    {"fileas", "FileAs"},
    {"firstname", "FirstName"},
    {"lastname", "LastName"},
    {"companyname", "CompanyName"},
    {"department", "Department"},
    {"businessfaxnumber", "BusinessFaxNumber"},
    {"webpage", "WebPage"},
    {"businesstelephonenumber", "BusinessTelephoneNumber"},
    {"business2telephonenumber", "Business2TelephoneNumber"},
    {"mobiletelephonenumber", "MobileTelephoneNumber"},
    {"hometelephonenumber", "HomeTelephoneNumber"},
    {"home2telephonenumber", "Home2TelephoneNumber"},
    {"othertelephonenumber", "OtherTelephoneNumber"},
    {"primarytelephonenumber", "PrimaryTelephoneNumber"},
    {"cartelephonenumber", "CarTelephoneNumber"},
    {"isdnnnumber", "ISDNNumber"},
    {"assistanttelephonenumber", "AssistantTelephoneNumber"},
    {"companymaintelephonenumber", "CompanyMainTelephoneNumber"},
}};

// Shortens to the first kOutlookTextLength characters through text::firstCharacters; every text
// value of the row except the identifiers passes through here.
std::string Cut(const std::string& text) { return std::string(text::firstCharacters(text, kOutlookTextLength)); }

std::string Property(const outlook::ContactItem& contact, const char* name) { return Cut(contact.property(name)); }

}  // namespace

std::string OutlookRecordName(const outlook::ContactItem& contact, bool saveAs) {
  const std::string fileAs = contact.property("FileAs");
  std::string name;
  // Without save_as, first "Anna" and last "Berg" give "Berg, Anna"; only "Anna" gives "Anna";
  // with both empty the name is FileAs.
  if (saveAs) {
    name = fileAs;
  } else {
    const std::string first = contact.property("FirstName");
    const std::string last = contact.property("LastName");
    if (!first.empty()) {
      name = last.empty() ? first : last + ", " + first;
    } else {
      name = last.empty() ? fileAs : last;
    }
  }
  std::string result;
  result.reserve(name.size());
  // CR and LF are each replaced on their own, so "A\r\nB" becomes "A, , B". The cut comes
  // afterwards, so the inserted commas count toward the 100 characters.
  for (char c : name) {
    if (c == '\n' || c == '\r') {
      result += ", ";
    } else {
      result += c == ';' ? ',' : c;
    }
  }
  return Cut(result);
}

std::string OutlookEmail(const outlook::ContactItem& contact) {
  return contact.property("Email1AddressType") == "EX" ? contact.property("Email1DisplayName")
                                                       : contact.property("Email1Address");
}

std::string OutlookKpx(const std::string& number, const std::string& lkz, const DialableFn& dialable) {
  // Only the first character decides. "+49 30 1" goes to dialable as it is, and "(030) 1" with lkz
  // "49" becomes "+49(030) 1" first. Anything else, the empty number included, goes to
  // DigitsAfterDollar on a copy.
  if (!number.empty() && number.front() == '+') return Cut(dialable(number));
  if (!number.empty() && number.front() == '(') return Cut(dialable("+" + lkz + number));
  std::string digits = number;
  return Cut(DigitsAfterDollar(digits));
}

std::string OutlookKeywordValue(const outlook::ContactItem& contact, const std::string& keyword) {
  // Tested before the table, so this keyword gets the Exchange display-name rule that column 7
  // uses rather than a plain property read.
  if (text::equalsIgnoringAsciiCase(keyword, "email1address")) return Cut(OutlookEmail(contact));
  for (const auto& [word, property] : kKeywords) {
    if (text::equalsIgnoringAsciiCase(keyword, word)) return Property(contact, property);
  }
  // Reached only when no keyword matched, so a keyword takes precedence over any user-defined
  // property of the same name.
  return Cut(contact.userProperties()->item(keyword).value_or(""));
}

std::array<std::string, kOutlookColumnCount> OutlookRow(const outlook::ContactItem& contact,
                                                        const OutlookRowSettings& settings, const std::string& storeId,
                                                        const std::string& folderEntryId, const DialableFn& dialable) {
  std::array<std::string, kOutlookColumnCount> row;
  row[0] = OutlookRecordName(contact, settings.saveAs);
  row[1] = Property(contact, "LastName");
  row[2] = Property(contact, "FirstName");
  row[3] = Property(contact, "BusinessAddressCity");
  row[4] = Property(contact, "CompanyName");
  row[5] = Property(contact, "Department");
  row[6] = Property(contact, "BusinessFaxNumber");
  row[7] = Cut(OutlookEmail(contact));
  row[8] = Property(contact, "WebPage");
  // One pass fills both halves. For example, i = 2 (MobileTelephoneNumber) writes mobil_no at 11
  // and mobil_kpx at 22. The KPX form comes from the number as imported, so a skipped assistant
  // number yields the KPX of an empty text.
  for (std::size_t i = 0; i < kNumberProperties.size(); ++i) {
    const bool imported = i != kAssistantNumber || settings.assistant;
    const std::string number = imported ? Property(contact, kNumberProperties[i]) : std::string();
    row[9 + i] = number;
    row[20 + i] = OutlookKpx(number, settings.lkz, dialable);
  }
  // Identifiers are stored uncut; entry (31) is also the key StorePicture uses to find the row for
  // the picture. Column 34, merker, stays an empty text.
  row[31] = contact.property("EntryID");
  row[32] = storeId;
  row[33] = folderEntryId;
  return row;
}

}  // namespace harvelo::sources
