#include "platform/variant/variant_text.h"

#include <langinfo.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>

#include "common/text/locale_time.h"
#include "platform/number_text/number_text.h"

namespace harvelo {
namespace {

// The decimal separator of the process's current locale.
std::string localeDecimalSeparator() {
  const char* radix = ::nl_langinfo(RADIXCHAR);
  return (radix != nullptr && *radix != '\0') ? radix : ".";
}

std::string withLocaleSeparator(std::string text) {
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, localeDecimalSeparator());
  return text;
}

std::string singleText(float value) {
  if (!std::isfinite(value)) return numberToText(value);
  if (value == std::trunc(value) && std::fabs(value) < 16777216.0f) return numberToText(value);
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest form of the float itself
  return std::string(buffer, result.ptr);
}

// An automation date: whole days since 1899-12-30 and, unsigned, the time of day as the fraction.
std::string dateText(double oleDate) {
  if (!std::isfinite(oleDate)) return {};
  const double wholeDays = std::trunc(oleDate);
  long long milliseconds = std::llround(std::fabs(oleDate - wholeDays) * 86400000.0);
  long long days = static_cast<long long>(wholeDays);
  if (milliseconds >= 86400000LL) {  // rounded up to the next midnight
    milliseconds = 0;
    days += oleDate < 0 ? -1 : 1;
  }
  using namespace std::chrono;
  const year_month_day date{sys_days{year{1899} / December / 30} + std::chrono::days{days}};
  const hh_mm_ss<std::chrono::milliseconds> time{std::chrono::milliseconds{milliseconds}};
  std::tm calendar{};
  calendar.tm_year = static_cast<int>(date.year()) - 1900;
  calendar.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  calendar.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  calendar.tm_wday = static_cast<int>(weekday{sys_days{date}}.c_encoding());
  calendar.tm_yday = (sys_days{date} - sys_days{date.year() / January / 1}).count();
  calendar.tm_hour = static_cast<int>(time.hours().count());
  calendar.tm_min = static_cast<int>(time.minutes().count());
  calendar.tm_sec = static_cast<int>(time.seconds().count());
  calendar.tm_isdst = -1;
  const text::DateTimeFormats formats = text::DateTimeFormats::fromCurrentLocale();
  std::string text = text::formatCalendarTime(calendar, formats.shortDate);
  if (milliseconds != 0) text += " " + text::formatCalendarTime(calendar, formats.longTime);
  return text;
}

void appendArrayText(const Variant& value, std::string& result) {
  const long lowBound = value.type() == Variant::Type::ByteArray ? 0 : value.array().lowBound;
  for (long index = lowBound; index <= 0; ++index) {
    result += VariantToText(value.element(index));
    result += ", ";
  }
  result.resize(result.size() >= 2 ? result.size() - 2 : 0);
}

void appendText(const Variant& value, std::string& result) {
  using Type = Variant::Type;
  switch (value.type()) {
    case Type::Int16:
    case Type::Int32:
    case Type::Byte:
    case Type::Error: result = std::to_string(value.integer()); break;
    case Type::Single: result = withLocaleSeparator(singleText(static_cast<float>(value.floating()))); break;
    case Type::Double: result = withLocaleSeparator(numberToText(value.floating())); break;
    case Type::Currency:
      result = withLocaleSeparator(numberToText(static_cast<double>(value.integer()) / 10000.0));
      break;
    case Type::Date: result = dateText(value.floating()); break;
    case Type::String: result = value.text(); break;
    case Type::Object: result = value.object().valueText(); break;
    case Type::Bool: result = value.flag() ? "True" : "False"; break;
    case Type::Array:
    case Type::ByteArray: appendArrayText(value, result); break;
    case Type::Empty:
    case Type::Null:
    case Type::Other: break;
  }
}

}  // namespace

std::string VariantToText(const Variant& value) {
  std::string result;
  try {
    appendText(value, result);
  } catch (const std::exception&) {
    // what was built until the failure stays the result
  }
  return result;
}

}  // namespace harvelo
