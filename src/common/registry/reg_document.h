#pragma once
// In-memory form of one registry file: the keys of one root in the text form of a Windows ".reg" export,
// encoded in UTF-8. See docs/registry.md for the format.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/registry/key_path.h"
#include "common/registry/registry_root.h"

namespace harvelo::registry {

enum class ValueKind {
  String,  // "Name"="text" (also read from hex(1):, the same type in byte form)
  Dword,   // "Name"=dword:0000001f
  Other,   // any other type (hex:, hex(2):, hex(7):, hex(b):, ...): kept as written, never interpreted
};

struct RegValue {
  std::string name;  // empty: the key's default value, written "@"
  ValueKind kind = ValueKind::String;
  std::string text;          // String: the text
  std::uint32_t dword = 0;   // Dword: the number
  std::string raw;           // Other: everything after "=" as written
  // Comment lines, and lines that could not be read, that stood just before this value in the file.
  std::vector<std::string> leadingLines;
};

struct RegKey {
  KeyPath path;  // below the root, in the letter case first written
  std::vector<std::string> leadingLines;  // comment and unreadable lines before the "[...]" line
  std::vector<RegValue> values;           // in file order

  RegValue* findValue(std::string_view name);
  const RegValue* findValue(std::string_view name) const;
};

// A line of the file that could not be read; it is kept unchanged in the file.
struct RegProblem {
  std::size_t line = 0;  // 1-based
  std::string message;
};

struct RegDocument {
  std::vector<RegKey> keys;                 // in file order
  std::vector<std::string> trailingLines;   // comment and unreadable lines after the last value
  std::vector<RegProblem> problems;         // found while parsing

  // Index of the key with exactly this path, or nothing.
  std::optional<std::size_t> findKey(const KeyPath& path) const;
  // True when the key has a section of its own or a key below it has one.
  bool keyExists(const KeyPath& path) const;
  // Adds sections for the key and every missing parent; returns the key's index. A new key goes right after
  // the last section below its parent, so a hand-written order is kept.
  std::size_t ensureKey(const KeyPath& path);
  // Removes the key and every key below it; true when something was removed.
  bool removeKey(const KeyPath& path);
  // Names of the keys directly below `path`, sorted without regard to case.
  std::vector<std::string> subKeyNames(const KeyPath& path) const;
};

// The text of an expandable-string value written "hex(2):..." (unexpanded); nothing for other raw values.
std::optional<std::string> expandableStringText(std::string_view raw);

// Reads the text of a registry file of `root`. Never throws for bad content: lines that cannot be read are
// recorded in `problems` and kept unchanged for the next write. Accepts UTF-8 with or without byte-order
// mark, UTF-16LE with byte-order mark (a Windows export), LF or CR LF line ends, HKCU/HKLM/HKCR short forms.
RegDocument parseRegText(std::string_view bytes, RegistryRoot root);

// Writes the document in UTF-8 with LF line ends, starting with the usual header line.
std::string formatRegText(const RegDocument& document, RegistryRoot root);

}  // namespace harvelo::registry
