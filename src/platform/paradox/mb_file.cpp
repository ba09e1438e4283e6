/*
 * Reads and writes the blob file that holds memo and blob data too long for a field's leader. The
 * constructor checks the header block and loads its modification count. read() follows the pointer
 * in a field's ten-byte tail to a single-blob block (type 2) or a sub-allocated block (type 3).
 * store() appends new blocks at the end of the file, fills one open sub-allocated block until its
 * entries or chunks run out, and increments the modification count in memory. flush() writes that
 * count back into the header.
 */
#include "platform/paradox/mb_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dbase/dbase_error.h"
#include "platform/dbase/little_endian.h"

namespace harvelo::paradox {

using dbase::ErrorCode;
using dbase::fail;
using dbase::get16;
using dbase::get32;
using dbase::put16;
using dbase::put32;

namespace {

constexpr std::uint64_t kBlockSize = 4096;
constexpr std::size_t kSmallBlobLimit = 2048;  // larger blobs get a block of their own
constexpr std::size_t kPointerArray = 12;
constexpr int kEntries = 64;
// The first data chunk is 21 (offset 0x150); the 12-byte head plus 64 five-byte pointers end at
// offset 332, so chunks 0 to 20 are never handed out.
constexpr int kFirstChunk = 0x150 / 16;
constexpr int kChunks = static_cast<int>(kBlockSize / 16);
constexpr std::size_t kGraphicPrefix = 8;

// Formats block offsets in upper-case hex for error messages, e.g. 8192 gives "0x2000".
std::string hex(std::uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
  return buffer;
}

}  // namespace

MbFile::MbFile(const std::filesystem::path& path, bool writable)
    : file_(path, writable ? dbase::PosixFile::Mode::ReadWrite : dbase::PosixFile::Mode::ReadOnly) {
  unsigned char head[21];
  size_ = file_.size();
  // The file must hold at least one whole 4 KiB block, and the header must start with type 0
  // followed by a unit count of 1; only the first five of the 21 bytes read are checked.
  if (size_ < kBlockSize || !file_.readAt(0, head, sizeof head) || head[0] != 0 || get16(head + 1) != 1)
    fail(ErrorCode::MemoCorrupt, path.string() + " is not a Paradox blob file (bad header block)");
  // The count at offset 3 is what flush() later overwrites, so store() continues numbering from
  // the value the file already has.
  modification_ = get16(head + 3);
}

void MbFile::create(const std::filesystem::path& path) {
  std::string header(kBlockSize, '\0');
  auto* h = reinterpret_cast<unsigned char*>(header.data());
  h[0] = 0;                  // header block
  put16(h + 1, 1);           // one 4 KiB unit
  put16(h + 3, 1);           // modification count
  put16(h + 0x0B, 0x1000);   // size of data blocks
  put16(h + 0x0D, 0x1000);   // size of sub-allocated blocks
  h[0x10] = 0x10;            // sub-allocation chunk size
  put16(h + 0x11, 0x40);     // sub-allocations per block
  put16(h + 0x13, 0x800);    // threshold between small and large blobs
  dbase::PosixFile file(path, dbase::PosixFile::Mode::Create);
  // The header is written in one piece and synced before the file is closed.
  file.writeAt(0, header.data(), header.size());
  file.sync();
}

namespace {

// Graphic blobs are stored with an 8-byte prefix; readers strip it, and data shorter than the
// prefix is treated as corrupt.
void dropGraphicPrefix(std::string& data, const std::string& where) {
  if (data.size() < kGraphicPrefix) fail(ErrorCode::MemoCorrupt, "graphic blob shorter than its prefix" + where);
  data.erase(0, kGraphicPrefix);
}

}  // namespace

std::optional<std::string> MbFile::readFromLeader(std::string_view fieldBytes, bool graphic) {
  if (fieldBytes.size() < 10) fail(ErrorCode::MemoCorrupt, "blob field shorter than its pointer");
  // The ten-byte tail follows the leader: a 32-bit pointer, a 32-bit length and a 16-bit
  // modification number.
  std::size_t leader = fieldBytes.size() - 10;
  const auto* tail = reinterpret_cast<const unsigned char*>(fieldBytes.data() + leader);
  std::uint32_t length = get32(tail + 4);
  // A zero length is a blank field and gives an empty string even when the pointer is nonzero.
  if (length == 0) return std::string();
  // Any bits above the low byte mean a block offset in the file; only a zero offset means the data
  // lies in the leader.
  if ((get32(tail) & 0xFFFFFF00u) != 0) return std::nullopt;
  // With offset 0 the whole blob must fit the leader, e.g. a 20-byte field has a 10-byte leader
  // and accepts lengths up to 10.
  if (length > leader)
    fail(ErrorCode::MemoCorrupt, "a blob of " + std::to_string(length) + " bytes has no block in the blob file");
  std::string data(fieldBytes.substr(0, length));
  if (graphic) dropGraphicPrefix(data, "");
  return data;
}

std::string MbFile::read(std::string_view fieldBytes, bool graphic) const {
  // Blank and leader-only fields are answered without touching the file; everything below handles
  // a nonzero block offset.
  if (auto inLeader = readFromLeader(fieldBytes, graphic)) return *inLeader;
  const std::string& name = file_.path().string();
  const auto* tail = reinterpret_cast<const unsigned char*>(fieldBytes.data() + fieldBytes.size() - 10);
  std::uint32_t pointer = get32(tail);
  std::uint32_t length = get32(tail + 4);
  std::string data;
  // The high 24 bits give the block's byte offset and the low byte is the sub-allocation index,
  // where 0xFF marks a single-blob block.
  std::uint64_t offset = pointer & 0xFFFFFF00u;
  unsigned index = pointer & 0xFFu;
  {
    auto where = [&] { return " at " + hex(offset) + " in " + name; };
    // The block must start on a 4 KiB boundary and a whole block must lie inside the file as
    // currently known.
    if (offset % kBlockSize != 0 || offset + kBlockSize > size_)
      fail(ErrorCode::MemoCorrupt, "blob pointer outside the file" + where());
    unsigned char head[12];
    if (!file_.readAt(offset, head, sizeof head)) fail(ErrorCode::MemoCorrupt, "blob block cut short" + where());
    // The unit count at byte 1 gives the block's length in 4 KiB units and limits how far a type 2
    // blob may extend.
    std::uint64_t blockLength = std::uint64_t{get16(head + 1)} * kBlockSize;
    if (head[0] == 2) {
      if (index != 0xFF) fail(ErrorCode::MemoCorrupt, "single-blob block with a sub-allocation index" + where());
      // A type 2 head also stores the blob's length at byte 3, and it must agree with the length
      // in the record's tail.
      if (get32(head + 3) != length)
        fail(ErrorCode::MemoCorrupt, "blob length " + std::to_string(get32(head + 3)) + " differs from the record's " +
                                         std::to_string(length) + where());
      // The 9-byte head plus the data must fit both the block's declared units and the file.
      if (9 + std::uint64_t{length} > blockLength || offset + 9 + length > size_)
        fail(ErrorCode::MemoCorrupt, "blob runs past its block" + where());
      data.resize(length);
      if (!file_.readAt(offset + 9, data.data(), length)) fail(ErrorCode::MemoCorrupt, "blob cut short" + where());
    } else if (head[0] == 3) {
      if (index >= kEntries) fail(ErrorCode::MemoCorrupt, "sub-allocation index " + std::to_string(index) + where());
      unsigned char entry[5];
      // Each pointer entry is 5 bytes: start chunk, chunk count, a 16-bit modification number,
      // then the number of bytes used in the last chunk.
      if (!file_.readAt(offset + kPointerArray + 5 * index, entry, sizeof entry))
        fail(ErrorCode::MemoCorrupt, "blob pointer cut short" + where());
      std::uint64_t start = std::uint64_t{entry[0]} * 16;
      // Length is rebuilt from whole chunks plus the final chunk's used bytes, e.g. 3 chunks with
      // 8 used give 2*16+8 = 40.
      std::uint32_t stored = entry[1] == 0 ? 0 : (entry[1] - 1u) * 16u + entry[4];
      // A zero start chunk or zero used bytes marks a freed entry, and more than 16 used bytes
      // cannot occur in a 16-byte chunk.
      if (entry[0] == 0 || entry[4] == 0 || entry[4] > 16)
        fail(ErrorCode::MemoCorrupt, "blob " + std::to_string(index) + " was deleted" + where());
      if (stored != length)
        fail(ErrorCode::MemoCorrupt, "blob length " + std::to_string(stored) + " differs from the record's " +
                                         std::to_string(length) + where());
      // Data may not begin inside the head or pointer array (byte 332 onward is allowed) and must
      // end within the single 4 KiB block.
      if (start < kPointerArray + 5 * kEntries || start + length > kBlockSize)
        fail(ErrorCode::MemoCorrupt, "blob runs past its block" + where());
      data.resize(length);
      if (!file_.readAt(offset + start, data.data(), length))
        fail(ErrorCode::MemoCorrupt, "blob cut short" + where());
    } else {
      fail(ErrorCode::MemoCorrupt, "block of type " + std::to_string(head[0]) + " holds no blob" + where());
    }
  }
  // The message suffix names the file here, unlike in readFromLeader, which has no file to name.
  if (graphic) dropGraphicPrefix(data, " in " + name);
  return data;
}

std::uint64_t MbFile::appendBlock(const std::string& block) {
  // Rounds the current size up to a block boundary before writing, e.g. a size of 5000 places the
  // new block at 8192.
  std::uint64_t at = (size_ + kBlockSize - 1) / kBlockSize * kBlockSize;
  file_.writeAt(at, block.data(), block.size());
  // size_ tracks the end of the file so later appends and read()'s bounds checks see the new block
  // without asking the file again.
  size_ = at + block.size();
  return at;
}

namespace {

// The stored form of blob data: graphics get eight bytes in front (an unused word and the picture's length).
std::string storedForm(std::string_view input, bool graphic) {
  std::string data;
  // An empty graphic gets no prefix, so it stays a zero-length (blank) blob.
  if (graphic && !input.empty()) {
    data.assign(kGraphicPrefix, '\0');
    put32(data.data() + 4, static_cast<std::uint32_t>(input.size()));
  }
  data.append(input);
  return data;
}

// The field's bytes with the leader filled and the length set (offset 0: data wholly in the leader).
std::string fieldBytes(const std::string& data, int fieldLength) {
  // fieldLength must be at least 10; the leader is everything before the tail.
  std::size_t leader = static_cast<std::size_t>(fieldLength) - 10;
  std::string field(static_cast<std::size_t>(fieldLength), '\0');
  // The leader always receives a copy of the first bytes of the data, even when the full data goes
  // to the blob file, leaving the pointer at 0.
  std::memcpy(field.data(), data.data(), std::min(leader, data.size()));
  if (data.size() > 0xFFFFFFF0u) fail(ErrorCode::ValueInvalid, "blob too large for a Paradox table");
  put32(field.data() + leader + 4, static_cast<std::uint32_t>(data.size()));
  return field;
}

}  // namespace

std::string MbFile::storeInLeader(std::string_view input, int fieldLength, bool graphic) {
  // Works without an open file, so callers can encode short values where no blob file is
  // available.
  std::string data = storedForm(input, graphic);
  if (data.size() > static_cast<std::size_t>(fieldLength) - 10)
    fail(ErrorCode::InvalidParameter, "blob data does not fit the field's leader");
  return fieldBytes(data, fieldLength);
}

std::string MbFile::store(std::string_view input, int fieldLength, bool graphic) {
  std::size_t leader = static_cast<std::size_t>(fieldLength) - 10;
  std::string data = storedForm(input, graphic);
  std::string field = fieldBytes(data, fieldLength);
  // Data that fits the leader returns with pointer 0 and no file write, and the modification count
  // is left unchanged.
  if (data.size() <= leader) return field;
  auto* tail = reinterpret_cast<unsigned char*>(field.data() + leader);

  // Every blob written to the file takes a new modification number, stored both in the block or
  // entry and in the field's tail; dirty_ makes flush() persist the count.
  std::uint16_t modification = ++modification_;
  dirty_ = true;
  std::uint32_t pointer;
  // Blobs over 2048 bytes get their own type 2 block; smaller ones share sub-allocated blocks.
  if (data.size() > kSmallBlobLimit) {
    // The unit count covers the 9-byte head plus data, e.g. 5000 bytes gives (5009+4095)/4096 = 2
    // units.
    std::uint64_t units = (9 + data.size() + kBlockSize - 1) / kBlockSize;
    if (units > 0xFFFF) fail(ErrorCode::ValueInvalid, "blob too large for a Paradox table");
    std::string block(units * kBlockSize, '\0');
    auto* b = reinterpret_cast<unsigned char*>(block.data());
    b[0] = 2;
    put16(b + 1, static_cast<std::uint16_t>(units));
    put32(b + 3, static_cast<std::uint32_t>(data.size()));
    put16(b + 7, modification);
    std::memcpy(block.data() + 9, data.data(), data.size());
    // Index 0xFF in the low byte tells read() to expect a single-blob block.
    pointer = static_cast<std::uint32_t>(appendBlock(block)) | 0xFFu;
  } else {
    // Small blobs occupy whole 16-byte chunks, e.g. 40 bytes take 3 chunks.
    int chunks = static_cast<int>((data.size() + 15) / 16);
    // A new type 3 block is started when none is open, all 64 entries are used, or the blob's
    // chunks would run past chunk 255.
    if (openBlock_ == 0 || nextEntry_ < 0 || nextChunk_ + chunks > kChunks) {
      std::string block(kBlockSize, '\0');
      block[0] = 3;
      put16(block.data() + 1, 1);
      openBlock_ = appendBlock(block);
      nextEntry_ = kEntries - 1;
      nextChunk_ = kFirstChunk;
    }
    unsigned char entry[5];
    entry[0] = static_cast<unsigned char>(nextChunk_);
    entry[1] = static_cast<unsigned char>(chunks);
    put16(entry + 2, modification);
    // The last chunk's used byte count is always 1 to 16, e.g. 40 bytes in 3 chunks records 8.
    entry[4] = static_cast<unsigned char>(data.size() - (chunks - 1) * 16u);
    file_.writeAt(openBlock_ + static_cast<std::uint64_t>(nextChunk_) * 16, data.data(), data.size());
    file_.writeAt(openBlock_ + kPointerArray + 5 * static_cast<std::uint64_t>(nextEntry_), entry, sizeof entry);
    // The entry number becomes the low byte of the pointer and is within 0 to 63, so the OR never
    // disturbs the block offset.
    pointer = static_cast<std::uint32_t>(openBlock_) | static_cast<std::uint32_t>(nextEntry_);
    // Entries are handed out from 63 down to 0 while chunks grow upward from 21.
    --nextEntry_;
    nextChunk_ += chunks;
  }
  put32(tail, pointer);
  put16(tail + 8, modification);
  return field;
}

void MbFile::flush() {
  // Nothing is written unless store() has put data in the file since the last flush.
  if (!dirty_) return;
  unsigned char count[2];
  put16(count, modification_);
  // The count is a 16-bit value at header offset 3, the same place the constructor read it from.
  file_.writeAt(3, count, sizeof count);
  file_.sync();
  dirty_ = false;
}

}  // namespace harvelo::paradox
