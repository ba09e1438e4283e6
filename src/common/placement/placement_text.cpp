#include "common/placement/placement_text.h"

#include <charconv>

namespace harvelo {
namespace {

int toIntOr(std::string_view part, int defaultValue) {
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  if (!part.empty() && part.front() == '+') {
    part.remove_prefix(1);
    if (!part.empty() && part.front() == '-') return defaultValue;  // one sign at most
  }
  int value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || error != std::errc() || end != part.data() + part.size()) return defaultValue;
  return value;
}

}  // namespace

int NextPlacementNumber(std::string& text, int defaultValue, std::string_view delimiter) {
  std::size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
  if (at == std::string::npos) return toIntOr(text, defaultValue);
  int value = toIntOr(std::string_view(text).substr(0, at), defaultValue);
  text = text.substr(at + delimiter.size(), 255);
  return value;
}

std::string AppendPlacementNumber(std::string text, int number, std::string_view delimiter) {
  text += std::to_string(number);
  text += delimiter;
  return text;
}

std::string FormatPlacement(const WindowPlacementRecord& r, std::string_view delimiter) {
  std::string text;
  for (int number : {r.flags, r.showCmd, r.minX, r.minY, r.maxX, r.maxY, r.left, r.top, r.right, r.bottom}) {
    text = AppendPlacementNumber(std::move(text), number, delimiter);
  }
  return text;
}

WindowPlacementRecord ParsePlacement(std::string text, std::string_view delimiter) {
  WindowPlacementRecord r;
  for (int* field : {&r.flags, &r.showCmd, &r.minX, &r.minY, &r.maxX, &r.maxY, &r.left, &r.top, &r.right,
                     &r.bottom}) {
    *field = NextPlacementNumber(text, field == &r.showCmd ? 1 : 0, delimiter);
  }
  return r;
}

}  // namespace harvelo
