#include "platform/spreadsheet/date_format.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace harvelo::spreadsheet {

namespace {

constexpr std::array<const char*, 12> kMonthsGerman = {"Januar", "Februar", "März", "April", "Mai", "Juni",
                                                        "Juli", "August", "September", "Oktober", "November",
                                                        "Dezember"};
constexpr std::array<const char*, 12> kMonthsGermanShort = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                                             "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
constexpr std::array<const char*, 12> kMonthsEnglish = {"January", "February", "March", "April", "May", "June",
                                                         "July", "August", "September", "October", "November",
                                                         "December"};
constexpr std::array<const char*, 7> kDaysGerman = {"Sonntag", "Montag", "Dienstag", "Mittwoch",
                                                     "Donnerstag", "Freitag", "Samstag"};
constexpr std::array<const char*, 7> kDaysGermanShort = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
constexpr std::array<const char*, 7> kDaysEnglish = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                                                      "Friday", "Saturday"};

constexpr std::int64_t kLastSerial1900 = 2958465;  // 31 December 9999
constexpr std::int64_t kLastSerial1904 = 2957003;

struct CivilDate {
  int year;
  int month;
  int day;
};

// Days since 1 January 1970 to a proleptic Gregorian date.
CivilDate civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

constexpr std::int64_t kDays1899To1970 = -25569;  // 30 December 1899
constexpr std::int64_t kDays1904To1970 = -24107;  // 1 January 1904

// Excel's 1900 system counts 29 February 1900, which did not exist, as day 60, and day 0 as 0 January.
CivilDate dateOfSerial(std::int64_t days, bool date1904) {
  if (date1904) return civilFromDays(kDays1904To1970 + days);
  if (days == 0) return {1900, 1, 0};
  if (days == 60) return {1900, 2, 29};
  if (days < 60) return civilFromDays(kDays1899To1970 + days + 1);
  return civilFromDays(kDays1899To1970 + days);
}

std::string padded(std::int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// Length of the UTF-8 character that starts at text[at].
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size() - at);
}

std::size_t runLength(std::string_view text, std::size_t at) {
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
  std::size_t end = at;
  while (end < text.size() && std::tolower(static_cast<unsigned char>(text[end])) == letter) ++end;
  return end - at;
}

// The first section of a format code (sections are separated by ";" outside quotes, escapes and brackets).
std::string_view firstSection(std::string_view code) {
  bool quoted = false;
  bool bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      quoted = c != '"';
    } else if (bracket) {
      bracket = c != ']';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == ';') {
      return code.substr(0, i);
    }
  }
  return code;
}

}  // namespace

std::optional<DateFormat> DateFormat::builtin(int numberFormatId) {
  switch (numberFormatId) {
    case 14: return compile("dd.mm.yyyy");
    case 15: return compile("d-mmm-yy");
    case 16: return compile("d-mmm");
    case 17: return compile("mmm-yy");
    case 18: return compile("h:mm AM/PM");
    case 19: return compile("h:mm:ss AM/PM");
    case 20: return compile("h:mm");
    case 21: return compile("h:mm:ss");
    case 22: return compile("dd.mm.yyyy hh:mm");
    case 45: return compile("mm:ss");
    case 46: return compile("[h]:mm:ss");
    case 47: return compile("mm:ss.0");
    default: return std::nullopt;
  }
}

