#pragma once
#include <cstdint>

namespace harvelo::spreadsheet {

// Bounds on what an .xlsx workbook may unpack to, against zip bombs and runaway files.
struct ReaderLimits {
  // Parts read into memory whole: workbook, relationships, shared strings, styles.
  std::uint64_t maxHeldPartBytes = 100ull << 20;
  // The worksheet part, which is streamed and never held whole.
  std::uint64_t maxSheetBytes = 4ull << 30;
  // Up to this many unpacked bytes a part may expand by any ratio; beyond it the ratio below applies.
  std::uint64_t ratioFreeBytes = 16ull << 20;
  // Unpacked bytes per packed byte, at most.
  std::uint64_t maxExpansionRatio = 250;
};

}  // namespace harvelo::spreadsheet
