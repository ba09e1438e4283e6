#pragma once
// Text form of a number as the stand-ins for Windows automation servers hand it to the engine.
#include <string>

namespace harvelo {

// Integral values (below 2^53 in magnitude) are written as plain digits without decimals or exponent, so
// that telephone numbers stored as numbers keep their digits; any other finite value is written in the
// shortest form that reads back to the same double, with "." as decimal separator. NaN and infinities
// give "NaN", "INF" and "-INF".
std::string numberToText(double value);

}  // namespace harvelo
