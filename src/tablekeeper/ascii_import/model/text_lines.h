#pragma once
// A text file as the ASCII import reads it: the whole file as a list of lines. CR LF, CR or LF end a line;
// a final line end adds no empty line, and empty lines at the end of the file are no lines (they hold no
// record; an export ends with one). The file is UTF-8 when it is valid UTF-8 (a byte-order mark is
// dropped), otherwise Windows-1252; the lines are UTF-8.
//
// The lines can be taken together into records (groupRecords): a line break inside a quoted value belongs
// to the value, as CSV writers put memo texts, so such a record runs on over the next line, line end and all.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harvelo::tablekeeper {

// The lines (or records), kept in one piece of text.
class TextLines {
 public:
  TextLines() = default;
  // Lines already split (tests); they are kept as if each had ended with LF.
  explicit TextLines(const std::vector<std::string>& lines);

  // The records: one per line until groupRecords takes lines together.
  std::size_t size() const { return bounds_.size(); }
  bool empty() const { return bounds_.empty(); }
  std::string_view operator[](std::size_t i) const {
    return std::string_view(text_).substr(bounds_[i].first, bounds_[i].second);
  }
  std::vector<std::string> toVector() const;

  // Takes the lines together into records for the text qualifier `qualifier` (one character; empty: every
  // line is a record): a line in which a quoted value is still open at its end (an odd number of
  // qualifiers since the record began) runs on with the next line. Can be called again with another
  // qualifier.
  void groupRecords(std::string_view qualifier);
  // The number of the line (1-based) on which record `i` begins.
  std::size_t lineNumberOf(std::size_t i) const { return bounds_.empty() ? 0 : firstLine_[i] + 1; }

  bool windows1252 = false;  // the file was not UTF-8

 private:
  friend TextLines readTextLines(const std::filesystem::path& file);
  std::string text_;
  std::vector<std::pair<std::size_t, std::size_t>> lines_;   // start and length of each line
  std::vector<std::pair<std::size_t, std::size_t>> bounds_;  // start and length of each record
  std::vector<std::size_t> firstLine_;                        // the first line of each record (0-based)
};

// Throws dbase::DbaseError (FileNotFound, ReadError) naming the file when it cannot be read.
TextLines readTextLines(const std::filesystem::path& file);

// The number of characters (code points) of UTF-8 text.
std::size_t characterCount(std::string_view text);

}  // namespace harvelo::tablekeeper
