#pragma once
// The row of one Outlook contact in the outlook_shared layout, and the contact values the name list reads.
#include <array>
#include <cstddef>
#include <string>

#include "harvelo/sources/groupware/groupware_numbers.h"

namespace harvelo::outlook {
class ContactItem;
}

namespace harvelo::sources {

// Every text of the row but the identifiers is cut to this many characters.
inline constexpr std::size_t kOutlookTextLength = 100;
inline constexpr std::size_t kOutlookColumnCount = 35;

// The columns in the order the row is written.
extern const std::array<const char*, kOutlookColumnCount> kOutlookColumns;

struct OutlookRowSettings {
  bool saveAs = false;     // [OutlookShared] save_as: the record name is the contact's FileAs
  bool assistant = false;  // [OutlookShared] assistant: the assistant's number is imported
  std::string lkz;         // [OutlookShared] LKZ: country code for numbers that begin with "("
};

// The record name (column person): FileAs with save_as; else "<last>, <first>", the first or the last name,
// or FileAs when neither is filled; every line feed and carriage return becomes ", " and every ";" a ",";
// cut to 100 characters.
std::string OutlookRecordName(const outlook::ContactItem& contact, bool saveAs);

// Email1DisplayName for an Exchange address (Email1AddressType "EX"), else Email1Address.
std::string OutlookEmail(const outlook::ContactItem& contact);

// The KPX form of a number: DialableNumber for "+...", DialableNumber of "+" + lkz + number for "(...",
// otherwise its digits after the first "$" (all of them without one); cut to 100 characters.
std::string OutlookKpx(const std::string& number, const std::string& lkz, const DialableFn& dialable);

// The value of a name-list setting: a keyword of the contact's properties (compared without regard to
// case; "email1address" follows the Exchange rule, the ISDN number is "isdnnnumber"), or for any other text
// the contact's user-defined property of that name ("" when it has none); cut to 100 characters.
std::string OutlookKeywordValue(const outlook::ContactItem& contact, const std::string& keyword);

// The 35 values of the row, in the order of kOutlookColumns. storeId and folderEntryId are the folder's
// identifiers from the job file.
std::array<std::string, kOutlookColumnCount> OutlookRow(const outlook::ContactItem& contact,
                                                        const OutlookRowSettings& settings, const std::string& storeId,
                                                        const std::string& folderEntryId, const DialableFn& dialable);

}  // namespace harvelo::sources
