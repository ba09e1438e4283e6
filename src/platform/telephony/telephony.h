#pragma once
// The telephony service the synchronisation program asks for dialling rules: the current dialling
// location and the translation of a number in canonical form ("+49 (711) 12345") into the digits the
// telephone system dials for it from that location.
//
// The calls keep the shape of the classic Windows line API they replace (same names, out parameters,
// a result code per call), so the engine can follow its documented steps one to one. Failures are
// results, not exceptions: every caller has a fallback for a call that fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harvelo::telephony {

// Result of a call. Success is 0, every failure is negative.
enum class LineResult : std::int32_t {
  Success = 0,
  NoLocations = -1,             // no dialling location is defined, or the current one is missing or damaged
  InvalidAppHandle = -2,        // the line application handle is 0, unknown or shut down
  BadDeviceId = -3,             // no line device with that number
  IncompatibleApiVersion = -4,  // the version is outside the supported range, or not negotiated
  InvalidAddress = -5,          // the address is empty, or canonical without a number
  InvalidCountryCode = -6,      // a canonical address whose country calling code is unknown
  InvalidCard = -7,             // a calling card other than 0
  OperationFailed = -8,         // the location store could not be read
};

inline bool succeeded(LineResult result) { return static_cast<std::int32_t>(result) >= 0; }
std::string_view lineResultText(LineResult result);

// Handle of an initialised line application; 0 is no application.
using LineAppHandle = std::uint32_t;

// Line event callback: device, message, instance and three parameters. This service sends no events.
using LineCallback = void (*)(std::uint32_t device, std::uint32_t message, std::uintptr_t instance,
                              std::uintptr_t param1, std::uintptr_t param2, std::uintptr_t param3);

// Bits of TranslateOutput::translateResults.
inline constexpr std::uint32_t kTranslateResultCanonical = 0x1;     // the address was in canonical form
inline constexpr std::uint32_t kTranslateResultInternational = 0x2; // dialled as an international call
inline constexpr std::uint32_t kTranslateResultLongDistance = 0x4;  // dialled as a long-distance call
inline constexpr std::uint32_t kTranslateResultLocal = 0x8;         // dialled as a local call

// Option of lineTranslateAddress: dial a local number as a long-distance call.
inline constexpr std::uint32_t kTranslateOptionForceLongDistance = 0x8;

// API versions this service accepts.
inline constexpr std::uint32_t kLowestApiVersion = 0x00010003;
inline constexpr std::uint32_t kHighestApiVersion = 0x00030001;

// Output of an address translation. A failed call leaves it as it was.
struct TranslateOutput {
  std::uint32_t translateResults = 0;
  // The string to dial; nothing when the translation produced none.
  std::optional<std::string> dialableString;
  // The same number for display (outside-line and prefixes separated by blanks).
  std::string displayableString;
};

class Telephony {
 public:
  virtual ~Telephony() = default;

  // Country calling code and city (area) code of the current dialling location.
  virtual LineResult tapiGetLocationInfo(std::string& countryCode, std::string& cityCode) = 0;

  // Starts a line application; on success `lineApp` is its handle and `deviceCount` the number of line
  // devices. On failure both stay as they were.
  virtual LineResult lineInitialize(LineAppHandle& lineApp, LineCallback callback,
                                    std::uint32_t& deviceCount) = 0;

  // The highest API version between `lowVersion` and `highVersion` that this service supports for the
  // device goes to `apiVersion`.
  virtual LineResult lineNegotiateAPIVersion(LineAppHandle lineApp, std::uint32_t deviceId,
                                             std::uint32_t lowVersion, std::uint32_t highVersion,
                                             std::uint32_t& apiVersion) = 0;

  // Translates `address` for dialling from the current location. `options` may hold
  // kTranslateOptionForceLongDistance. The location is read at every call, so a switch of the current
  // location takes effect at the next translation.
  virtual LineResult lineTranslateAddress(LineAppHandle lineApp, std::uint32_t deviceId,
                                          std::uint32_t apiVersion, std::string_view address,
                                          std::uint32_t card, std::uint32_t options,
                                          TranslateOutput& output) = 0;

  // Ends a line application; its handle is no longer valid.
  virtual LineResult lineShutdown(LineAppHandle lineApp) = 0;
};

}  // namespace harvelo::telephony
