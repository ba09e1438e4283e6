/*
 * Converts between the stored bytes of fixed-size Paradox field types and their text. decodeValue
 * first asks isBlank, then turns the bytes into text by type, using flipped big-endian integers,
 * sign-adjusted doubles, BCD nibbles, day numbers and millisecond counts. encodeValue does the
 * reverse: it trims the text, parses it by type with the parse helpers and throws ValueInvalid
 * when the text does not fit. dayNumber and civilDate convert between calendar dates and day
 * numbers for both D and @ fields, so each encoder has a matching decoder.
 */
#include "platform/paradox/paradox_field.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"

namespace harvelo::paradox {

using dbase::ErrorCode;
using dbase::fail;

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86400000;

// Numeric, date, time and logical fields are blank exactly when every byte is zero, which the
// sign-bit flip reserves for blanks.
bool allZero(std::string_view raw) {
  for (char c : raw)
    if (c != 0) return false;
  return true;
}

// Big-endian bytes with the sign bit flipped (integers): the stored form of S, I, +, D and T.
std::int64_t readFlippedInteger(std::string_view raw) {
  std::uint64_t value = 0;
  // The bytes are read as a big-endian integer of raw.size() bytes; raw must not be empty.
  for (char c : raw) value = (value << 8) | static_cast<unsigned char>(c);
  std::size_t bits = raw.size() * 8;
  // Flipping the top bit undoes the stored form, e.g. S bytes 80 05 give 0x8005 ^ 0x8000 = 5, and
  // 7F FF give 0xFFFF, which sign-extends to -1.
  value ^= std::uint64_t{1} << (bits - 1);
  // Sign-extend from `bits`.
  if (bits < 64 && (value >> (bits - 1)) & 1) value |= ~std::uint64_t{0} << bits;
  return static_cast<std::int64_t>(value);
}

std::string writeFlippedInteger(std::int64_t value, std::size_t length) {
  std::uint64_t bits = static_cast<std::uint64_t>(value);
  // The two's-complement value is truncated to `length` bytes with its top bit flipped, so 5 in
  // two bytes becomes 80 05 and -1 becomes 7F FF.
  bits ^= std::uint64_t{1} << (length * 8 - 1);
  std::string out(length, '\0');
  for (std::size_t i = 0; i < length; ++i) out[length - 1 - i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

// N, $ and @: a double, big-endian; positive numbers have the sign bit set, negative ones are inverted.
double readDouble(std::string_view raw) {
  unsigned char bytes[8];
  std::memcpy(bytes, raw.data(), 8);
  // A set top bit marks a positive value and only that bit is cleared, e.g. stored BF F0 00..
  // gives 3F F0 00.., which is 1.0.
  if (bytes[0] & 0x80) {
    bytes[0] &= 0x7F;
  } else {
    // Negative values are stored fully inverted, so inverting again brings back the original IEEE
    // bits with their sign bit set.
    for (auto& b : bytes) b = static_cast<unsigned char>(~b);
  }
  std::uint64_t bits = 0;
  for (unsigned char b : bytes) bits = (bits << 8) | b;
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

std::string writeDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[7 - i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  // Uses signbit, so -0.0 is written in the inverted negative form; +0.0 becomes 80 00.., which is
  // not blank.
  if (!std::signbit(value)) {
    out[0] = static_cast<char>(out[0] | 0x80);
  } else {
    for (auto& c : out) c = static_cast<char>(~c);
  }
  return out;
}

std::string formatDouble(double value) {
  char buffer[64];
  // to_chars without a precision gives the shortest text that reads back the same value: fixed
  // notation below 1e15 (1.5 gives "1.5") and general notation above (1e20 gives "1e+20").
  auto format = std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return std::string(buffer, result.ptr);
}

std::string twoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

std::string formatDate(std::int32_t day) {
  int y, m, d;
  civilDate(day, y, m, d);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return buffer;
}

// milliseconds must lie within one day, so the hours stay in 0 to 23; leftover milliseconds are
// dropped.
std::string formatTime(std::int64_t milliseconds) {
  std::int64_t seconds = milliseconds / 1000;
  return twoDigits(static_cast<int>(seconds / 3600)) + ":" + twoDigits(static_cast<int>(seconds / 60 % 60)) + ":" +
         twoDigits(static_cast<int>(seconds % 60));
}

// The decimal text of a BCD value; nothing when a digit is above 9 or the decimals exceed the 32 digits.
std::optional<std::string> formatBcd(std::string_view raw) {
  // The 17 bytes hold 34 nibbles, high nibble first; nibbles 0 and 1 are the head byte and nibbles
  // 2 to 33 are the 32 digits.
  auto nibble = [&](int i) {
    unsigned char byte = static_cast<unsigned char>(raw[static_cast<std::size_t>(i / 2)]);
    return i % 2 ? byte & 0x0F : byte >> 4;
  };
  unsigned char head = static_cast<unsigned char>(raw[0]);
  // Bit 0x80 set means positive; bits 0x3F of the head give the number of decimals, which may be
  // up to 63 but only 0 to 32 are accepted.
  bool negative = !(head & 0x80);
  int decimals = head & 0x3F;
  if (decimals > 32) return std::nullopt;
  // Negative values store every digit XORed with 0x0F, so the same XOR recovers it.
  int flip = negative ? 0x0F : 0;
  std::string whole, fraction;
  for (int i = 2; i < 34; ++i) {
    int d = nibble(i) ^ flip;
    if (d > 9) return std::nullopt;
    // The last `decimals` digits form the fraction; leading zeros of the whole part are dropped,
    // e.g. decimals 2 with trailing digits 12345 gives "123.45".
    if (i >= 34 - decimals)
      fraction += static_cast<char>('0' + d);
    else if (!whole.empty() || d != 0)
      whole += static_cast<char>('0' + d);
  }
  std::string digits = whole.empty() ? "0" : whole;
  if (decimals > 0) digits += "." + fraction;
  return negative ? "-" + digits : digits;
}

// Always throws ValueInvalid through fail, quoting the offending text and naming the field.
[[noreturn]] void invalid(const ParadoxField& field, const std::string& text, const char* expected) {
  fail(ErrorCode::ValueInvalid, "\"" + text + "\" is not " + expected + " for field " + field.name);
}

// Strips spaces and tabs only; text of nothing but those becomes empty.
std::string trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Accepts one leading '+' and fails when any character is left unparsed or the value overflows
// int64.
bool parseInt(std::string_view text, std::int64_t& out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Without a '.', a single comma is taken as the decimal separator ("3,5" reads 3.5), while
// "1,000,000" keeps its commas and fails; infinities and NaN are rejected.
bool parseNumber(std::string text, double& out) {
  if (text.find('.') == std::string::npos) {
    auto comma = text.find(',');
    if (comma != std::string::npos && text.find(',', comma + 1) == std::string::npos) text[comma] = '.';
  }
  std::string_view view(text);
  if (!view.empty() && view[0] == '+') view.remove_prefix(1);
  auto result = std::from_chars(view.data(), view.data() + view.size(), out);
  return result.ec == std::errc() && result.ptr == view.data() + view.size() && std::isfinite(out);
}

// Years are limited to 1 to 9999, the range D fields decode, and February gets 29 days in
// Gregorian leap years.
bool validDate(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// YYYY-MM-DD, YYYYMMDD or DD.MM.YYYY.
bool parseDate(std::string_view text, std::int32_t& day) {
  int y = 0, m = 0, d = 0;
  auto digits = [&](std::size_t from, std::size_t count, int& out) {
    if (from + count > text.size()) return false;
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  bool ok = false;
  // The format is told apart by length and separator positions, e.g. "2024-02-29", "20240229" or
  // "29.02.2024"; any other shape fails.
  if (text.size() == 10 && text[4] == '-' && text[7] == '-')
    ok = digits(0, 4, y) && digits(5, 2, m) && digits(8, 2, d);
  else if (text.size() == 8)
    ok = digits(0, 4, y) && digits(4, 2, m) && digits(6, 2, d);
  else if (text.size() == 10 && text[2] == '.' && text[5] == '.')
    ok = digits(0, 2, d) && digits(3, 2, m) && digits(6, 4, y);
  if (!ok || !validDate(y, m, d)) return false;
  day = dayNumber(y, m, d);
  return true;
}

// HH:MM or HH:MM:SS.
bool parseTime(std::string_view text, std::int64_t& milliseconds) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t pos = 0;
  // Splits on colons into at most three pieces of one or two digits, so "7:05" parses as 07:05:00.
  while (pos <= text.size() && count < 3) {
    std::size_t colon = text.find(':', pos);
    std::string_view piece = text.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    std::int64_t value;
    if (piece.empty() || piece.size() > 2 || !parseInt(piece, value) || value < 0) return false;
    parts[count++] = static_cast<int>(value);
    if (colon == std::string_view::npos) {
      pos = text.size() + 1;
      break;
    }
    pos = colon + 1;
  }
  // pos ends at size+1 only when the last piece had no colon after it, so a fourth piece
  // ("1:2:3:4") or a trailing colon fails.
  if (pos != text.size() + 1 || count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  // E.g. "12:30" gives (12*3600 + 30*60) * 1000 = 45,000,000 ms.
  milliseconds = (parts[0] * 3600LL + parts[1] * 60LL + parts[2]) * 1000LL;
  return true;
}

std::string encodeBcd(const ParadoxField& field, const std::string& text) {
  std::string_view view(text);
  bool negative = false;
  if (!view.empty() && (view[0] == '-' || view[0] == '+')) {
    negative = view[0] == '-';
    view.remove_prefix(1);
  }
  std::string whole, fraction;
  auto point = view.find_first_of(".,");
  whole = std::string(view.substr(0, point));
  if (point != std::string_view::npos) fraction = std::string(view.substr(point + 1));
  auto allDigits = [](const std::string& s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  int decimals = field.decimals;
  // The whole part may use at most 32 - decimals digits and the fraction at most `decimals`, so
  // nothing is rounded or cut.
  if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction) ||
      static_cast<int>(fraction.size()) > decimals || static_cast<int>(whole.size()) > 32 - decimals)
    invalid(field, text, "a number that fits the field");
  fraction.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
  // The whole part is left-padded with zeros so that whole plus padded fraction make exactly 32
  // digits.
  std::string nibbles(32 - static_cast<std::size_t>(decimals) - whole.size(), '0');
  nibbles += whole + fraction;  // 32 digits: nibbles 2..33
  std::string out(17, '\0');
  // The head byte carries a sign flag (0xC0 positive, 0x40 negative) plus the decimals, e.g.
  // "-12.5" with 2 decimals gives 0x42 and the digits ...1250, each XORed with 0x0F.
  out[0] = static_cast<char>((negative ? 0x40 : 0xC0) | decimals);
  int flip = negative ? 0x0F : 0;
  for (int i = 0; i < 32; ++i) {
    int n = (nibbles[static_cast<std::size_t>(i)] - '0') ^ flip;
    int pos = i + 2;
    auto& byte = out[static_cast<std::size_t>(pos / 2)];
    // Even positions fill a byte's high nibble and odd positions its low nibble, keeping the other
    // half intact.
    byte = static_cast<char>(pos % 2 ? (byte & 0xF0) | n : (byte & 0x0F) | (n << 4));
  }
  return out;
}

}  // namespace

char typeLetter(FieldType type) {
  switch (type) {
    case FieldType::Alpha: return 'A';
    case FieldType::Date: return 'D';
    case FieldType::Short: return 'S';
    case FieldType::Long: return 'I';
    case FieldType::Currency: return '$';
    case FieldType::Number: return 'N';
    case FieldType::Logical: return 'L';
    case FieldType::Memo: return 'M';
    case FieldType::Blob: return 'B';
    case FieldType::FormattedMemo: return 'F';
    case FieldType::Ole: return 'O';
    case FieldType::Graphic: return 'G';
    case FieldType::Time: return 'T';
    case FieldType::Timestamp: return '@';
    case FieldType::AutoIncrement: return '+';
    case FieldType::Bcd: return '#';
    case FieldType::Bytes: return 'Y';
  }
  // Reached for values outside the enum's named codes, which is how isKnownType recognises unknown
  // codes.
  return '?';
}

bool isKnownType(std::uint8_t code) { return typeLetter(static_cast<FieldType>(code)) != '?'; }

bool isBlobType(FieldType type) {
  return type == FieldType::Memo || type == FieldType::Blob || type == FieldType::FormattedMemo ||
         type == FieldType::Ole || type == FieldType::Graphic;
}

bool isMemoType(FieldType type) { return type == FieldType::Memo; }

int fixedLength(FieldType type) {
  switch (type) {
    case FieldType::Short: return 2;
    case FieldType::Long:
    case FieldType::AutoIncrement:
    case FieldType::Date:
    case FieldType::Time: return 4;
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Timestamp: return 8;
    case FieldType::Logical: return 1;
    case FieldType::Bcd: return 17;
    default: return 0;
  }
}

// Blob fields test only the 32-bit length in their tail, and a raw shorter than the tail counts as
// blank.
bool isBlank(const ParadoxField& field, std::string_view raw) {
  if (isBlobType(field.type)) {
    if (raw.size() < 10) return true;
    std::string_view tail = raw.substr(raw.size() - 10);
    return allZero(tail.substr(4, 4));
  }
  if (field.type == FieldType::Alpha) return raw.empty() || raw[0] == 0;
  // A BCD value with neither sign flag 0x80 nor 0x40 in its head byte is blank, as is one shorter
  // than 17 bytes.
  if (field.type == FieldType::Bcd) return raw.size() < 17 || (static_cast<unsigned char>(raw[0]) & 0xC0) == 0;
  return allZero(raw);
}

std::optional<std::string> decodeValue(const ParadoxField& field, std::string_view raw, const dbase::CodePage& page,
                                       std::string* unrepresentable) {
  // Blank values return nullopt without setting `unrepresentable`, which tells them apart from
  // bytes that cannot be represented.
  if (isBlank(field, raw)) return std::nullopt;
  auto none = [&](const std::string& what) -> std::optional<std::string> {
    if (unrepresentable) *unrepresentable = what + " in field " + field.name;
    return std::nullopt;
  };
  switch (field.type) {
    case FieldType::Alpha: {
      // Alpha text ends at the first zero byte, or at the field's end when there is none.
      std::size_t end = raw.find('\0');
      return page.toUtf8(raw.substr(0, end));
    }
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoIncrement: return std::to_string(readFlippedInteger(raw));
    case FieldType::Number:
    case FieldType::Currency: return formatDouble(readDouble(raw));
    case FieldType::Date: {
      std::int64_t day = readFlippedInteger(raw);
      // Accepts day numbers 1 (0001-01-01) through the day number of 9999-12-31 and reports
      // anything else as unrepresentable.
      if (day < 1 || day > dayNumber(9999, 12, 31)) return none("date " + std::to_string(day) + " out of range");
      return formatDate(static_cast<std::int32_t>(day));
    }
    case FieldType::Time: {
      std::int64_t ms = readFlippedInteger(raw);
      if (ms < 0 || ms >= kMillisecondsPerDay) return none("time " + std::to_string(ms) + " ms out of range");
      return formatTime(ms);
    }
    case FieldType::Timestamp: {
      double ms = readDouble(raw);
      // Written so that NaN also fails; values below one day (before day 1) or above 1e15 ms are
      // rejected.
      if (!(ms >= kMillisecondsPerDay) || ms > 1e15) return none("timestamp out of range");
      auto whole = static_cast<std::int64_t>(ms);
      // Whole days give the date and the remainder the time of day; fractions of a millisecond are
      // dropped.
      return formatDate(static_cast<std::int32_t>(whole / kMillisecondsPerDay)) + " " +
             formatTime(whole % kMillisecondsPerDay);
    }
    // Only the low seven bits decide: 0x81 reads "T", and 0x80 is "F" but not blank.
    case FieldType::Logical: return (static_cast<unsigned char>(raw[0]) & 0x7F) ? "T" : "F";
    case FieldType::Bcd: {
      auto text = formatBcd(raw);
      return text ? text : none("BCD number with a digit above 9 or more than 32 decimals");
    }
    default: return std::nullopt;
  }
}

std::string encodeValue(const ParadoxField& field, const std::optional<std::string>& value,
                        const dbase::CodePage& page) {
  std::string blank(static_cast<std::size_t>(field.length), '\0');
  // Blob and bytes fields always store zeros here; their data is written by other code.
  if (!value || value->empty() || isBlobType(field.type) || field.type == FieldType::Bytes) return blank;
  if (field.type == FieldType::Alpha) {
    std::string bytes = page.fromUtf8(*value, "field " + field.name);
    // The converted bytes are cut to the field length, and the rest stays zero padding.
    if (bytes.size() > blank.size()) bytes.resize(blank.size());
    std::memcpy(blank.data(), bytes.data(), bytes.size());
    return blank;
  }
  std::string text = trim(*value);
  if (text.empty()) return blank;
  switch (field.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoIncrement: {
      std::int64_t number;
      bool fits = parseInt(text, number);
      std::int64_t limit = field.type == FieldType::Short ? std::numeric_limits<std::int16_t>::max()
                                                          : std::numeric_limits<std::int32_t>::max();
      if (!fits || number > limit || number < -limit) invalid(field, text, "a whole number that fits the field");
      return writeFlippedInteger(number, static_cast<std::size_t>(fixedLength(field.type)));
    }
    case FieldType::Number:
    case FieldType::Currency: {
      double number;
      if (!parseNumber(text, number)) invalid(field, text, "a number");
      return writeDouble(number);
    }
    case FieldType::Date: {
      std::int32_t day;
      if (!parseDate(text, day)) invalid(field, text, "a date (YYYY-MM-DD)");
      return writeFlippedInteger(day, 4);
    }
    case FieldType::Time: {
      std::int64_t ms;
      if (!parseTime(text, ms)) invalid(field, text, "a time (HH:MM:SS)");
      return writeFlippedInteger(ms, 4);
    }
    case FieldType::Timestamp: {
      std::int32_t day;
      std::int64_t ms = 0;
      auto blankAt = text.find(' ');
      if (!parseDate(std::string_view(text).substr(0, blankAt), day) ||
          (blankAt != std::string::npos && !parseTime(trim(text.substr(blankAt + 1)), ms)))
        invalid(field, text, "a date and time (YYYY-MM-DD HH:MM:SS)");
      // Timestamps are stored as milliseconds counted from day 0, e.g. 0001-01-02 00:00:01 gives
      // 2*86400000 + 1000 = 172,801,000.
      return writeDouble(static_cast<double>(day * kMillisecondsPerDay + ms));
    }
    case FieldType::Logical: {
      // Clearing bit 0x20 upper-cases ASCII letters, so "t", "y" and "j" match like "T", "Y" and
      // "J".
      char c = static_cast<char>(text[0] & ~0x20);
      // Only one-character text or the four spelled-out words get past this check; "yes" fails
      // here.
      if (text.size() != 1 && text != "true" && text != "false" && text != "TRUE" && text != "FALSE")
        invalid(field, text, "a logical value (T or F)");
      // "true" and "TRUE" match through their first letter, and "1" or "0" through the explicit
      // comparisons.
      if (c == 'T' || c == 'Y' || c == 'J' || text == "1") return std::string(1, static_cast<char>(0x81));
      if (c == 'F' || c == 'N' || text == "0") return std::string(1, static_cast<char>(0x80));
      invalid(field, text, "a logical value (T or F)");
    }
    case FieldType::Bcd: return encodeBcd(field, text);
    default: return blank;
  }
}

std::int32_t dayNumber(int year, int month, int day) {
  // Days since 1970-01-01 (civil calendar arithmetic), moved to day 1 = 0001-01-01.
  int y = year - (month <= 2 ? 1 : 0);
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  std::int64_t sinceEpoch = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  // E.g. 0001-01-01: y becomes 0, doy 306, doe 306, giving 306 - 719468 + 719163 = 1; 1970-01-01
  // gives 719163.
  return static_cast<std::int32_t>(sinceEpoch + 719163);
}

// Inverse of dayNumber: the same shift puts day 719163 back at 1970-01-01, and the rest is the
// matching civil calendar arithmetic.
void civilDate(std::int32_t dayNumber, int& year, int& month, int& day) {
  std::int64_t z = static_cast<std::int64_t>(dayNumber) - 719163 + 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Months are counted from March inside the computation, so mp 10 and 11 become January and
  // February of the following year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

}  // namespace harvelo::paradox