std::optional<DateFormat> DateFormat::compile(std::string_view code) {
  const std::string_view section = firstSection(code);
  if (startsWithIgnoringCase(section, 0, "general")) return std::nullopt;
  DateFormat format;
  auto literal = [&format](std::string_view text) {
    if (!format.tokens_.empty() && format.tokens_.back().kind == Kind::Literal) {
      format.tokens_.back().text.append(text);
    } else {
      format.tokens_.push_back({Kind::Literal, std::string(text)});
    }
  };
  bool showsDate = false;
  for (std::size_t i = 0; i < section.size();) {
    const char c = section[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '"') {
      const auto close = section.find('"', i + 1);
      const auto end = close == std::string_view::npos ? section.size() : close;
      literal(section.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' && i + 1 < section.size()) {
      literal(section.substr(i + 1, utf8Length(section, i + 1)));
      i += 1 + utf8Length(section, i + 1);
    } else if ((c == '_' || c == '*') && i + 1 < section.size()) {
      if (c == '_') literal(" ");  // space as wide as the next character
      i += 1 + utf8Length(section, i + 1);
    } else if (c == '[') {
      const auto close = section.find(']', i + 1);
      const auto end = close == std::string_view::npos ? section.size() : close;
      const std::string_view inside = section.substr(i + 1, end - i - 1);
      if (!inside.empty() && runLength(inside, 0) == inside.size() &&
          (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' || inside[0] == 'M' || inside[0] == 's' ||
           inside[0] == 'S')) {
        const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(inside[0])));
        const Kind kind = unit == 'h' ? Kind::ElapsedHours : unit == 'm' ? Kind::ElapsedMinutes : Kind::ElapsedSeconds;
        format.tokens_.push_back({kind, "", static_cast<int>(inside.size())});
        showsDate = true;
      } else if (!inside.empty() && inside[0] == '$') {
        // Locale tag [$text-LCID]: English names for an English language id, German names otherwise.
        const auto dash = inside.find('-');
        if (dash != std::string_view::npos) {
          const unsigned long lcid = std::strtoul(std::string(inside.substr(dash + 1)).c_str(), nullptr, 16);
          format.english_ = (lcid & 0x3FF) == 0x09;
        }
      }
      i = end + 1;  // colours and conditions show nothing
    } else if (startsWithIgnoringCase(section, i, "am/pm")) {
      format.tokens_.push_back({Kind::AmPm, std::string(section.substr(i, 5))});
      format.twelveHour_ = true;
      i += 5;
    } else if (startsWithIgnoringCase(section, i, "a/p")) {
      format.tokens_.push_back({Kind::AmPm, std::string(section.substr(i, 3))});
      format.twelveHour_ = true;
      i += 3;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
      const std::size_t run = runLength(section, i);
      Kind kind = Kind::Literal;
      switch (lower) {
        case 'y': kind = run <= 2 ? Kind::Year2 : Kind::Year4; break;
        case 'm':
          kind = run == 1 ? Kind::Month : run == 2 ? Kind::Month2 : run == 3 ? Kind::MonthAbbr
                 : run == 5 ? Kind::MonthLetter : Kind::MonthName;
          break;
        case 'd': kind = run == 1 ? Kind::Day : run == 2 ? Kind::Day2 : run == 3 ? Kind::WeekdayAbbr : Kind::WeekdayName; break;
        case 'h': kind = run == 1 ? Kind::Hour : Kind::Hour2; break;
        default: kind = run == 1 ? Kind::Second : Kind::Second2; break;
      }
      format.tokens_.push_back({kind, ""});
      showsDate = true;
      i += run;
    } else if (c == '.' && i + 1 < section.size() && section[i + 1] == '0' && !format.tokens_.empty() &&
               (format.tokens_.back().kind == Kind::Second || format.tokens_.back().kind == Kind::Second2 ||
                format.tokens_.back().kind == Kind::ElapsedSeconds)) {
      std::size_t digits = runLength(section, i + 1);
      format.fractionDigits_ = static_cast<int>(std::min<std::size_t>(digits, 3));
      format.tokens_.push_back({Kind::Fraction, "", format.fractionDigits_});
      i += 1 + digits;
    } else {
      literal(section.substr(i, utf8Length(section, i)));
      i += utf8Length(section, i);
    }
  }
  if (!showsDate) return std::nullopt;
  format.resolveMinutes();
  return format;
}

// "m" and "mm" are minutes right after an hour or right before a second (literals between do not count).
void DateFormat::resolveMinutes() {
  auto isField = [](Kind kind) { return kind != Kind::Literal && kind != Kind::AmPm; };
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    Token& token = tokens_[i];
    if (token.kind != Kind::Month && token.kind != Kind::Month2) continue;
    bool minute = false;
    for (std::size_t j = i; j-- > 0;) {
      if (!isField(tokens_[j].kind)) continue;
      minute = tokens_[j].kind == Kind::Hour || tokens_[j].kind == Kind::Hour2 || tokens_[j].kind == Kind::ElapsedHours;
      break;
    }
    for (std::size_t j = i + 1; !minute && j < tokens_.size(); ++j) {
      if (!isField(tokens_[j].kind)) continue;
      minute = tokens_[j].kind == Kind::Second || tokens_[j].kind == Kind::Second2 ||
               tokens_[j].kind == Kind::ElapsedSeconds;
      break;
    }
    if (minute) token.kind = token.kind == Kind::Month ? Kind::Minute : Kind::Minute2;
  }
}

