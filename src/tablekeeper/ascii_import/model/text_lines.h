#pragma once
// A text file as the ASCII import reads it: the whole file as a list of lines. CR LF, CR or LF end a line;
// a final line end adds no empty line. The file is UTF-8 when it is valid UTF-8 (a byte-order mark is
// dropped), otherwise Windows-1252; the lines are UTF-8.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harvelo::tablekeeper {

// The lines, kept in one piece of text.
class TextLines {
 public:
  TextLines() = default;
  explicit TextLines(const std::vector<std::string>& lines);

  std::size_t size() const { return bounds_.size(); }
  bool empty() const { return bounds_.empty(); }
  std::string_view operator[](std::size_t i) const {
    return std::string_view(text_).substr(bounds_[i].first, bounds_[i].second);
  }
  std::vector<std::string> toVector() const;

  bool windows1252 = false;  // the file was not UTF-8

 private:
  friend TextLines readTextLines(const std::filesystem::path& file);
  std::string text_;
  std::vector<std::pair<std::size_t, std::size_t>> bounds_;  // start and length of each line
};

// Throws dbase::DbaseError (FileNotFound, ReadError) naming the file when it cannot be read.
TextLines readTextLines(const std::filesystem::path& file);

// The number of characters (code points) of UTF-8 text.
std::size_t characterCount(std::string_view text);

}  // namespace harvelo::tablekeeper
