// Benchmark: writes a worksheet of N rows x 12 columns (libxlsxwriter, constant memory) and reads every
// cell back in row order, the way the import walks a sheet. Prints the time of each phase and the peak
// resident memory of the process.   bench_xlsx_stream [ROWS] [FOLDER]
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/spreadsheet/workbook.h"

namespace {

long peakResidentKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 200000;
  const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
  const std::filesystem::path path = folder / "bench_xlsx_stream.xlsx";
  constexpr long kColumns = 12;

  auto start = std::chrono::steady_clock::now();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Kontakte");
  for (long r = 0; r < rows; ++r) {
    for (long c = 0; c < kColumns; ++c) {
      if (c % 3 == 2) {
        worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), 4930000000.0 + r, nullptr);
      } else {
        const std::string text = "Müller " + std::to_string(r) + "/" + std::to_string(c);
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text.c_str(), nullptr);
      }
    }
  }
  if (workbook_close(book) != LXW_NO_ERROR) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  const double writeSeconds = secondsSince(start);
  const long residentBeforeRead = peakResidentKib();

  start = std::chrono::steady_clock::now();
  std::size_t bytes = 0;
  auto workbook = harvelo::spreadsheet::openWorkbookReadOnly(path);
  auto& contacts = workbook->worksheet("Kontakte");
  for (long r = 1; r <= rows; ++r) {
    for (long c = 1; c <= kColumns; ++c) bytes += contacts.cellText(r, c).size();
  }
  workbook->close();
  const double readSeconds = secondsSince(start);

  std::printf("rows %ld, columns %ld, file %.1f MiB\n", rows, kColumns,
              static_cast<double>(std::filesystem::file_size(path)) / (1 << 20));
  std::printf("write %.2f s, read %.2f s (%.0f rows/s, %zu text bytes)\n", writeSeconds, readSeconds,
              static_cast<double>(rows) / readSeconds, bytes);
  std::printf("peak resident memory: %ld KiB before reading, %ld KiB after\n", residentBeforeRead, peakResidentKib());
  std::filesystem::remove(path);
  return 0;
}