std::optional<std::string> DateFormat::render(double serial, bool date1904) const {
  if (!std::isfinite(serial) || serial < 0) return std::nullopt;
  std::int64_t scale = 1;
  for (int i = 0; i < fractionDigits_; ++i) scale *= 10;
  const std::int64_t unitsPerDay = 86400 * scale;
  const double lastSerial = static_cast<double>(date1904 ? kLastSerial1904 : kLastSerial1900) + 1;
  if (serial >= lastSerial) return std::nullopt;
  const auto total = static_cast<std::int64_t>(std::llround(serial * static_cast<double>(unitsPerDay)));
  const std::int64_t days = total / unitsPerDay;
  if (days > (date1904 ? kLastSerial1904 : kLastSerial1900)) return std::nullopt;
  const std::int64_t fraction = total % scale;
  const std::int64_t secondOfDay = (total % unitsPerDay) / scale;
  const int hour = static_cast<int>(secondOfDay / 3600);
  const int minute = static_cast<int>(secondOfDay / 60 % 60);
  const int second = static_cast<int>(secondOfDay % 60);
  const CivilDate date = dateOfSerial(days, date1904);
  const int weekday = static_cast<int>((days + (date1904 ? 5 : 6)) % 7);  // 0 is Sunday
  const auto& months = english_ ? kMonthsEnglish : kMonthsGerman;

  std::string text;
  for (const Token& token : tokens_) {
    switch (token.kind) {
      case Kind::Literal: text += token.text; break;
      case Kind::Year2: text += padded(date.year % 100, 2); break;
      case Kind::Year4: text += padded(date.year, 4); break;
      case Kind::Month: text += std::to_string(date.month); break;
      case Kind::Month2: text += padded(date.month, 2); break;
      case Kind::MonthAbbr:
        text += english_ ? std::string(kMonthsEnglish[date.month - 1], 3) : kMonthsGermanShort[date.month - 1];
        break;
      case Kind::MonthName: text += months[date.month - 1]; break;
      case Kind::MonthLetter: text += months[date.month - 1][0]; break;
      case Kind::Day: text += std::to_string(date.day); break;
      case Kind::Day2: text += padded(date.day, 2); break;
      case Kind::WeekdayAbbr:
        text += english_ ? std::string(kDaysEnglish[weekday], 3) : kDaysGermanShort[weekday];
        break;
      case Kind::WeekdayName: text += english_ ? kDaysEnglish[weekday] : kDaysGerman[weekday]; break;
      case Kind::Hour:
      case Kind::Hour2: {
        const int shown = twelveHour_ ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        text += token.kind == Kind::Hour ? std::to_string(shown) : padded(shown, 2);
        break;
      }
      case Kind::Minute: text += std::to_string(minute); break;
      case Kind::Minute2: text += padded(minute, 2); break;
      case Kind::Second: text += std::to_string(second); break;
      case Kind::Second2: text += padded(second, 2); break;
      case Kind::Fraction: text += "." + padded(fraction, token.width); break;
      case Kind::ElapsedHours: text += padded(days * 24 + hour, token.width); break;
      case Kind::ElapsedMinutes: text += padded((days * 24 + hour) * 60 + minute, token.width); break;
      case Kind::ElapsedSeconds: text += padded(((days * 24 + hour) * 60 + minute) * 60 + second, token.width); break;
      case Kind::AmPm: {
        const bool pm = hour >= 12;
        if (token.text.size() == 5) {
          const std::string_view written(token.text);
          text += pm ? written.substr(3, 2) : written.substr(0, 2);
        } else {
          text += pm ? token.text[2] : token.text[0];
        }
        break;
      }
    }
  }
  return text;
}

}  // namespace harvelo::spreadsheet
