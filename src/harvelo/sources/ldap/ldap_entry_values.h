#pragma once
// The values of one row of the ldap layout, taken from one directory entry: text columns, the seven telephone
// pairs (the number as the directory shows it and its dialable digit form), the shortening of the first
// dialable number, and the entry's name-list line. Pure functions of the entry and the job's settings.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harvelo::engine {
struct JobState;
}
namespace harvelo::directory {
class DirectoryRecordSet;
}

namespace harvelo::ldapsource {

// The text of the current entry's attribute: "" for an empty attribute key or an attribute without a value,
// otherwise its value (the first one of a multi-valued attribute) as the directory gives it: UTF-8 as it
// stands, any other bytes (a Latin-1 value, an octet string) read as Windows-1252, as text files are read
// elsewhere. Throws DirectoryError for an attribute that is not among the selected ones, and
// std::runtime_error ("the value of <attribute> holds a NUL character") for a text no column can hold.
std::string TextValue(const directory::DirectoryRecordSet& entry, const std::string& attribute);

// Turns a number beginning with "+" into the digits the telephone system dials (the job's DialableNumber).
using DialableFn = std::function<std::string(const std::string& number)>;

struct TelephonePair {
  std::string shown;     // tel<n>: the value trimmed
  std::string dialable;  // rawtel<n>
};

// The settings the telephone pairs read.
struct TelephoneSettings {
  std::string akz;          // FAkz
  std::string areaCode;     // FAreaCode ("999" for an LDAP source)
  std::string countryCode;  // FLdapCountryCode
  int externAb = 0;         // FLdapExternAb
  int rawTel1MinLength = 0;                  // FRawTel1MinLength
  std::vector<std::string> rawTel1Prefixes;  // FRawTel1Prefixes

  static TelephoneSettings FromJob(const engine::JobState& job);
};

// The pair of one attribute value:
//  1. the value trimmed; empty gives two empty texts;
//  2. dialable form by its first character: "+" -> dialable(value); "(" -> dialable("+" + country code +
//     value); otherwise its digits, a leading AKZ + area code cut off (area code not empty), and AKZ put in
//     front when at least externAb digits are left;
//  3. for tel1 only (firstNumber): shortened to its last rawTel1MinLength characters when RawTelAccepted.
TelephonePair TelephoneValues(const std::string& value, const TelephoneSettings& settings, const DialableFn& dialable,
                              bool firstNumber);

// Whether a dialable first number is shortened: minLength > 0, the number strictly longer, and it begins
// with one of the prefixes (case-sensitive; an empty prefix never matches), or the list is empty.
bool RawTelAccepted(const std::string& number, int minLength, const std::vector<std::string>& prefixes);

// The 21 values of an ldap row, in the column order of the insert statement.
struct LdapRow {
  std::string name, info1, info2, info3, mail, fax, refcode;
  std::array<TelephonePair, 7> tel;
};

// The entry's row (attribute names are the job's FLdapAttr* fields).
LdapRow ReadLdapRow(const directory::DirectoryRecordSet& entry, const engine::JobState& job,
                    const TelephoneSettings& settings, const DialableFn& dialable);

// The name-list line of an entry when the list is on: the name and line attributes read one by one (a read
// that fails leaves its value empty); with name 1 and line not empty, the line processed (digits only, last n
// characters, prefix) and, when still not empty, "line=name1[ name2]" appended to nameLines. Returns the
// entry's line value: the processed line, or the unprocessed attribute value when name 1 was empty; "" when the
// list is off.
std::string AddNameListLine(const directory::DirectoryRecordSet& entry, const engine::JobState& job,
                            std::vector<std::string>& nameLines);

}  // namespace harvelo::ldapsource
