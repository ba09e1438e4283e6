#include "harvelo/numbers/tapi_line.h"

#include "harvelo/numbers/digits_only.h"
#include "platform/telephony/country_codes.h"

namespace harvelo::numbers {
namespace {

using telephony::LineResult;
using telephony::succeeded;

// API versions the program can work with.
constexpr std::uint32_t kLowestVersion = 0x00010000;
constexpr std::uint32_t kHighestVersion = 0x10000000;
// Longest city code the location information carries.
constexpr std::size_t kCityCodeLength = 8;

}  // namespace

std::vector<std::string> BuildCountryCodes() { return telephony::countryCallingCodes(); }

void LineCallback(std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {}

TapiLine::TapiLine(telephony::Telephony& telephony) : telephony_(telephony) {}

TapiLine::~TapiLine() {
  if (FLineApp_ != 0) telephony_.lineShutdown(FLineApp_);
}

void TapiLine::InitTapi() {
  if (FLineApp_ != 0) {
    telephony_.lineShutdown(FLineApp_);
    FLineApp_ = 0;
  }
  translation_ = telephony::TranslateOutput{};

  std::string countryCode;  // not used
  std::string cityCode;
  if (succeeded(telephony_.tapiGetLocationInfo(countryCode, cityCode))) {
    FTapiCityCode_ = cityCode.substr(0, kCityCodeLength);
  } else {
    FTapiCityCode_ = std::string(kCityCodeLength + 1, ' ');
  }

  if (!succeeded(telephony_.lineInitialize(FLineApp_, &LineCallback, FLineDeviceCount_))) {
    FLineApp_ = 0;
    return;
  }
  if (FLineDeviceCount_ == 0) {
    telephony_.lineShutdown(FLineApp_);
    FLineApp_ = 0;
    return;
  }
  telephony_.lineNegotiateAPIVersion(FLineApp_, FLineDeviceId_, kLowestVersion, kHighestVersion, FLineApiVersion_);
}

bool TapiLine::Translate(const std::string& N, std::string_view FAreaCode, std::string& outcome) {
  if (!succeeded(telephony_.lineTranslateAddress(FLineApp_, FLineDeviceId_, FLineApiVersion_, N, 0, 0,
                                                 translation_))) {
    return false;
  }
  if ((translation_.translateResults & telephony::kTranslateResultLocal) != 0 && !FAreaCode.empty() &&
      !FTapiCityCode_.empty()) {
    // The result of this call does not matter: a failed call leaves the first translation in place.
    telephony_.lineTranslateAddress(FLineApp_, FLineDeviceId_, FLineApiVersion_, N, 0,
                                    telephony::kTranslateOptionForceLongDistance, translation_);
  }
  outcome = translation_.dialableString ? DigitsOnly(*translation_.dialableString) : DigitsOnly(N);
  return true;
}

std::string TapiLine::DialableNumber(std::string& Number, std::string_view FAreaCode,
                                     const std::vector<std::string>& FCountryCodes) {
  std::string result;
  if (Translate(Number, FAreaCode, result)) return result;

  Number = DigitsOnly(Number);
  Number.erase(0, Number.find_first_not_of('0'));
  for (const auto& code : FCountryCodes) {
    if (!Number.starts_with(code)) continue;
    const std::string afterCode = Number.substr(code.size());
    if (afterCode.starts_with('0')) {
      Number = "+" + code + "(0)" + afterCode.substr(1);
    } else {
      Number = "+" + code + "()" + afterCode;
    }
    break;
  }

  if (Translate(Number, FAreaCode, result)) return result;
  return DigitsOnly(Number);
}

}  // namespace harvelo::numbers
