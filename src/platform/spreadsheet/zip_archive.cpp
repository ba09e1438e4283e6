#include "platform/spreadsheet/zip_archive.h"

#include <zip.h>

#include "platform/spreadsheet/spreadsheet_error.h"

namespace harvelo::spreadsheet {

namespace {

std::string zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

ZipPartReader::ZipPartReader(zip_file* file, std::string partName, std::uint64_t packedSize,
                             std::uint64_t maxBytes, const ReaderLimits& limits)
    : file_(file), partName_(std::move(partName)), packedSize_(packedSize), maxBytes_(maxBytes), limits_(limits) {}

ZipPartReader::~ZipPartReader() { zip_fclose(file_); }

std::size_t ZipPartReader::read(char* buffer, std::size_t size) {
  const zip_int64_t got = zip_fread(file_, buffer, size);
  if (got < 0) {
    throw SpreadsheetError("part " + partName_ + " is damaged: " + zip_error_strerror(zip_file_get_error(file_)));
  }
  unpacked_ += static_cast<std::uint64_t>(got);
  if (unpacked_ > maxBytes_) {
    throw SpreadsheetError("part " + partName_ + " unpacks to more than " + std::to_string(maxBytes_) +
                           " bytes; the workbook is refused (zip bomb?)");
  }
  if (unpacked_ > limits_.ratioFreeBytes && unpacked_ / std::max<std::uint64_t>(packedSize_, 1) >
                                                limits_.maxExpansionRatio) {
    throw SpreadsheetError("part " + partName_ + " expands more than " + std::to_string(limits_.maxExpansionRatio) +
                           " times (" + std::to_string(packedSize_) + " packed bytes); the workbook is refused (zip bomb?)");
  }
  return static_cast<std::size_t>(got);
}

ZipArchive::ZipArchive(zip* archive, std::string label, const ReaderLimits& limits)
    : archive_(archive), label_(std::move(label)), limits_(limits) {}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

std::unique_ptr<ZipArchive> ZipArchive::openFile(const std::filesystem::path& path, const ReaderLimits& limits) {
  int code = 0;
  zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    throw SpreadsheetError(path.string() + " is not a readable .xlsx workbook: " + zipErrorText(code));
  }
  return std::unique_ptr<ZipArchive>(new ZipArchive(archive, path.string(), limits));
}

std::unique_ptr<ZipArchive> ZipArchive::openMemory(const void* data, std::size_t size, std::string label,
                                                   const ReaderLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  zip* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (source != nullptr) zip_source_free(source);
    throw SpreadsheetError(label + " is not a readable .xlsx workbook: " + text);
  }
  zip_error_fini(&error);
  return std::unique_ptr<ZipArchive>(new ZipArchive(archive, std::move(label), limits));
}

bool ZipArchive::hasPart(const std::string& partName) const {
  return zip_name_locate(archive_, partName.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::unique_ptr<ZipPartReader> ZipArchive::openPart(const std::string& partName, std::uint64_t maxBytes) const {
  const zip_int64_t index = zip_name_locate(archive_, partName.c_str(), ZIP_FL_NOCASE);
  if (index < 0) throw SpreadsheetError(label_ + " lacks the part " + partName);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
    throw SpreadsheetError(label_ + ": part " + partName + " cannot be examined: " + zip_strerror(archive_));
  }
  zip_file* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) {
    throw SpreadsheetError(label_ + ": part " + partName + " cannot be opened: " + zip_strerror(archive_));
  }
  return std::make_unique<ZipPartReader>(file, label_ + ":" + partName, stat.comp_size, maxBytes, limits_);
}

}  // namespace harvelo::spreadsheet
