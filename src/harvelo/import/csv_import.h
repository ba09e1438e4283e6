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

// Reads the whole file once and checks every line from `startLine` on: UTF-8 text of at most
// kMaxCsvLineBytes bytes. Throws ImportReadError naming the file and line.
void CheckCsvFile(const std::filesystem::path& path, long long startLine);
// The check of one line (number `number`) of CheckCsvFile.
void CheckCsvLine(const std::filesystem::path& path, long long number, std::string_view line);

// A line ready for SplitFields: filled up with delimiters to `count`, double quotes removed unless the text
// marker is the double quote, single quotes removed.
std::string PrepareCsvLine(std::string line, const CsvSettings& settings);

// Runs the CSV import of Button1Click.
ImportOutcome ImportCsv(ImportContext& context);

}  // namespace harvelo::import
