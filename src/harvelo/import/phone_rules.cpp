#include "harvelo/import/phone_rules.h"

#include "harvelo/numbers/digits_only.h"
#include "harvelo/import/import_text.h"

namespace harvelo::import {

namespace {

using numbers::DigitsOnly;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A plain short number (not empty, no "+" in front, no "("): gets the exchange's number in front unless it
// begins with "0".
bool IsPlainNumber(std::string_view value) {
  return !value.empty() && !StartsWith(value, "+") && !Contains(value, "(");
}

std::string WithKopfnummer(std::string_view value, const PhoneRuleSettings& settings) {
  if (!settings.kopfnummer.empty() && !StartsWith(value, "0")) return settings.kopfnummer + std::string(value);
  return std::string(value);
}

// KPX form of a "+" number: its digits after the own country code as a national number, any other country
// as an international one.
std::string KpxOfInternational(std::string_view value, std::string_view akz, std::string_view ownCountry) {
  const std::string digits = DigitsOnly(value);
  if (StartsWith(digits, ownCountry)) return std::string(akz) + "0" + digits.substr(ownCountry.size());
  return std::string(akz) + "00" + digits;
}

// Steps shared by both rules once the value has its final text.
void FinishKpx(PhoneValue& result, std::string_view akz, std::string_view ownCountry) {
  if (StartsWith(result.text, "+")) {
    result.kpx = KpxOfInternational(result.text, akz, ownCountry);
  } else if (Contains(result.text, "(")) {
    result.kpx = std::string(akz) + DigitsOnly(result.text);
  }
}

}  // namespace

std::string CanonicalFromParts(std::string_view number, std::string_view outsideLineCode, std::string_view areaCode,
                               std::string_view countryCode, const std::vector<std::string>& countryCodes) {
  if (Contains(number, "+")) return std::string(number);
  const std::string s = DigitsOnly(number);
  const std::string akz(outsideLineCode);
  std::string national(1, '+');
  national.append(countryCode).append(1, ' ');
  if (StartsWith(s, akz + "00")) {
    const std::string rest = s.substr(akz.size() + 2);
    for (const std::string& code : countryCodes) {
      if (StartsWith(rest, code)) return "+" + code + " " + rest.substr(code.size());
    }
    return "+" + rest;
  }
  if (!akz.empty()) {
    if (StartsWith(s, akz + "0")) return national + s.substr(akz.size() + 1);
    if (StartsWith(s, "0")) return national + std::string(areaCode) + s.substr(1);
    return national + std::string(areaCode) + s;
  }
  if (StartsWith(s, "0")) return national + s.substr(1);
  return national + std::string(areaCode) + s;
}

PhoneValue CsvPhoneRule(std::string_view value, const PhoneRuleSettings& settings,
                        const std::vector<std::string>& countryCodes) {
  PhoneValue result{std::string(value), std::nullopt};
  if (IsPlainNumber(value)) {
    const std::string number = WithKopfnummer(value, settings);
    const std::string kpx = settings.akz + DigitsOnly(number);
    result.kpx = kpx;
    result.text = CanonicalFromParts(kpx, settings.akz, settings.area, settings.lkz, countryCodes);
  }
  FinishKpx(result, settings.akz, settings.lkz);
  return result;
}

PhoneValue ExcelPhoneRule(std::string_view value, const PhoneRuleSettings& settings, bool mobile) {
  PhoneValue result{std::string(value), std::nullopt};
  if (IsPlainNumber(value)) {
    const std::string number = WithKopfnummer(value, settings);
    const std::string kpx = settings.akz + DigitsOnly(number);
    result.kpx = kpx;
    result.text = number;
    if (!StartsWith(kpx, "000")) {
      std::string w = "+49(" + RemoveBlanks(CopyChars(number, 2));
      const std::size_t slash = w.find('/');
      if (slash != std::string::npos) {
        w[slash] = ')';
      } else {
        w = CopyChars(w, 1, 8) + ")" + CopyChars(w, 9);
      }
      if (mobile) {
        const std::size_t p = CharPos(")", w);
        w = CopyChars(w, 1, p + 2) + " " + CopyChars(w, p + 3, 2) + " " + CopyChars(w, p + 5, 10);
      }
      result.text = w;
    }
  }
  FinishKpx(result, settings.akz, "49");
  return result;
}

}  // namespace harvelo::import
