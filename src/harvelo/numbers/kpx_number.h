#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "harvelo/numbers/tapi_line.h"

namespace harvelo::numbers {

// The job state the KPX rule reads, as the job holds it when the rule is applied.
struct KpxJobState {
  std::string_view FAkz;       // [Defaults] AKZ, the outside-line code (default "0")
  std::string_view FAreaCode;  // [Defaults] Vorwahl, the own area code ("999" when none is configured)
  bool FAkzMapped = false;     // some AKZ<n> of the job's field map puts the outside-line code in front
  const std::vector<std::string>& FCountryCodes;  // BuildCountryCodes()
};

// The KPX number of one value of a KPX pair (BUERO/BUERO_NR, MOBIL/MOBIL_NR, ALTERNATIV/ALTERN_NR,
// PRIVAT/PRIVAT_NR). Callers write an empty KPX column for an empty value and call this only for values
// that are not empty.
//   - A value whose very first character is "+": tapi.DialableNumber of it.
//   - Any other value: its digits; a leading FAkz + FAreaCode is cut off (when FAreaCode is not empty);
//     then, when the digits begin with "0" and FAkzMapped is not set, FAkz is put in front.
std::string KpxNumber(std::string_view Value, const KpxJobState& job, TapiLine& tapi);

}  // namespace harvelo::numbers
