#pragma once
// The line model of an INI text: parsing for the reads and the line edits of the writes. Every line that an
// edit does not touch keeps its text.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/ini/ini_file.h"

namespace harvelo::ini_detail {

// The parsed view the reads use: sections and keys by folded name, values already in reader form.
class IniIndex {
 public:
  struct Section {
    std::string name;
    std::vector<std::string> keyNames;  // first spelling, file order, each once
    std::unordered_map<std::string, std::string> values;  // folded key -> reader value (first occurrence)
  };

  const Section* find(std::string_view section) const;
  const std::vector<Section>& sections() const { return sections_; }

 private:
  friend class IniDocument;
  std::vector<Section> sections_;  // first section of each name, file order
  std::unordered_map<std::string, std::size_t> byName_;
};

class IniDocument {
 public:
  // Splits the text into lines; CR LF, LF and a lone CR each end a line. The line ending of the text is
  // the one of its first line end (a text without one gets `fallback`).
  static IniDocument parse(std::string_view utf8, IniLineEnding fallback);

  // The text with every line ended by the document's line ending (also the last one).
  std::string text() const;
  IniLineEnding lineEnding() const { return lineEnding_; }

  IniIndex buildIndex(std::size_t maxValueLength) const;

  // Edits. Names and values are checked first: IniWriteError when they cannot be stored in INI syntax.
  // With `exactValue` the value is written so that the reads return it exactly (quotedWhereNeeded), and a key
  // whose first occurrence already reads as `value` keeps its line as written.
  void setValue(std::string_view section, std::string_view key, std::string_view value, bool exactValue = false);
  void removeKey(std::string_view section, std::string_view key);
  void removeSection(std::string_view section);

 private:
  enum class LineKind { Other, Section, Key };
  struct Line {
    std::string text;
    LineKind kind = LineKind::Other;
    std::string foldedName;      // section or key name, folded
    std::size_t equalsPos = 0;   // key lines: position of the first "="
  };

  static Line classify(std::string text);
  // Index of the first section line of that name, or npos.
  std::size_t findSection(std::string_view foldedSection) const;
  // One past the last line of the section that begins at `header`.
  std::size_t sectionEnd(std::size_t header) const;

  std::vector<Line> lines_;
  IniLineEnding lineEnding_ = IniLineEnding::Crlf;
};

}  // namespace harvelo::ini_detail
