#include "platform/dbase/number_key.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace harvelo::dbase {

namespace {

constexpr int kExponentBias = 0x34;
constexpr int kMaxDigits = 20;
constexpr unsigned char kNegative = 0x80;
constexpr unsigned char kFormBits = 0x01;      // bits 0-1 of byte 1 as the Borland Database Engine writes them
constexpr unsigned char kNegativeForm = 0xFD;  // byte 1 of every negative key it writes

// A key reduced to what its value depends on: sign, exponent of the first significant digit, digits.
struct Value {
  int sign = 0;  // -1, 0 (the value zero, whatever the other bytes say) or 1
  int exponent = 0;
  std::array<unsigned char, kMaxDigits> digits{};
};

Value parse(const char* key) {
  const auto* u = reinterpret_cast<const unsigned char*>(key);
  Value v;
  int count = 0;
  int leadingZeros = 0;
  for (int i = 0; i < kMaxDigits; ++i) {
    unsigned char pair = u[2 + i / 2];
    unsigned char digit = (i % 2 == 0) ? (pair >> 4) : (pair & 0x0F);
    if (count == 0 && digit == 0) {
      ++leadingZeros;
      continue;
    }
    v.digits[static_cast<std::size_t>(count++)] = digit;
  }
  if (count == 0) return v;
  v.sign = (u[1] & kNegative) ? -1 : 1;
  v.exponent = static_cast<int>(u[0]) - kExponentBias - leadingZeros;
  return v;
}

}  // namespace

std::string encodeNumberKey(double value) {
  std::string key(kNumberKeyLength, '\0');
  key[0] = static_cast<char>(kExponentBias);
  key[1] = static_cast<char>(kFormBits);
  if (!std::isfinite(value) || value == 0) return key;
  // to_chars writes "." whatever the process locale says.
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 10);
  if (written.ec != std::errc()) return key;
  std::string text(buffer, written.ptr);
  std::size_t dot = text.find('.');
  std::string digits = text.substr(0, dot) + text.substr(dot + 1);
  std::size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return key;
  int exponent = static_cast<int>(dot) - static_cast<int>(firstNonZero);
  digits = digits.substr(firstNonZero);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.size() > static_cast<std::size_t>(kMaxDigits)) digits.resize(kMaxDigits);
  key[0] = static_cast<char>(kExponentBias + exponent);
  if (value < 0) {
    key[1] = static_cast<char>(kNegativeForm);
  } else {
    std::size_t evenCount = (digits.size() + 1) / 2 * 2;
    key[1] = static_cast<char>((evenCount << 2) | kFormBits);
  }
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int d = digits[i] - '0';
    char& b = key[2 + i / 2];
    b = static_cast<char>(i % 2 == 0 ? (d << 4) : (static_cast<unsigned char>(b) | d));
  }
  return key;
}

double decodeNumberKey(const char* key) {
  Value v = parse(key);
  if (v.sign == 0) return 0;
  std::string text = "0.";
  for (unsigned char d : v.digits) text += static_cast<char>('0' + std::min<unsigned char>(d, 9));
  text += "e" + std::to_string(v.exponent);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return v.sign < 0 ? -value : value;
}

int compareNumberKeys(const char* a, const char* b) {
  Value x = parse(a);
  Value y = parse(b);
  if (x.sign != y.sign) return x.sign < y.sign ? -1 : 1;
  if (x.sign == 0) return 0;
  int c = 0;
  if (x.exponent != y.exponent) {
    c = x.exponent < y.exponent ? -1 : 1;
  } else {
    int m = std::memcmp(x.digits.data(), y.digits.data(), x.digits.size());
    c = m < 0 ? -1 : m > 0 ? 1 : 0;
  }
  return x.sign > 0 ? c : -c;
}

}  // namespace harvelo::dbase
