#include "harvelo/import/csv_import.h"

#include "common/ini/ini_file.h"
#include "common/text/utf8.h"
#include "common/text/windows1252.h"
#include "harvelo/import/import_text.h"

namespace harvelo::import {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
const std::string kWhat = "CSV";

std::string LineProblem(const std::filesystem::path& path, long long line, const std::string& problem) {
  return "CSV file " + path.string() + ", line " + std::to_string(line) + ": " + problem;
}

void CheckLineLength(const std::filesystem::path& path, long long number, std::string_view line) {
  if (line.size() > kMaxCsvLineBytes) {
    throw ImportReadError(LineProblem(path, number, "longer than " + std::to_string(kMaxCsvLineBytes) + " bytes"));
  }
}

// The settings that would make the import misbehave; empty when they are usable.
std::string SettingsProblem(const CsvSettings& s) {
  if (!IsOneCharacter(s.delimiter)) return "[CSV] delimiter \"" + s.delimiter + "\" is not exactly one character";
  if (!s.textMarker.empty() && !IsOneCharacter(s.textMarker))
    return "[CSV] textmarker \"" + s.textMarker + "\" is longer than one character";
  if (s.count > kMaxCsvDelimiterCount)
    return "[CSV] count " + std::to_string(s.count) + " is above " + std::to_string(kMaxCsvDelimiterCount);
  return {};
}

}  // namespace

CsvLineReader::CsvLineReader(const std::filesystem::path& path)
    : path_(path), stream_(path, text_stream_mode::fmOpenRead | text_stream_mode::fmShareDenyWrite) {}

bool CsvLineReader::Eof() {
  try {
    return stream_.Eof();
  } catch (const std::exception& e) {
    throw ImportReadError(e.what());
  }
}

std::string CsvLineReader::ReadLine() {
  std::string line;
  try {
    stream_.ReadLine(line);
  } catch (const std::exception& e) {
    throw ImportReadError(e.what());
  }
  if (++linesRead_ == 1 && line.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) line.erase(0, kUtf8Bom.size());
  return line;
}

CsvEncoding CheckCsvFile(const std::filesystem::path& path, long long startLine) {
  std::unique_ptr<CsvLineReader> reader;
  try {
    reader = std::make_unique<CsvLineReader>(path);
  } catch (const std::exception& e) {
    throw ImportReadError(e.what());
  }
  CsvEncoding encoding = CsvEncoding::Utf8;
  while (!reader->Eof()) {
    const std::string line = reader->ReadLine();
    const long long number = reader->LinesRead();
    if (number < startLine) continue;
    CheckLineLength(path, number, line);
    if (encoding == CsvEncoding::Utf8 && !text::isValidUtf8(line)) encoding = CsvEncoding::Windows1252;
  }
  return encoding;
}

std::string CsvLineText(const std::filesystem::path& path, long long number, std::string line, CsvEncoding encoding) {
  CheckLineLength(path, number, line);
  if (encoding == CsvEncoding::Windows1252) return text::windows1252ToUtf8(line);
  if (!text::isValidUtf8(line)) throw ImportReadError(LineProblem(path, number, "not UTF-8 text"));
  return line;
}

std::string PrepareCsvLine(std::string line, const CsvSettings& settings) {
  const std::size_t present = CountChar(line, settings.delimiter);
  for (std::size_t n = present; static_cast<long long>(n) < settings.count; ++n) line += settings.delimiter;
  if (settings.textMarker != "\"") line = RemoveByte(line, '"');
  return RemoveByte(line, '\'');
}

ImportOutcome ImportCsv(ImportContext& context) {
  engine::Job& job = context.job();
  context.EnableForm(false);
  const CsvSettings settings = ReadCsvSettings(*job.FJobIni);

  // The file is opened and read through before the staging table changes, so that a file that cannot be
  // used leaves the previous staging data in place.
  std::unique_ptr<CsvLineReader> reader;
  std::string problem = SettingsProblem(settings);
  if (problem.empty()) {
    try {
      reader = std::make_unique<CsvLineReader>(settings.path);
    } catch (const std::exception& e) {
      problem = e.what();
    }
  }
  if (!problem.empty()) {
    context.EnableForm(true);
    context.Error("CSV Error: " + problem);
    return ImportOutcome::endedEarly();
  }
  CsvEncoding encoding = CsvEncoding::Utf8;
  try {
    encoding = CheckCsvFile(settings.path, settings.startLine);
  } catch (const ImportReadError& e) {
    return ImportOutcome::readFailed(e.what());
  }

  if (!context.PrepareStaging(kWhat)) {
    context.Error("Error deleting temporary input table for CSV");
    context.EnableForm(true);
    context.Wait();
    return ImportOutcome::endedEarly();
  }
  const ColumnMap& map = settings.map;
  context.Info("Using AKZ " + map.phoneSettings.akz);
  context.Info("Using AREA " + map.phoneSettings.area);
  context.Info("Using LKZ " + map.phoneSettings.lkz);

  const ImportContext::PhoneRule phoneRule = [&](const PhoneField&, const std::string& value) {
    return CsvPhoneRule(value, map.phoneSettings, job.FCountryCodes);
  };
  long long counter = 0;
  try {
    while (!reader->Eof()) {
      context.Pump();
      std::string line = reader->ReadLine();
      if (reader->LinesRead() >= settings.startLine) {
        line = CsvLineText(settings.path, reader->LinesRead(), std::move(line), encoding);
        // Numbered as the file's lines, as the messages about a line ("CSV file ..., line <n>: ...") are.
        context.GuardRecord(reader->LinesRead(), kWhat, [&] {
          const std::vector<std::string> fields =
              SplitFields(settings.delimiter, settings.textMarker, PrepareCsvLine(std::move(line), settings),
                          static_cast<long long>(settings.count) + 1);
          context.WriteRecord(map, [&](int column) {
            if (column < 1 || static_cast<std::size_t>(column) > fields.size()) {
              throw std::runtime_error("Column " + std::to_string(column) + " is not among the " +
                                       std::to_string(fields.size()) + " fields of the line");
            }
            std::string value = TrimText(fields[static_cast<std::size_t>(column) - 1]);
            if (value.find('\0') != std::string::npos) {
              throw std::runtime_error(LineProblem(settings.path, reader->LinesRead(),
                                                   "column " + std::to_string(column) +
                                                       " holds a NUL character, which a phone book cannot store"));
            }
            return value;
          }, phoneRule);
        });
      }
      ++counter;
      context.Counter(counter);
      context.Pump();
    }
  } catch (const ImportReadError& e) {
    return ImportOutcome::readFailed(e.what());
  }
  context.Finish(counter, kWhat);
  context.EnableForm(true);
  return ImportOutcome::complete();
}

}  // namespace harvelo::import
