#include "harvelo/numbers/kpx_number.h"

#include "harvelo/numbers/digits_only.h"

namespace harvelo::numbers {

std::string KpxNumber(std::string_view Value, const KpxJobState& job, TapiLine& tapi) {
  if (Value.starts_with('+')) {
    std::string number(Value);
    return tapi.DialableNumber(number, job.FAreaCode, job.FCountryCodes);
  }
  std::string N = DigitsOnly(Value);
  if (!job.FAreaCode.empty()) {
    const std::string ownPrefix = std::string(job.FAkz) + std::string(job.FAreaCode);
    if (N.starts_with(ownPrefix)) N.erase(0, ownPrefix.size());
  }
  if (N.starts_with('0') && !job.FAkzMapped) N = std::string(job.FAkz) + N;
  return N;
}

}  // namespace harvelo::numbers
