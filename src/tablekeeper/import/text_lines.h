#pragma once
// A text file as the ASCII import reads it: the whole file as a list of lines. CR LF, CR or LF end a line;
// a final line end adds no empty line. The file is UTF-8 when it is valid UTF-8 (a byte-order mark is
// dropped), otherwise Windows-1252; the lines are UTF-8.
#include <filesystem>
#include <string>
#include <vector>

namespace harvelo::tablekeeper {

struct TextLines {
  std::vector<std::string> lines;
  bool windows1252 = false;  // the file was not UTF-8
};

// Throws dbase::DbaseError (FileNotFound, ReadError) naming the file when it cannot be read.
TextLines readTextLines(const std::filesystem::path& file);

// The number of characters (code points) of UTF-8 text.
std::size_t characterCount(std::string_view text);

}  // namespace harvelo::tablekeeper
