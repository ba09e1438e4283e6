#include "common/registry/reg_document.h"

#include <algorithm>
#include <cstdio>

#include "common/text/ascii_case.h"
#include "common/text/utf16.h"

namespace harvelo::registry {

using text::utf16leToUtf8;
using text::utf8ToUtf16le;

RegValue* RegKey::findValue(std::string_view name) {
  for (auto& value : values) {
    if (sameName(value.name, name)) return &value;
  }
  return nullptr;
}

const RegValue* RegKey::findValue(std::string_view name) const {
  return const_cast<RegKey*>(this)->findValue(name);
}

std::optional<std::size_t> RegDocument::findKey(const KeyPath& path) const {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (samePath(keys[i].path, path)) return i;
  }
  return std::nullopt;
}

bool RegDocument::keyExists(const KeyPath& path) const {
  if (path.empty()) return true;
  return std::any_of(keys.begin(), keys.end(), [&](const RegKey& key) { return startsWithPath(key.path, path); });
}

std::size_t RegDocument::ensureKey(const KeyPath& path) {
  if (auto found = findKey(path)) return *found;
  if (path.empty()) {
    keys.insert(keys.begin(), RegKey{});
    return 0;
  }
  // A key implied by keys below it gets its section right before the first of them.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (startsWithPath(keys[i].path, path)) {
      RegKey key;
      key.path = path;
      keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(i), std::move(key));
      KeyPath parent(path.begin(), path.end() - 1);
      if (!parent.empty() && !findKey(parent)) ensureKey(parent);
      return *findKey(path);
    }
  }
  KeyPath parent(path.begin(), path.end() - 1);
  if (!parent.empty()) ensureKey(parent);
  std::size_t insertAt = keys.size();
  if (!parent.empty()) {
    for (std::size_t i = keys.size(); i-- > 0;) {
      if (startsWithPath(keys[i].path, parent)) {
        insertAt = i + 1;
        break;
      }
    }
  }
  RegKey key;
  key.path = path;
  keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(key));
  return insertAt;
}

bool RegDocument::removeKey(const KeyPath& path) {
  auto removed = std::erase_if(keys, [&](const RegKey& key) { return startsWithPath(key.path, path); });
  return removed > 0;
}

std::vector<std::string> RegDocument::subKeyNames(const KeyPath& path) const {
  std::vector<std::string> names;
  for (const auto& key : keys) {
    if (key.path.size() <= path.size() || !startsWithPath(key.path, path)) continue;
    const std::string& name = key.path[path.size()];
    bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, name); });
    if (!known) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(text::asciiLower(x)) < static_cast<unsigned char>(text::asciiLower(y));
    });
  });
  return names;
}

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

