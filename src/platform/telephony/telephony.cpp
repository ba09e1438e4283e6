#include "platform/telephony/telephony.h"

namespace harvelo::telephony {

std::string_view lineResultText(LineResult result) {
  switch (result) {
    case LineResult::Success:
      return "success";
    case LineResult::NoLocations:
      return "no usable dialling location";
    case LineResult::InvalidAppHandle:
      return "invalid line application handle";
    case LineResult::BadDeviceId:
      return "no such line device";
    case LineResult::IncompatibleApiVersion:
      return "incompatible API version";
    case LineResult::InvalidAddress:
      return "invalid address";
    case LineResult::InvalidCountryCode:
      return "unknown country calling code";
    case LineResult::InvalidCard:
      return "no such calling card";
    case LineResult::OperationFailed:
      return "the dialling locations could not be read";
  }
  return "unknown result";
}

}  // namespace harvelo::telephony
