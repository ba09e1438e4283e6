#pragma once
// The CSV import: the file [CSV] pfad, read line by line, each line from [CSV] start_zeile on split into
// fields and written as one staging record.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/text_stream.h"
#include "harvelo/import/import_context.h"
#include "harvelo/import/import_outcome.h"

namespace harvelo::import {

// Lines longer than this many bytes are refused: no staging record needs more.
inline constexpr std::size_t kMaxCsvLineBytes = 64 * 1024;
// Highest [CSV] count accepted (every line is filled up to this many delimiters).
inline constexpr int kMaxCsvDelimiterCount = 16384;

// Lines of a CSV file; a UTF-8 byte-order mark in front of the first line is dropped. Failures to read
// are ImportReadErrors naming the file.
class CsvLineReader {
 public:
  // Throws ETextStreamException when the file cannot be opened.
  explicit CsvLineReader(const std::filesystem::path& path);
  bool Eof();
  std::string ReadLine();
  long long LinesRead() const { return linesRead_; }

 private:
  std::filesystem::path path_;
  TTextStream stream_;
  long long linesRead_ = 0;
};

// The text encoding of a CSV file's imported lines: UTF-8 when each of them is valid UTF-8, Windows-1252
// otherwise (Excel on Windows writes CSV files in the ANSI code page).
enum class CsvEncoding { Utf8, Windows1252 };

// Reads the whole file once, checks that every line from `startLine` on is at most kMaxCsvLineBytes long and
// tells the encoding of those lines. Throws ImportReadError naming the file and line.
CsvEncoding CheckCsvFile(const std::filesystem::path& path, long long startLine);
// Line `number` as UTF-8 text, read in `encoding` and checked as CheckCsvFile checks it (the file may have
// changed since). Throws ImportReadError naming the file and line.
std::string CsvLineText(const std::filesystem::path& path, long long number, std::string line, CsvEncoding encoding);

// A line ready for SplitFields: filled up with delimiters to `count`, double quotes removed unless the text
// marker is the double quote, single quotes removed.
std::string PrepareCsvLine(std::string line, const CsvSettings& settings);

// Runs the CSV import of Button1Click.
ImportOutcome ImportCsv(ImportContext& context);

}  // namespace harvelo::import