std::string_view trim(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && sameName(s.substr(0, prefix.size()), prefix);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string toUtf8Text(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    return utf16leToUtf8(bytes.substr(2));
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return std::string(bytes);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Reads a quoted text starting at s[pos] == '"'; "\\" and "\"" are escapes, any other backslash stays as it is.
// Returns the position after the closing quote, or nothing when the closing quote is missing.
std::optional<std::size_t> readQuoted(std::string_view s, std::size_t pos, std::string& out) {
  ++pos;
  while (pos < s.size()) {
    char c = s[pos];
    if (c == '"') return pos + 1;
    if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
      out += s[pos + 1];
      pos += 2;
      continue;
    }
    out += c;
    ++pos;
  }
  return std::nullopt;
}

// Parses "hex(...):aa,bb,..." into its bytes; nothing when the byte list is malformed.
std::optional<std::string> hexBytes(std::string_view data) {
  std::size_t colon = data.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string bytes;
  std::string_view list = trim(data.substr(colon + 1));
  if (list.empty()) return bytes;
  std::size_t pos = 0;
  while (true) {
    std::size_t comma = list.find(',', pos);
    std::string_view item = trim(list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    if (item.size() != 2 || hexDigit(item[0]) < 0 || hexDigit(item[1]) < 0) return std::nullopt;
    bytes += static_cast<char>(hexDigit(item[0]) * 16 + hexDigit(item[1]));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return bytes;
}

std::string stringFromUtf16Bytes(std::string_view bytes) {
  std::string text = utf16leToUtf8(bytes);
  if (!text.empty() && text.back() == '\0') text.pop_back();  // the terminating null of the stored form
  return text;
}

// The part of a value line before its data: the name and where the data starts, or an error.
struct ValueHead {
  std::string name;
  std::size_t dataStart = 0;
  std::string error;
};

ValueHead readValueHead(std::string_view line) {
  ValueHead head;
  std::size_t pos = 0;
  if (!line.empty() && line[0] == '@') {
    pos = 1;
  } else if (!line.empty() && line[0] == '"') {
    auto end = readQuoted(line, 0, head.name);
    if (!end) {
      head.error = "the value name has no closing quote";
      return head;
    }
    pos = *end;
  } else {
    head.error = "expected a [key] line, a \"Name\"=value line, an @=value line or a ; comment";
    return head;
  }
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos >= line.size() || line[pos] != '=') {
    head.error = "expected \"=\" after the value name";
    return head;
  }
  head.dataStart = pos + 1;
  return head;
}

struct ParsedValue {
  std::optional<RegValue> value;
  std::string error;
};

ParsedValue parseValueLine(std::string_view line) {
  ParsedValue result;
  ValueHead head = readValueHead(line);
  if (!head.error.empty()) {
    result.error = head.error;
    return result;
  }
  RegValue value;
  value.name = std::move(head.name);
  std::string_view data = trim(line.substr(head.dataStart));
  if (!data.empty() && data[0] == '"') {
    auto end = readQuoted(data, 0, value.text);
    if (!end) {
      result.error = "the text has no closing quote";
      return result;
    }
    if (!trim(data.substr(*end)).empty()) {
      result.error = "unexpected characters after the closing quote";
      return result;
    }
    value.kind = ValueKind::String;
  } else if (startsWithNoCase(data, "dword:")) {
    std::string_view digits = data.substr(6);
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigit(c) >= 0; })) {
      result.error = "a dword value needs 1 to 8 hexadecimal digits";
      return result;
    }
    std::uint32_t number = 0;
    for (char c : digits) number = number * 16 + static_cast<std::uint32_t>(hexDigit(c));
    value.kind = ValueKind::Dword;
    value.dword = number;
  } else if (data == "-") {
    result.error = "deletion lines (\"Name\"=-) do not belong in a stored registry file";
    return result;
  } else if (startsWithNoCase(data, "hex")) {
    auto bytes = hexBytes(data);
    if (!bytes) {
      result.error = "a hex value needs a list of two-digit hexadecimal bytes separated by commas";
      return result;
    }
    if (startsWithNoCase(data, "hex(1):")) {
      value.kind = ValueKind::String;
      value.text = stringFromUtf16Bytes(*bytes);
    } else {
      value.kind = ValueKind::Other;
      value.raw = std::string(data);
    }
  } else {
    result.error = "unknown value type (expected \"text\", dword: or hex:)";
    return result;
  }
  result.value = std::move(value);
  return result;
}

struct ParsedHeader {
  std::optional<KeyPath> path;
  std::string error;
};

ParsedHeader parseHeaderLine(std::string_view line, RegistryRoot root) {
  ParsedHeader result;
  if (line.size() < 2 || line.back() != ']') {
    result.error = "a key line must end with \"]\"";
    return result;
  }
  std::string_view inner = line.substr(1, line.size() - 2);
  if (!inner.empty() && inner[0] == '-') {
    result.error = "deletion lines ([-...]) do not belong in a stored registry file";
    return result;
  }
  std::size_t slash = inner.find('\\');
  std::string_view rootPart = inner.substr(0, slash);
  if (!registryRootMatches(root, rootPart)) {
    result.error = "the key does not start with " + std::string(registryRootName(root)) + "\\";
    return result;
  }
  result.path = slash == std::string_view::npos ? KeyPath{} : splitKeyPath(inner.substr(slash + 1));
  return result;
}

void appendLines(std::vector<std::string>& to, std::vector<std::string>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}

}  // namespace

std::optional<std::string> expandableStringText(std::string_view raw) {
  if (!startsWithNoCase(raw, "hex(2):")) return std::nullopt;
  auto bytes = hexBytes(raw);
  if (!bytes) return std::nullopt;
  return stringFromUtf16Bytes(*bytes);
}

