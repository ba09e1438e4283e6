#include "common/ini/ini_document.h"

#include "common/ini/ini_value_rules.h"

namespace harvelo::ini_detail {

const IniIndex::Section* IniIndex::find(std::string_view section) const {
  const auto it = byName_.find(foldName(trimBlanks(section)));
  return it == byName_.end() ? nullptr : &sections_[it->second];
}

IniDocument::Line IniDocument::classify(std::string text) {
  Line line;
  line.text = std::move(text);
  const std::string_view body = trimBlanks(line.text);
  if (body.empty() || body.front() == ';') return line;
  if (body.front() == '[') {
    std::string_view name = body.substr(1);
    const auto close = name.find(']');
    if (close != std::string_view::npos) name = name.substr(0, close);
    line.kind = LineKind::Section;
    line.foldedName = foldName(trimBlanks(name));
    return line;
  }
  const auto eq = line.text.find('=');
  if (eq == std::string::npos) return line;
  const std::string_view key = trimBlanks(std::string_view(line.text).substr(0, eq));
  if (key.empty()) return line;
  line.kind = LineKind::Key;
  line.foldedName = foldName(key);
  line.equalsPos = eq;
  return line;
}

IniDocument IniDocument::parse(std::string_view utf8, IniLineEnding fallback) {
  IniDocument doc;
  doc.lineEnding_ = fallback;
  bool endingSeen = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c != '\n' && c != '\r') continue;
    doc.lines_.push_back(classify(std::string(utf8.substr(start, i - start))));
    const bool crlf = c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n';
    if (!endingSeen) {
      doc.lineEnding_ = (c == '\r') ? IniLineEnding::Crlf : IniLineEnding::Lf;
      endingSeen = true;
    }
    if (crlf) ++i;
    start = i + 1;
  }
  if (start < utf8.size()) doc.lines_.push_back(classify(std::string(utf8.substr(start))));
  return doc;
}

std::string IniDocument::text() const {
  const std::string_view eol = lineEnding_ == IniLineEnding::Crlf ? "\r\n" : "\n";
  std::string out;
  std::size_t size = 0;
  for (const auto& line : lines_) size += line.text.size() + eol.size();
  out.reserve(size);
  for (const auto& line : lines_) {
    out += line.text;
    out += eol;
  }
  return out;
}

IniIndex IniDocument::buildIndex(std::size_t maxValueLength) const {
  IniIndex index;
  IniIndex::Section* current = nullptr;  // null before the first section and inside later duplicates
  for (const auto& line : lines_) {
    if (line.kind == LineKind::Section) {
      const auto [it, inserted] = index.byName_.try_emplace(line.foldedName, index.sections_.size());
      if (inserted) {
        const std::string_view body = trimBlanks(line.text);
        std::string_view name = body.substr(1);
        name = name.substr(0, name.find(']'));
        index.sections_.push_back({std::string(trimBlanks(name)), {}, {}});
        current = &index.sections_.back();
      } else {
        current = nullptr;
      }
    } else if (line.kind == LineKind::Key && current != nullptr) {
      const auto [it, inserted] = current->values.try_emplace(
          line.foldedName, readerValue(std::string_view(line.text).substr(line.equalsPos + 1), maxValueLength));
      if (inserted) current->keyNames.emplace_back(trimBlanks(std::string_view(line.text).substr(0, line.equalsPos)));
    }
  }
  return index;
}

std::size_t IniDocument::findSection(std::string_view foldedSection) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::Section && lines_[i].foldedName == foldedSection) return i;
  }
  return std::string::npos;
}

std::size_t IniDocument::sectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != LineKind::Section) ++i;
  return i;
}

namespace {

bool hasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

void checkSectionName(std::string_view section) {
  if (trimBlanks(section).empty() || trimBlanks(section).size() != section.size() || hasLineBreakOrNul(section) ||
      section.find(']') != std::string_view::npos) {
    throw IniWriteError("INI section name \"" + std::string(section) + "\" cannot be written");
  }
}

void checkKeyName(std::string_view section, std::string_view key) {
  if (trimBlanks(key).empty() || trimBlanks(key).size() != key.size() || hasLineBreakOrNul(key) ||
      key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
    throw IniWriteError("INI key name \"" + std::string(key) + "\" in section [" + std::string(section) +
                        "] cannot be written");
  }
}

}  // namespace

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value,
                           bool exactValue) {
  checkSectionName(section);
  checkKeyName(section, key);
  if (hasLineBreakOrNul(value)) {
    throw IniWriteError("value of [" + std::string(section) + "] " + std::string(key) +
                        " holds a line break or NUL character and cannot be written");
  }
  const std::string foldedSection = foldName(section);
  const std::string foldedKey = foldName(key);
  const std::string written = exactValue ? quotedWhereNeeded(value) : std::string(value);
  std::string keyLine = std::string(key) + "=" + written;

  const std::size_t header = findSection(foldedSection);
  if (header == std::string::npos) {
    if (!lines_.empty() && !trimBlanks(lines_.back().text).empty()) lines_.push_back(classify(""));
    lines_.push_back(classify("[" + std::string(section) + "]"));
    lines_.push_back(classify(std::move(keyLine)));
    return;
  }
  const std::size_t end = sectionEnd(header);
  std::size_t insertAt = header + 1;
  for (std::size_t i = header + 1; i < end; ++i) {
    Line& line = lines_[i];
    if (line.kind != LineKind::Key) continue;
    if (line.foldedName == foldedKey) {
      const std::string_view raw = std::string_view(line.text).substr(line.equalsPos + 1);
      if (exactValue && readerValue(raw, std::string::npos) == value) return;  // the value as it was written
      // Keep the key's spelling and the blanks around "="; replace only the value.
      std::size_t valueStart = line.equalsPos + 1;
      while (valueStart < line.text.size() && (line.text[valueStart] == ' ' || line.text[valueStart] == '\t')) {
        ++valueStart;
      }
      line.text = line.text.substr(0, valueStart) + written;
      return;
    }
    insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), classify(std::move(keyLine)));
}

void IniDocument::removeKey(std::string_view section, std::string_view key) {
  const std::size_t header = findSection(foldName(trimBlanks(section)));
  if (header == std::string::npos) return;
  const std::string foldedKey = foldName(trimBlanks(key));
  const std::size_t end = sectionEnd(header);
  std::vector<Line> kept;
  kept.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const bool inSection = i > header && i < end;
    if (inSection && lines_[i].kind == LineKind::Key && lines_[i].foldedName == foldedKey) continue;
    kept.push_back(std::move(lines_[i]));
  }
  lines_ = std::move(kept);
}

void IniDocument::removeSection(std::string_view section) {
  const std::string folded = foldName(trimBlanks(section));
  std::vector<Line> kept;
  kept.reserve(lines_.size());
  bool dropping = false;
  for (auto& line : lines_) {
    if (line.kind == LineKind::Section) dropping = line.foldedName == folded;
    if (!dropping) kept.push_back(std::move(line));
  }
  lines_ = std::move(kept);
}

}  // namespace harvelo::ini_detail
