#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace harvelo::registry {

// A key path split at "\"; empty parts (leading, trailing or doubled separators) are dropped, so
// "\Software\X\" and "Software\X" name the same key. The empty list is the root key.
using KeyPath = std::vector<std::string>;

KeyPath splitKeyPath(std::string_view path);
std::string joinKeyPath(const KeyPath& path);

// Registry names compare without regard to ASCII letter case.
bool sameName(std::string_view a, std::string_view b);
// True when `path` is `prefix` or lies below it.
bool startsWithPath(const KeyPath& path, const KeyPath& prefix);
bool samePath(const KeyPath& a, const KeyPath& b);

}  // namespace harvelo::registry