RegDocument parseRegText(std::string_view bytes, RegistryRoot root) {
  RegDocument doc;
  std::vector<std::string> lines = splitLines(toUtf8Text(bytes));
  std::vector<std::string> pending;  // lines kept for the next key or value
  constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
  std::size_t current = kNoKey;
  bool inUnreadableSection = false;
  bool firstContent = true;

  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = trim(lines[i]);
    if (line.empty()) continue;
    if (firstContent) {
      firstContent = false;
      if (line == kHeader || line == "REGEDIT4") continue;
    }
    if (line[0] == ';') {
      pending.emplace_back(line);
      continue;
    }
    if (line[0] == '[') {
      ParsedHeader header = parseHeaderLine(line, root);
      if (!header.path) {
        doc.problems.push_back({i + 1, header.error});
        pending.emplace_back(line);
        current = kNoKey;
        inUnreadableSection = true;
        continue;
      }
      inUnreadableSection = false;
      // A key written a second time gets its values merged into its first section. Its own section stays
      // only to hold the lines kept before it, so they keep their place in the file.
      auto found = doc.findKey(*header.path);
      if (!found || !pending.empty()) {
        RegKey key;
        key.path = std::move(*header.path);
        appendLines(key.leadingLines, pending);
        doc.keys.push_back(std::move(key));
      }
      current = found ? *found : doc.keys.size() - 1;
      continue;
    }

    // A value line; hex data may continue over further lines that end with a backslash.
    std::size_t firstLine = i;
    std::string joined(line);
    ValueHead head = readValueHead(joined);
    bool isHex = head.error.empty() && startsWithNoCase(trim(std::string_view(joined).substr(head.dataStart)), "hex");
    while (isHex && !joined.empty() && joined.back() == '\\' && i + 1 < lines.size()) {
      joined.pop_back();
      joined += trim(lines[++i]);
    }
    auto keepVerbatim = [&] {
      for (std::size_t k = firstLine; k <= i; ++k) pending.emplace_back(trim(lines[k]));
    };
    if (inUnreadableSection) {
      keepVerbatim();
      continue;
    }
    if (current == kNoKey) {
      doc.problems.push_back({firstLine + 1, "value line before the first [key] line"});
      keepVerbatim();
      continue;
    }
    ParsedValue parsed = parseValueLine(joined);
    if (!parsed.value) {
      doc.problems.push_back({firstLine + 1, parsed.error});
      keepVerbatim();
      continue;
    }
    RegKey& key = doc.keys[current];
    if (RegValue* existing = key.findValue(parsed.value->name)) {
      // As on import of such a file, a later line for the same name wins.
      std::vector<std::string> keptLines = std::move(existing->leadingLines);
      std::string keptName = std::move(existing->name);
      *existing = std::move(*parsed.value);
      existing->leadingLines = std::move(keptLines);
      existing->name = std::move(keptName);
      appendLines(existing->leadingLines, pending);
    } else {
      appendLines(parsed.value->leadingLines, pending);
      key.values.push_back(std::move(*parsed.value));
    }
  }
  doc.trailingLines = std::move(pending);
  return doc;
}

namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string hexList(std::string_view prefix, std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out(prefix);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += (i % 20 == 0) ? ",\\\n  " : ",";
    auto b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

std::string formatData(const RegValue& value) {
  switch (value.kind) {
    case ValueKind::String:
      if (value.text.find_first_of("\r\n") != std::string::npos) {
        // A line break cannot stand in the quoted form; the byte form keeps the text and its type.
        return hexList("hex(1):", utf8ToUtf16le(value.text) + std::string(2, '\0'));
      }
      return quoted(value.text);
    case ValueKind::Dword: {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "dword:%08x", value.dword);
      return buffer;
    }
    case ValueKind::Other:
      return value.raw;
  }
  return {};
}

void writeLines(std::string& out, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    out += line;
    out += '\n';
  }
}

}  // namespace

std::string formatRegText(const RegDocument& document, RegistryRoot root) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& key : document.keys) {
    out += '\n';
    writeLines(out, key.leadingLines);
    out += '[';
    out += registryRootName(root);
    for (const auto& part : key.path) {
      out += '\\';
      out += part;
    }
    out += "]\n";
    for (const auto& value : key.values) {
      writeLines(out, value.leadingLines);
      out += value.name.empty() ? std::string("@") : quoted(value.name);
      out += '=';
      out += formatData(value);
      out += '\n';
    }
  }
  if (!document.trailingLines.empty()) {
    out += '\n';
    writeLines(out, document.trailingLines);
  }
  return out;
}

}  // namespace harvelo::registry
