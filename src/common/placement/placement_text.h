#pragma once
// The text form of a stored window placement: ten integers, each followed by a delimiter.
#include <array>
#include <string>
#include <string_view>

namespace harvelo {

// The ten numbers of a Windows window placement, in stored order.
struct WindowPlacementRecord {
  int flags = 0;
  int showCmd = 1;  // 1 shown normally, 2 minimised, 3 maximised
  int minX = 0;
  int minY = 0;
  int maxX = 0;
  int maxY = 0;
  int left = 0;  // normal rectangle; right and bottom lie just outside it
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Takes the next number off the front of `text`: the part before the first `delimiter` is converted and
// `text` becomes what follows the delimiter, cut to 255 characters. Without a delimiter in `text` the whole
// text is converted and `text` stays as it is (so its last number is read again for every later position).
// The conversion skips leading blanks and takes an optional sign; anything else gives `defaultValue`.
int NextPlacementNumber(std::string& text, int defaultValue, std::string_view delimiter);

// `text` followed by `number` in decimal and `delimiter`.
std::string AppendPlacementNumber(std::string text, int number, std::string_view delimiter);

std::string FormatPlacement(const WindowPlacementRecord& record, std::string_view delimiter);
// Missing or damaged numbers take their defaults (showCmd 1, all others 0).
WindowPlacementRecord ParsePlacement(std::string text, std::string_view delimiter);

}  // namespace harvelo
