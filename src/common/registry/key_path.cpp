#include "common/registry/key_path.h"

#include "common/text/ascii_case.h"

namespace harvelo::registry {

KeyPath splitKeyPath(std::string_view path) {
  KeyPath parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joinKeyPath(const KeyPath& path) {
  std::string joined;
  for (const auto& part : path) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  return joined;
}

bool sameName(std::string_view a, std::string_view b) { return text::equalsIgnoringAsciiCase(a, b); }

bool startsWithPath(const KeyPath& path, const KeyPath& prefix) {
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!sameName(path[i], prefix[i])) return false;
  }
  return true;
}

bool samePath(const KeyPath& a, const KeyPath& b) { return a.size() == b.size() && startsWithPath(a, b); }

}  // namespace harvelo::registry
