// libFuzzer target for the .xlsx reader. Input that starts like a zip file is read as a workbook as it
// stands; any other input is cut at "\n--part--\n" into the contents of xl/workbook.xml,
// xl/_rels/workbook.xml.rels, xl/sharedStrings.xml, xl/styles.xml and xl/worksheets/sheet1.xml, which are
// packed (stored, with correct checksums) before reading, so that mutations reach the XML handling.
// Every failure must be a SpreadsheetError.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xlsx_workbook.h"

namespace {

using harvelo::spreadsheet::SpreadsheetError;

std::vector<std::string_view> splitParts(std::string_view input) {
  static constexpr std::string_view kSeparator = "\n--part--\n";
  std::vector<std::string_view> parts;
  while (parts.size() < 4) {
    const auto at = input.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(input);
  return parts;
}

std::vector<std::uint8_t> packParts(std::string_view input) {
  static const char* const kNames[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                       "xl/styles.xml", "xl/worksheets/sheet1.xml"};
  std::vector<std::uint8_t> packed;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
  if (archive == nullptr) {
    if (target) zip_source_free(target);
    zip_error_fini(&error);
    return packed;
  }
  zip_source_keep(target);
  const auto parts = splitParts(input);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    zip_source_t* source = zip_source_buffer(archive, parts[i].data(), parts[i].size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive, kNames[i], source, 0) : -1;
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) zip_discard(archive);
  zip_stat_t stat;
  if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
    packed.resize(stat.size);
    const zip_int64_t got = zip_source_read(target, packed.data(), packed.size());
    packed.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    zip_source_close(target);
  }
  zip_source_free(target);
  zip_error_fini(&error);
  return packed;
}

void readEverything(const std::uint8_t* data, std::size_t size) {
  harvelo::spreadsheet::ReaderLimits limits;
  limits.maxHeldPartBytes = 8u << 20;
  limits.maxSheetBytes = 32u << 20;
  limits.ratioFreeBytes = 1u << 20;
  auto workbook = harvelo::spreadsheet::XlsxWorkbook::openMemory(data, size, "fuzz.xlsx", limits);
  for (const auto& name : workbook->sheetNames()) {
    try {
      auto& sheet = workbook->worksheet(name);
      for (long row = 1; row <= 40; ++row) {
        for (long column = 1; column <= 8; ++column) {
          try {
            sheet.cellText(row, column);
          } catch (const SpreadsheetError&) {
          }
        }
      }
      sheet.cellText(1, 1);  // going back starts the stream again
    } catch (const SpreadsheetError&) {
    }
  }
  workbook->close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
      readEverything(data, size);
    } else {
      const auto packed = packParts(std::string_view(reinterpret_cast<const char*>(data), size));
      if (!packed.empty()) readEverything(packed.data(), packed.size());
    }
  } catch (const SpreadsheetError&) {
  }
  return 0;
}
