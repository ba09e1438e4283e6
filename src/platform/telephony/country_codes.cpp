#include "platform/telephony/country_codes.h"

#include <algorithm>
#include <array>

namespace harvelo::telephony {
namespace {

struct CountryRule {
  std::string_view code;
  CountryPrefixes prefixes;
};

// Countries whose prefixes differ from "00" and "0".
constexpr std::array kCountryRules{
    CountryRule{"1", {"011", "1"}},     CountryRule{"7", {"810", "8"}},     CountryRule{"30", {"00", ""}},
    CountryRule{"34", {"00", ""}},      CountryRule{"36", {"00", "06"}},    CountryRule{"39", {"00", ""}},
    CountryRule{"45", {"00", ""}},      CountryRule{"47", {"00", ""}},      CountryRule{"48", {"00", ""}},
    CountryRule{"52", {"00", ""}},      CountryRule{"53", {"119", "0"}},    CountryRule{"61", {"0011", "0"}},
    CountryRule{"62", {"001", "0"}},    CountryRule{"65", {"000", ""}},     CountryRule{"66", {"001", "0"}},
    CountryRule{"81", {"010", "0"}},    CountryRule{"82", {"001", "0"}},    CountryRule{"351", {"00", ""}},
    CountryRule{"352", {"00", ""}},     CountryRule{"354", {"00", ""}},     CountryRule{"356", {"00", ""}},
    CountryRule{"357", {"00", ""}},     CountryRule{"371", {"00", ""}},     CountryRule{"372", {"00", ""}},
    CountryRule{"375", {"810", "8"}},   CountryRule{"376", {"00", ""}},     CountryRule{"377", {"00", ""}},
    CountryRule{"378", {"00", ""}},     CountryRule{"420", {"00", ""}},     CountryRule{"423", {"00", ""}},
    CountryRule{"852", {"001", ""}},    CountryRule{"853", {"00", ""}},     CountryRule{"886", {"002", "0"}},
    CountryRule{"965", {"00", ""}},     CountryRule{"968", {"00", ""}},     CountryRule{"973", {"00", ""}},
    CountryRule{"974", {"00", ""}},     CountryRule{"992", {"810", "8"}},   CountryRule{"993", {"810", "8"}},
};

}  // namespace

const std::vector<std::string>& countryCallingCodes() {
  static const std::vector<std::string> codes{
      "1",   "20",  "213", "216", "218", "21",  "220", "221",  "222", "223", "224",  "225", "226", "227", "228",
      "229", "230", "231", "232", "233", "234", "235", "236",  "237", "238", "239",  "240", "241", "242", "242",
      "243", "244", "245", "246", "247", "248", "249", "250",  "251", "252", "253",  "254", "255", "256", "257",
      "258", "260", "261", "262", "263", "264", "265", "266",  "267", "268", "269",  "260", "261", "262", "263",
      "264", "265", "266", "267", "268", "269", "27",  "291",  "297", "298", "299",  "29",  "30",  "31",  "32",
      "33",  "34",  "350", "351", "352", "353", "354", "355",  "356", "357", "358",  "359", "36",  "370", "371",
      "372", "373", "374", "375", "376", "377", "378", "379",  "380", "381", "385",  "386", "387", "389", "39",
      "40",  "41",  "420", "421", "423", "43",  "44",  "45",   "46",  "47",  "48",   "49",  "500", "501", "502",
      "503", "504", "505", "506", "507", "508", "509", "51",   "52",  "5399", "53",  "54",  "55",  "56",  "57",
      "58",  "5901", "590", "591", "592", "593", "594", "595", "596", "597", "598",  "599", "60",  "6101", "61",
      "62",  "63",  "64",  "65",  "66",  "670", "672", "673",  "674", "675", "676",  "677", "678", "679", "680",
      "681", "682", "683", "684", "685", "686", "687", "688",  "689", "690", "691",  "692", "705", "7",   "800",
      "81",  "82",  "84",  "850", "852", "853", "855", "856",  "86",  "870", "871",  "872", "873", "874", "880",
      "886", "90",  "91",  "92",  "93",  "94",  "95",  "960",  "961", "962", "963",  "964", "965", "966", "967",
      "968", "971", "972", "973", "974", "975", "976", "977",  "98",  "992", "993",  "994", "995", "996", "998",
  };
  return codes;
}

bool isCountryCallingCode(std::string_view code) {
  const auto& codes = countryCallingCodes();
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string_view matchCountryCallingCode(std::string_view digits) {
  for (const auto& code : countryCallingCodes()) {
    if (digits.starts_with(code)) return code;
  }
  return {};
}

CountryPrefixes countryPrefixes(std::string_view code) {
  for (const auto& rule : kCountryRules) {
    if (rule.code == code) return rule.prefixes;
  }
  return {"00", "0"};
}

}  // namespace harvelo::telephony
