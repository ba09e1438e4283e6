/*
 * Fills the four KPX columns of the pending phone-book record from its canonical numbers. A number
 * that begins with "+" goes through the job's telephony line, bound by JobDialable. Any other
 * number keeps only its digits after "$".
 */
#include "harvelo/sources/groupware/groupware_numbers.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "db/dataset/dataset.h"
#include "harvelo/engine/job.h"
#include "harvelo/numbers/tapi_line.h"
#include "harvelo/sources/groupware/phone_book_destination.h"
#include "harvelo/sources/values/value_helpers.h"

namespace harvelo::sources {

DialableFn JobDialable(engine::Job& job) {
  // The lambda holds the job by reference, so it must not outlive the job. The line is checked on
  // each call, not when the function is made.
  return [&job](const std::string& number) {
    if (!job.FTapi) throw std::runtime_error("the telephony line of the job is not started");
    // The line receives a local copy, so anything DialableNumber does to its argument leaves the
    // caller's string as it was.
    std::string copy = number;
    return job.FTapi->DialableNumber(copy, job.FAreaCode, job.FCountryCodes);
  };
}

void SetKpxNumbers(PhoneBookDestination& destination, const DialableFn& dialable) {
  constexpr std::array<std::pair<const char*, const char*>, 4> kPairs{
      {{"buero", "buero_nr"}, {"mobil", "mobil_nr"}, {"alternativ", "altern_nr"}, {"privat", "privat_nr"}}};
  for (const auto& [number, kpx] : kPairs) {
    std::string value = destination.table().text(number);
    // An empty source number also empties its KPX column, so a number removed since the last run
    // does not linger there.
    if (value.empty()) {
      destination.setText(kpx, "");
    } else if (value.front() == '+') {
      destination.setText(kpx, dialable(value));
    } else {
      destination.setText(kpx, DigitsAfterDollar(value));
    }
  }
}

}  // namespace harvelo::sources
