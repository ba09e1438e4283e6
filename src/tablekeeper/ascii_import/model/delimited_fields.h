#pragma once
// Cutting a line of a delimited text file into fields, as the delimiter page of the ASCII import wizard
// sets it up. Lines are UTF-8; delimiters and the text qualifier are single characters.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tablekeeper/ascii_import/model/grid_row.h"

namespace harvelo::tablekeeper {

struct DelimiterSettings {
  bool tab = false;
  bool semicolon = false;
  bool comma = false;
  bool blank = false;
  bool other = false;
  std::string otherChar;          // one character (UTF-8); only used when `other` is set
  bool ignoreConsecutive = false;
  std::string qualifier = "\"";   // "\"", "'" or "" for {none}
  bool firstRowNames = false;     // "Erste Zeile enthält Feldnamen."
};

// The chosen delimiters in the order TAB, ";", ",", blank, the other character.
std::string DelimiterChars(const DelimiterSettings& settings);

// The fields of a line, cut one after the other until the line is used up, at least once (an empty line gives
// one empty field; a delimiter at the end of the line gives no further field).
std::vector<std::string> SplitDelimitedLine(const DelimiterSettings& settings, std::string_view line);

// The settings worked out once for cutting many lines.
class DelimiterScanner {
 public:
  explicit DelimiterScanner(const DelimiterSettings& settings);
  // SplitDelimitedLine into a row.
  void split(std::string_view line, GridRow& row) const;

 private:
  // Cuts the next field off the front of `line` (the field and the delimiter that ended it). With
  // ignoreConsecutive, delimiters in front of the field are dropped first. A qualifier character toggles
  // "inside quotes" and is dropped; delimiters and line breaks inside quotes belong to the field, and two
  // qualifiers in a row inside quotes are one qualifier character of the field (as CSV writers double it).
  void take(std::string_view& line, std::string& field) const;
  void takeCharacters(std::string_view& line, std::string& field) const;

  DelimiterSettings settings_;
  std::string delimiters_;
  bool ascii_ = true;
  std::array<bool, 256> delimiter_{};
  std::array<bool, 256> qualifier_{};
};

}  // namespace harvelo::tablekeeper
