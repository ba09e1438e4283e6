#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

namespace harvelo::pictures {

// Buffered little-endian reading from a stream, for the picture decoders. Never throws: a failing
// stream reads as its end.
class StreamInput {
 public:
  explicit StreamInput(std::istream& stream, std::size_t bufferSize = 64 * 1024);

  // Copies up to `count` bytes and tells how many there were.
  std::size_t read(void* out, std::size_t count);
  // True when all `count` bytes were there.
  bool readExact(void* out, std::size_t count) { return read(out, count) == count; }
  // Next byte, or -1 at the end.
  int readByte();
  bool skip(std::uint64_t count);
  // Bytes consumed so far.
  std::uint64_t consumed() const { return consumed_; }

 private:
  bool refill();

  std::istream& stream_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;
};

// Reads straight from a stream without buffering; tells how many bytes there were. Never throws.
std::size_t readFromStream(std::istream& stream, void* out, std::size_t count);

inline std::uint16_t littleEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t littleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace harvelo::pictures
