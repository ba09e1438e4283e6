#pragma once
// Log capture for the name-list tests.
#include <ostream>
#include <string>
#include <vector>

#include "harvelo/namelist/name_list_state.h"

namespace namelist_test {

struct Line {
  std::string text, category;
  bool operator==(const Line&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Line& l) { return os << "(" << l.category << ") " << l.text; }

struct CapturedLog {
  std::vector<Line> lines;
  harvelo::namelist::LogSink sink() {
    return [this](const std::string& text, const std::string& category) { lines.push_back({text, category}); };
  }
};

}  // namespace namelist_test
