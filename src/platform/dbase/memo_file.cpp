/*
 * Reads and appends memo texts in a dBase III or dBase IV memo file. refresh() reads the header's
 * next free block and derives the style and block size from it. read() returns the bytes of the
 * memo that starts at a given block. append() rereads the header, writes the memo at the next free
 * block and then moves the header's next free block past it. create() writes only a fresh header
 * block.
 */
#include "platform/dbase/memo_file.h"

#include <algorithm>
#include <cstring>

#include "common/text/ascii_case.h"
#include "platform/dbase/dbase_error.h"
#include "platform/dbase/little_endian.h"

namespace harvelo::dbase {

namespace {

// Cap on memo data length, checked when reading lengths and when appending.
constexpr std::uint32_t kMaxMemo = 64u * 1024u * 1024u;

}  // namespace

MemoFile::MemoFile(const std::filesystem::path& path, bool writable)
    : file_(path, writable ? PosixFile::Mode::ReadWrite : PosixFile::Mode::ReadOnly) {
  // The header is read at once, so a truncated header or a next free block of 0 fails construction
  // with MemoCorrupt.
  refresh();
}

void MemoFile::refresh() {
  unsigned char header[32];
  const std::string what = file_.path().string();
  if (!file_.readAt(0, header, sizeof header)) fail(ErrorCode::MemoCorrupt, what + ": memo header truncated");
  nextFree_ = get32(header);
  // dBase IV files carry the block size at offset 20 (and 0 in byte 16); dBase III files carry version 3
  // in byte 16 and nothing at offset 20.
  std::uint32_t size = get16(header + 20);
  // For example, byte 16 of 0 and 512 at offset 20 give dBase IV with 512-byte blocks, while 0 at
  // offset 20 or 0x03 in byte 16 gives dBase III with 512.
  if (header[16] != 0x03 && size >= 64 && size % 64 == 0 && size <= 32768) {
    style_ = Style::DBase4;
    blockSize_ = size;
  } else {
    style_ = Style::DBase3;
    blockSize_ = 512;
  }
  if (nextFree_ == 0) fail(ErrorCode::MemoCorrupt, what + ": next free block is 0");
}

void MemoFile::create(const std::filesystem::path& path, Style style, const std::string& tableBaseName,
                      std::uint32_t blockSize) {
  // dBase III files always use 512-byte blocks, whatever size was asked for.
  if (style == Style::DBase3) blockSize = 512;
  if (blockSize < 64 || blockSize % 64 != 0 || blockSize > 32768)
    fail(ErrorCode::InvalidParameter, "memo block size " + std::to_string(blockSize));
  PosixFile file(path, PosixFile::Mode::Create);
  std::string header(blockSize, '\0');
  // The next free block starts at 1, since the header occupies block 0.
  put32(header.data(), 1);
  if (style == Style::DBase3) {
    header[16] = 0x03;
  } else {
    // The table name goes at offset 8, cut to 8 characters and upper-cased.
    std::string name = text::asciiUpper(tableBaseName.substr(0, 8));
    std::copy(name.begin(), name.end(), header.begin() + 8);
    put16(header.data() + 20, static_cast<std::uint16_t>(blockSize));
  }
  file.writeAt(0, header.data(), header.size());
  file.sync();
}

std::string MemoFile::read(std::uint32_t block) const {
  const std::string what = file_.path().string() + " block " + std::to_string(block);
  std::uint64_t fileSize = file_.size();
  std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
  // Block 0 is the header, so no memo can start there.
  if (block == 0 || offset >= fileSize) fail(ErrorCode::MemoCorrupt, what + " lies outside the memo file");
  if (style_ == Style::DBase4) {
    unsigned char head[8];
    if (!file_.readAt(offset, head, 8)) fail(ErrorCode::MemoCorrupt, what + ": memo header truncated");
    if (head[0] != 0xFF || head[1] != 0xFF || head[2] != 0x08 || head[3] != 0x00)
      fail(ErrorCode::MemoCorrupt, what + ": no memo starts there");
    std::uint32_t length = get32(head + 4);
    // The stored length includes the 8-byte head; length < 8 is tested first so that length - 8
    // cannot wrap.
    if (length < 8 || length - 8 > kMaxMemo || offset + length > fileSize)
      fail(ErrorCode::MemoCorrupt, what + ": memo length " + std::to_string(length) + " runs past the file");
    std::string data(length - 8, '\0');
    if (!file_.readAt(offset + 8, data.data(), data.size())) fail(ErrorCode::MemoCorrupt, what + ": memo truncated");
    return data;
  }
  std::string data;
  std::string chunk(blockSize_, '\0');
  std::uint64_t pos = offset;
  // A dBase III memo runs across blocks until the first 0x1A byte, which is excluded from the
  // result.
  while (pos < fileSize) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, fileSize - pos));
    file_.readAt(pos, chunk.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      if (chunk[i] == 0x1A) {
        data.append(chunk.data(), i);
        return data;
      }
    }
    data.append(chunk.data(), n);
    // Once more than kMaxMemo bytes are gathered without a marker, reading stops and the memo
    // counts as corrupt.
    if (data.size() > kMaxMemo) break;
    pos += n;
  }
  fail(ErrorCode::MemoCorrupt, what + ": memo has no end marker");
}

std::uint32_t MemoFile::append(const std::string& data) {
  if (data.size() > kMaxMemo) fail(ErrorCode::ValueInvalid, "memo larger than 64 MiB");
  refresh();
  std::uint32_t block = nextFree_;
  std::string out;
  if (style_ == Style::DBase4) {
    out.assign(8, '\0');
    out[0] = static_cast<char>(0xFF);
    out[1] = static_cast<char>(0xFF);
    out[2] = 0x08;
    out[3] = 0x00;
    put32(out.data() + 4, static_cast<std::uint32_t>(data.size() + 8));
    out += data;
  } else {
    if (data.find('\x1A') != std::string::npos)
      fail(ErrorCode::ValueInvalid, "dBase III memos cannot hold the byte 0x1A");
    out = data;
    out += "\x1A\x1A";
  }
  // dBase IV memos are followed by 0x1F filler (readers that take the stored length as the data length
  // stop there); dBase III memos by zeros.
  std::size_t blocks = (out.size() + (style_ == Style::DBase4 ? 1 : 0) + blockSize_ - 1) / blockSize_;
  out.resize(blocks * blockSize_, style_ == Style::DBase4 ? '\x1F' : '\0');
  std::uint64_t end = static_cast<std::uint64_t>(block) + blocks;
  // The new next free block must fit the header's 32-bit field.
  if (end > 0xFFFFFFFFull) fail(ErrorCode::WriteError, file_.path().string() + ": memo file full");
  // Data first, then the header: a crash in between leaves unused blocks, never a lost memo.
  file_.writeAt(static_cast<std::uint64_t>(block) * blockSize_, out.data(), out.size());
  char header[4];
  put32(header, static_cast<std::uint32_t>(end));
  file_.writeAt(0, header, 4);
  // The cached value is kept equal to what was just written to the header.
  nextFree_ = static_cast<std::uint32_t>(end);
  return block;
}

}  // namespace harvelo::dbase
