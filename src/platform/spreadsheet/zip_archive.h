#pragma once
// Read-only access to the parts of a zip package through libzip, with the unpacked size of each part
// checked against ReaderLimits while it is read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/spreadsheet/reader_limits.h"

struct zip;
struct zip_file;

namespace harvelo::spreadsheet {

class ZipPartReader {
 public:
  ZipPartReader(zip_file* file, std::string partName, std::uint64_t packedSize, std::uint64_t maxBytes,
                const ReaderLimits& limits);
  ~ZipPartReader();
  ZipPartReader(const ZipPartReader&) = delete;
  ZipPartReader& operator=(const ZipPartReader&) = delete;

  // Reads up to size bytes; 0 at the end of the part. Throws SpreadsheetError for a damaged part or one that
  // unpacks beyond the limits.
  std::size_t read(char* buffer, std::size_t size);
  const std::string& partName() const { return partName_; }

 private:
  zip_file* file_;
  std::string partName_;
  std::uint64_t packedSize_;
  std::uint64_t maxBytes_;
  ReaderLimits limits_;
  std::uint64_t unpacked_ = 0;
};

class ZipArchive {
 public:
  // Opens a zip file, or a zip held in memory (the bytes must outlive the archive). `label` names the
  // workbook in messages. Throws SpreadsheetError when it is no readable zip.
  static std::unique_ptr<ZipArchive> openFile(const std::filesystem::path& path, const ReaderLimits& limits);
  static std::unique_ptr<ZipArchive> openMemory(const void* data, std::size_t size, std::string label,
                                                const ReaderLimits& limits);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool hasPart(const std::string& partName) const;
  // Opens a part for reading (names compared without regard to case). maxBytes: maxHeldPartBytes or
  // maxSheetBytes of the limits. Throws SpreadsheetError when the part is missing or cannot be opened.
  std::unique_ptr<ZipPartReader> openPart(const std::string& partName, std::uint64_t maxBytes) const;

  const std::string& label() const { return label_; }
  const ReaderLimits& limits() const { return limits_; }

 private:
  ZipArchive(zip* archive, std::string label, const ReaderLimits& limits);
  zip* archive_;
  std::string label_;
  ReaderLimits limits_;
};

}  // namespace harvelo::spreadsheet
