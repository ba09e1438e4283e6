#pragma once
// The .mb file of a Paradox table: memo and blob data that does not fit into a field's leader.
//
// A blob field in a record is a leader (a copy of the first bytes of the data) followed by ten bytes,
// little-endian: the offset of the data's block in the .mb file with an index in its low byte, the data's
// length and a modification number. Offset 0 means the data lies wholly in the leader. The file is a 4 KiB
// header block followed by blocks of 4 KiB multiples: type 2 holds one blob (a 9-byte head, then the data),
// type 3 holds up to 64 small blobs (a 12-byte head, 64 five-byte pointers used from the last one down,
// data in 16-byte chunks from offset 0x150). Graphic blobs carry 8 bytes before the picture, counted in
// their length.
//
// New data is always appended in new blocks at the end; blocks of existing blobs are never touched.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbase/posix_file.h"

namespace harvelo::paradox {

class MbFile {
 public:
  // Opens an existing .mb file and checks its header (MemoCorrupt naming the file when it is not one).
  MbFile(const std::filesystem::path& path, bool writable);
  // Writes a new, empty .mb file (header block only), replacing one that exists.
  static void create(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return file_.path(); }

  // The data a blob field's bytes (leader and ten-byte tail) point to; for graphic fields without the
  // eight bytes in front of the picture. MemoCorrupt naming the file and what was wrong for pointers
  // outside the file, wrong block types or lengths that do not agree.
  std::string read(std::string_view fieldBytes, bool graphic) const;
  // The data of a blob field that needs no .mb file (blank, or wholly in the leader); std::nullopt when
  // the data lies in the file.
  static std::optional<std::string> readFromLeader(std::string_view fieldBytes, bool graphic);

  // Stores data for a blob field of `fieldLength` bytes (leader + 10) and returns the field's bytes.
  // Data that fits the leader is kept there alone. The header's modification count is written by flush().
  std::string store(std::string_view data, int fieldLength, bool graphic);
  // The field's bytes for data that fits the leader (InvalidParameter when it does not).
  static std::string storeInLeader(std::string_view data, int fieldLength, bool graphic);
  void flush();

 private:
  std::uint64_t appendBlock(const std::string& block);

  dbase::PosixFile file_;
  std::uint64_t size_ = 0;
  std::uint16_t modification_ = 0;
  bool dirty_ = false;
  // The sub-allocated block being filled by store() (0: none).
  std::uint64_t openBlock_ = 0;
  int nextEntry_ = -1;    // the next pointer entry to use, counted down from 63
  int nextChunk_ = 0;     // the next free 16-byte chunk
};

}  // namespace harvelo::paradox
