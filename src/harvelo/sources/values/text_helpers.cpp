#include "common/text/utf8.h"
#include "harvelo/sources/values/value_helpers.h"

namespace harvelo::sources {
namespace {

std::string doubled(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char ch : text) {
    out += ch;
    if (ch == c) out += c;
  }
  return out;
}

// Without blanks and control characters at either end.
std::string_view trimmedBlanks(std::string_view text) {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string SqlEscape(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\'') quoted += '\\';
    quoted += c;
  }
  return doubled(quoted, '\\');
}

std::string DigitsAfterDollar(std::string& text) {
  const std::size_t dollar = text.find('$');
  if (dollar != std::string::npos) text.erase(0, dollar + 1);
  std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
  return text;
}

std::string ExternalPrefix(std::string_view number, std::string_view prefix, std::string_view outsideLineCode,
                           int minLength) {
  const std::string_view trimmed = trimmedBlanks(number);
  if (trimmed.empty() || trimmed.front() == '+') return std::string(trimmed);
  const bool beginsWithPrefix = number.starts_with(prefix);
  const bool longEnough = minLength > 0 && text::characterCount(number) >= static_cast<std::size_t>(minLength);
  bool external = false;
  if (minLength > 0) {
    external = longEnough && (prefix.empty() || beginsWithPrefix);
  } else {
    external = !prefix.empty() && beginsWithPrefix;
  }
  return external ? std::string(outsideLineCode) + std::string(number) : std::string(number);
}

}  // namespace harvelo::sources
