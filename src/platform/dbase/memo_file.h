#pragma once
// .dbt memo files. dBase III style: 512-byte blocks, a memo ends with 0x1A 0x1A. dBase IV style: the block
// size stands in the header, each memo starts with FF FF 08 00 and its length (header included).
// New memos are always appended at the end; blocks of replaced memos are not reused (pack compacts).
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dbase/posix_file.h"

namespace harvelo::dbase {

class MemoFile {
 public:
  enum class Style { DBase3, DBase4 };

  // Opens an existing memo file; checks its header.
  MemoFile(const std::filesystem::path& path, bool writable);
  // Creates a new, empty memo file (replacing one that exists), on disk when this returns.
  static void create(const std::filesystem::path& path, Style style, const std::string& tableBaseName,
                     std::uint32_t blockSize = 512);

  Style style() const { return style_; }
  std::uint32_t blockSize() const { return blockSize_; }

  // The memo stored at `block`. Throws MemoCorrupt for blocks outside the file or malformed memos.
  std::string read(std::uint32_t block) const;
  // Appends a memo and returns its first block.
  std::uint32_t append(const std::string& data);
  // Re-reads the next free block from the header (after another process appended).
  void refresh();
  // Puts what was written on disk.
  void sync() { file_.sync(); }
  const PosixFile& file() const { return file_; }

 private:
  PosixFile file_;
  Style style_ = Style::DBase3;
  std::uint32_t blockSize_ = 512;
  std::uint32_t nextFree_ = 1;
};

}  // namespace harvelo::dbase
