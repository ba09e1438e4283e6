#pragma once
// The job's line to the telephony service: started once at program start, used for the dialable form of
// numbers in canonical form, shut down with the job.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/telephony/telephony.h"

namespace harvelo::numbers {

// The job's list of country calling codes (FCountryCodes), in the order in which numbers are matched
// against them.
std::vector<std::string> BuildCountryCodes();

// The line callback handed to the telephony service; line events need no work.
void LineCallback(std::uint32_t device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t param1,
                  std::uintptr_t param2, std::uintptr_t param3);

// Holds the job's telephony state (FLineApp, FLineDeviceCount, FLineApiVersion, FLineDeviceId,
// FTapiCityCode and the translation output shared by all translations). One per job; all calls on one
// thread.
class TapiLine {
 public:
  // `telephony` must outlive this object.
  explicit TapiLine(telephony::Telephony& telephony);
  // Shuts the line application down when one was started.
  ~TapiLine();
  TapiLine(const TapiLine&) = delete;
  TapiLine& operator=(const TapiLine&) = delete;

  // Reads the city code of the current location and starts the line application; called once at program
  // start after the job file has been read. When the service cannot be started or offers no line device,
  // FLineApp stays 0 and every translation fails (no message): DialableNumber then works without it.
  void InitTapi();

  // The digits the telephone system dials for `Number` from the current location. `Number` may be
  // changed (to its digits or an intermediate form); every caller assigns the result to the same
  // variable.
  //   FAreaCode      the job's own area code ([Defaults] Vorwahl, "999" when none): when it is not empty
  //                  (and the city code read at start is not), a number dialled as a local call is
  //                  dialled as a long-distance call instead.
  //   FCountryCodes  the job's country-code list (BuildCountryCodes), for numbers the service cannot
  //                  translate as they stand.
  std::string DialableNumber(std::string& Number, std::string_view FAreaCode,
                             const std::vector<std::string>& FCountryCodes);

  telephony::LineAppHandle FLineApp() const { return FLineApp_; }
  std::uint32_t FLineDeviceCount() const { return FLineDeviceCount_; }
  std::uint32_t FLineApiVersion() const { return FLineApiVersion_; }
  std::uint32_t FLineDeviceId() const { return FLineDeviceId_; }
  // City (area) code of the location current at InitTapi; nine blanks when it could not be read. Not
  // refreshed when the location is switched.
  const std::string& FTapiCityCode() const { return FTapiCityCode_; }

 private:
  // Translates N; on success `outcome` is the digits of the dialable string.
  bool Translate(const std::string& N, std::string_view FAreaCode, std::string& outcome);

  telephony::Telephony& telephony_;
  telephony::LineAppHandle FLineApp_ = 0;
  std::uint32_t FLineDeviceCount_ = 0;
  std::uint32_t FLineApiVersion_ = 0;
  const std::uint32_t FLineDeviceId_ = 0;  // the device used for translation: always device 0
  std::string FTapiCityCode_;
  telephony::TranslateOutput translation_;
};

}  // namespace harvelo::numbers
