#pragma once
// The entries a search returned: per entry its DN and, per selected attribute, its values as the server sent
// them (bytes; UTF-8 text for text attributes). Values of attributes that were not selected are not kept.
#include <string>
#include <vector>

namespace harvelo::directory {

struct DirectoryEntry {
  std::string dn;
  std::vector<std::vector<std::string>> values;  // one list per selected attribute, in the order selected
};

}  // namespace harvelo::directory
