#include "platform/dbase/field_codec.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/text/ascii_case.h"
#include "platform/dbase/code_page.h"
#include "platform/dbase/dbase_error.h"

namespace harvelo::dbase {

namespace {

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\0')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\0')) --b;
  return std::string(s.substr(a, b - a));
}

bool validDate(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  int limit = days[m - 1] + ((m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) ? 1 : 0);
  return d <= limit;
}

bool allDigits(std::string_view s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return !s.empty();
}

[[noreturn]] void invalid(const FieldDef& f, std::string_view text, const std::string& why) {
  fail(ErrorCode::ValueInvalid, "field " + f.name + ": \"" + std::string(text) + "\" " + why);
}

}  // namespace

bool isBlankField(std::string_view raw) {
  for (char c : raw)
    if (c != ' ' && c != '\0') return false;
  return true;
}

std::string decodeField(const FieldDef& field, std::string_view raw, const CodePage& page) {
  switch (field.type) {
    case 'C': {
      std::size_t end = raw.size();
      while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0')) --end;
      return page.toUtf8(raw.substr(0, end));
    }
    case 'D': {
      std::string t = trim(raw);
      if (t.size() != 8 || !allDigits(t)) return {};
      return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
    }
    case 'L': {
      char c = raw.empty() ? ' ' : raw[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return "T";
      if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return "F";
      return {};
    }
    default:
      return page.toUtf8(trim(raw));
  }
}

std::string encodeField(const FieldDef& field, std::string_view text, const CodePage& page) {
  const std::size_t width = static_cast<std::size_t>(field.length);
  switch (field.type) {
    case 'C': {
      std::string raw = page.fromUtf8(text, "field " + field.name);
      raw.resize(width, ' ');
      return raw;
    }
    case 'N':
    case 'F': {
      std::string t = trim(text);
      if (t.empty()) return std::string(width, ' ');
      for (auto& c : t)
        if (c == ',') c = '.';
      // from_chars and to_chars: "." whatever the process locale says (Qt programs set the user's locale).
      std::string_view digits(t);
      if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
      double value = 0;
      auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || !std::isfinite(value))
        invalid(field, text, "is not a number");
      char buffer[400];
      auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, field.decimals);
      std::string out(buffer, written.ec == std::errc() ? written.ptr : buffer);
      if (out.empty() || out.size() > width) invalid(field, text, "does not fit " + std::to_string(field.length) + " digits");
      return std::string(width - out.size(), ' ') + out;
    }
    case 'D': {
      std::string t = trim(text);
      if (t.empty()) return std::string(width, ' ');
      std::string ymd;
      if (t.size() == 8 && allDigits(t))
        ymd = t;
      else if (t.size() == 10 && t[4] == '-' && t[7] == '-')
        ymd = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
      else if (t.size() == 10 && t[2] == '.' && t[5] == '.')
        ymd = t.substr(6, 4) + t.substr(3, 2) + t.substr(0, 2);
      if (ymd.size() != 8 || !allDigits(ymd) ||
          !validDate(std::atoi(ymd.substr(0, 4).c_str()), std::atoi(ymd.substr(4, 2).c_str()), std::atoi(ymd.substr(6, 2).c_str())))
        invalid(field, text, "is not a date (YYYY-MM-DD)");
      return ymd;
    }
    case 'L': {
      std::string t = trim(text);
      if (t.empty()) return " ";
      char c = text::asciiUpper(t[0]);
      if (t == "1" || c == 'T' || c == 'Y' || c == 'J') return "T";
      if (t == "0" || c == 'F' || c == 'N') return "F";
      invalid(field, text, "is not a logical value");
    }
    default:
      invalid(field, text, "cannot be set as text in a field of type " + std::string(1, field.type));
  }
}

}  // namespace harvelo::dbase
