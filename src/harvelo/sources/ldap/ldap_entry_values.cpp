/*
 * Turns one directory entry into the values of an ldap row. TextValue is the one reader of
 * attributes. ReadLdapRow lets its exceptions through, so a bad value fails the whole entry, while
 * AddNameListLine reads through readOrEmpty and leaves a failed value empty. TelephoneValues
 * builds each tel/rawtel pair from the job's TelephoneSettings, and RawTelAccepted decides whether
 * the first dialable number is cut to its last characters.
 */
#include "harvelo/sources/ldap/ldap_entry_values.h"

#include <stdexcept>

#include "common/text/utf8.h"
#include "common/text/windows1252.h"
#include "harvelo/engine/job_state.h"
#include "harvelo/namelist/name_list_entry.h"
#include "harvelo/numbers/digits_only.h"
#include "platform/directory/directory_record_set.h"

namespace harvelo::ldapsource {
namespace {

std::string trimmed(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

std::string readOrEmpty(const directory::DirectoryRecordSet& entry, const std::string& attribute) {
  try {
    return TextValue(entry, attribute);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string TextValue(const directory::DirectoryRecordSet& entry, const std::string& attribute) {
  if (attribute.empty()) return {};
  const std::string& bytes = entry.firstValueBytes(attribute);
  // A value that is already valid UTF-8 is kept byte for byte; only other byte sequences go
  // through the Windows-1252 conversion.
  std::string value = text::isValidUtf8(bytes) ? bytes : text::windows1252ToUtf8(bytes);
  // Checked after the conversion, so it applies to both kinds of value.
  if (value.find('\0') != std::string::npos) {
    throw std::runtime_error("the value of " + attribute + " holds a NUL character");
  }
  return value;
}

TelephoneSettings TelephoneSettings::FromJob(const engine::JobState& job) {
  return {job.FAkz, job.FAreaCode, job.FLdapCountryCode, job.FLdapExternAb, job.FRawTel1MinLength,
          job.FRawTel1Prefixes};
}

bool RawTelAccepted(const std::string& number, int minLength, const std::vector<std::string>& prefixes) {
  if (minLength <= 0) return false;
  // Counts characters, not bytes; a number exactly minLength characters long is not shortened.
  if (text::characterCount(number) <= static_cast<std::size_t>(minLength)) return false;
  if (prefixes.empty()) return true;
  for (const std::string& prefix : prefixes) {
    // An empty prefix is skipped, so prefixes {"", "0"} accept "0123456" only through "0".
    if (!prefix.empty() && number.starts_with(prefix)) return true;
  }
  return false;
}

TelephonePair TelephoneValues(const std::string& value, const TelephoneSettings& settings, const DialableFn& dialable,
                              bool firstNumber) {
  TelephonePair pair;
  pair.shown = trimmed(value);
  if (pair.shown.empty()) return pair;
  if (pair.shown.front() == '+') {
    pair.dialable = dialable(pair.shown);
  } else if (pair.shown.front() == '(') {
    // Example: country code "49" and "(030) 123" give dialable("+49(030) 123").
    pair.dialable = dialable("+" + settings.countryCode + pair.shown);
  } else {
    std::string digits = numbers::DigitsOnly(pair.shown);
    // Example: akz "0", area code "999" and externAb 4. "0999 12345" gives digits "099912345". The
    // leading "0999" is cut, leaving "12345", which has 5 ≥ 4 digits and becomes "012345".
    if (!settings.areaCode.empty() && digits.starts_with(settings.akz + settings.areaCode)) {
      digits.erase(0, settings.akz.size() + settings.areaCode.size());
    }
    // An externAb of 0 puts AKZ in front of every number that reaches this branch.
    if (static_cast<long long>(digits.size()) >= settings.externAb) digits = settings.akz + digits;
    pair.dialable = std::move(digits);
  }
  if (firstNumber && RawTelAccepted(pair.dialable, settings.rawTel1MinLength, settings.rawTel1Prefixes)) {
    // Continuing the example with rawTel1MinLength 4 and no prefixes: "012345" has 6 characters,
    // more than 4, and becomes "2345".
    pair.dialable = std::string(text::lastCharacters(pair.dialable, static_cast<std::size_t>(settings.rawTel1MinLength)));
  }
  return pair;
}

LdapRow ReadLdapRow(const directory::DirectoryRecordSet& entry, const engine::JobState& job,
                    const TelephoneSettings& settings, const DialableFn& dialable) {
  LdapRow row;
  // Each TextValue exception passes through, so one bad attribute fails the entire row.
  row.name = TextValue(entry, job.FLdapAttrName);
  row.info1 = TextValue(entry, job.FLdapAttrInfo1);
  row.info2 = TextValue(entry, job.FLdapAttrInfo2);
  row.info3 = TextValue(entry, job.FLdapAttrInfo3);
  row.mail = TextValue(entry, job.FLdapAttrMail);
  row.fax = TextValue(entry, job.FLdapAttrFax);
  row.refcode = TextValue(entry, job.FLdapAttrRefcode);
  const std::array<const std::string*, 7> telephones = {&job.FLdapAttrTel1, &job.FLdapAttrTel2, &job.FLdapAttrTel3,
                                                        &job.FLdapAttrTel4, &job.FLdapAttrTel5, &job.FLdapAttrTel6,
                                                        &job.FLdapAttrTel7};
  for (std::size_t i = 0; i < telephones.size(); ++i) {
    // Only index 0, tel1, is subject to shortening.
    row.tel[i] = TelephoneValues(TextValue(entry, *telephones[i]), settings, dialable, i == 0);
  }
  return row;
}

std::string AddNameListLine(const directory::DirectoryRecordSet& entry, const engine::JobState& job,
                            std::vector<std::string>& nameLines) {
  const namelist::NameListState& names = job.FNameList;
  if (!names.FNamesMode) return {};
  const std::string name1 = readOrEmpty(entry, names.FNamesName1Field);
  const std::string name2 = readOrEmpty(entry, names.FNamesName2Field);
  std::string line = readOrEmpty(entry, names.FNamesLineField);
  // Nothing is appended in this case; the unprocessed attribute value is returned.
  if (name1.empty() || line.empty()) return line;
  line = namelist::NameListLine(names, line);
  // Example: processed line "12", name1 "Anna" and name2 "Berg" append "12=Anna Berg"; an empty
  // name2 drops the space too.
  if (!line.empty()) nameLines.push_back(line + "=" + name1 + (name2.empty() ? "" : " " + name2));
  return line;
}

}  // namespace harvelo::ldapsource
