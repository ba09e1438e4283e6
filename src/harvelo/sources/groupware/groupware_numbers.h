#pragma once
// Numbers of the groupware sources: the dialable form of a number through the job's telephony line, and the
// four KPX numbers that the Tobit and GroupWise runs write.
#include <functional>
#include <string>

namespace harvelo::engine {
class Job;
}

namespace harvelo::sources {

class PhoneBookDestination;

// The dialable form of a number in canonical form ("+49 (30) 1234").
using DialableFn = std::function<std::string(const std::string& number)>;

// DialableNumber of the job's telephony line with the job's own area code and country codes. Throws when
// the line was not started.
DialableFn JobDialable(engine::Job& job);

// For buero, mobil, alternativ and privat as the record holds them now: buero_nr, mobil_nr, altern_nr and
// privat_nr become "" for an empty number, its dialable form for a number beginning with "+", and its digits
// after the first "$" otherwise.
void SetKpxNumbers(PhoneBookDestination& destination, const DialableFn& dialable);

}  // namespace harvelo::sources
