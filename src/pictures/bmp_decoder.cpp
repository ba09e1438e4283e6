#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/format_decoders.h"
#include "pictures/picture_error.h"
#include "pictures/stream_input.h"

namespace harvelo::pictures {
namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxHeaderSize = 1024;

[[noreturn]] void fail(const std::string& what) { throw PictureError("BMP picture " + what); }

class BmpDecoder : public PictureDecoder {
 public:
  explicit BmpDecoder(std::istream& source) : input_(source) {}

  PictureSize readHeader() override;
  void decode(PictureRowSink& sink) override;

 private:
  struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;
  };

  void readColourTable(std::uint32_t count, int entrySize);
  void setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue);
  std::uint8_t channelValue(const Channel& channel, std::uint32_t pixel) const;
  void decodeUncompressed(PictureRowSink& sink);
  void decodeRunLength(PictureRowSink& sink);
  void convertRow(const std::uint8_t* data, std::uint8_t* rgb) const;

  StreamInput input_;
  int width_ = 0;
  int height_ = 0;
  bool topDown_ = false;
  int bitsPerPixel_ = 0;
  std::uint32_t compression_ = 0;
  std::uint32_t dataOffset_ = 0;
  std::array<Rgb, 256> colours_{};
  int colourCount_ = 0;
  std::array<Channel, 3> channels_{};
};

PictureSize BmpDecoder::readHeader() {
  std::uint8_t fileHeader[14];
  if (!input_.readExact(fileHeader, sizeof fileHeader)) fail("ends inside its file header");
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') fail("does not begin with \"BM\"");
  dataOffset_ = littleEndian32(fileHeader + 10);

  std::uint8_t sizeField[4];
  if (!input_.readExact(sizeField, 4)) fail("ends inside its info header");
  const std::uint32_t headerSize = littleEndian32(sizeField);
  if (headerSize != kCoreHeaderSize && (headerSize < kInfoHeaderSize || headerSize > kMaxHeaderSize))
    fail("has an info header of unknown size " + std::to_string(headerSize));
  std::vector<std::uint8_t> header(headerSize);
  if (!input_.readExact(header.data() + 4, headerSize - 4)) fail("ends inside its info header");
  const std::uint8_t* h = header.data();

  long long width = 0;
  long long height = 0;
  std::uint32_t colourCount = 0;
  if (headerSize == kCoreHeaderSize) {
    width = littleEndian16(h + 4);
    height = littleEndian16(h + 6);
    bitsPerPixel_ = littleEndian16(h + 10);
    compression_ = kRgb;
  } else {
    width = static_cast<std::int32_t>(littleEndian32(h + 4));
    height = static_cast<std::int32_t>(littleEndian32(h + 8));
    bitsPerPixel_ = littleEndian16(h + 14);
    compression_ = littleEndian32(h + 16);
    colourCount = littleEndian32(h + 32);
  }
  if (height < 0) {
    topDown_ = true;
    height = -height;
  }

  switch (bitsPerPixel_) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: fail("has an unsupported depth of " + std::to_string(bitsPerPixel_) + " bits per pixel");
  }
  const bool compressionFits = compression_ == kRgb || (compression_ == kRle8 && bitsPerPixel_ == 8) ||
                               (compression_ == kRle4 && bitsPerPixel_ == 4) ||
                               ((compression_ == kBitFields || compression_ == kAlphaBitFields) &&
                                (bitsPerPixel_ == 16 || bitsPerPixel_ == 32));
  if (!compressionFits)
    fail("uses compression " + std::to_string(compression_) + " with " + std::to_string(bitsPerPixel_) +
         " bits per pixel, which is not supported");
  if (topDown_ && (compression_ == kRle8 || compression_ == kRle4)) fail("is run-length coded and top-down");

  if (bitsPerPixel_ == 16) setMasks(0x7C00, 0x03E0, 0x001F);
  if (bitsPerPixel_ == 32) setMasks(0x00FF0000, 0x0000FF00, 0x000000FF);
  if (compression_ == kBitFields || compression_ == kAlphaBitFields) {
    if (headerSize >= 52) {
      setMasks(littleEndian32(h + 40), littleEndian32(h + 44), littleEndian32(h + 48));
    } else {
      std::uint8_t masks[16];
      const std::size_t maskBytes = compression_ == kAlphaBitFields ? 16 : 12;
      if (!input_.readExact(masks, maskBytes)) fail("ends inside its colour masks");
      setMasks(littleEndian32(masks), littleEndian32(masks + 4), littleEndian32(masks + 8));
    }
  }
  if (bitsPerPixel_ <= 8) {
    const std::uint32_t full = 1u << bitsPerPixel_;
    readColourTable(colourCount == 0 || colourCount > full ? full : colourCount,
                    headerSize == kCoreHeaderSize ? 3 : 4);
  }

  width_ = width > 0 && width <= INT32_MAX ? static_cast<int>(width) : 0;
  height_ = height > 0 && height <= INT32_MAX ? static_cast<int>(height) : 0;
  return {width, height};
}

void BmpDecoder::readColourTable(std::uint32_t count, int entrySize) {
  std::vector<std::uint8_t> table(static_cast<std::size_t>(count) * entrySize);
  if (!input_.readExact(table.data(), table.size())) fail("ends inside its colour table");
  colourCount_ = static_cast<int>(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &table[static_cast<std::size_t>(i) * entrySize];
    colours_[i] = {e[2], e[1], e[0]};
  }
}

void BmpDecoder::setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  const std::uint32_t masks[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) {
    Channel& channel = channels_[c];
    channel.mask = masks[c];
    channel.shift = masks[c] ? std::countr_zero(masks[c]) : 0;
    channel.maximum = masks[c] >> channel.shift;
  }
}

std::uint8_t BmpDecoder::channelValue(const Channel& channel, std::uint32_t pixel) const {
  if (channel.maximum == 0) return 0;
  const std::uint64_t value = (pixel & channel.mask) >> channel.shift;
  return static_cast<std::uint8_t>((value * 255 + channel.maximum / 2) / channel.maximum);
}

void BmpDecoder::convertRow(const std::uint8_t* data, std::uint8_t* rgb) const {
  const auto putColour = [&](int x, unsigned index) {
    const Rgb colour = static_cast<int>(index) < colourCount_ ? colours_[index] : Rgb{};
    rgb[3 * x] = colour.red;
    rgb[3 * x + 1] = colour.green;
    rgb[3 * x + 2] = colour.blue;
  };
  switch (bitsPerPixel_) {
    case 1:
      for (int x = 0; x < width_; ++x) putColour(x, (data[x >> 3] >> (7 - (x & 7))) & 1u);
      break;
    case 4:
      for (int x = 0; x < width_; ++x) putColour(x, (data[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu);
      break;
    case 8:
      for (int x = 0; x < width_; ++x) putColour(x, data[x]);
      break;
    case 24:
      for (int x = 0; x < width_; ++x) {
        rgb[3 * x] = data[3 * x + 2];
        rgb[3 * x + 1] = data[3 * x + 1];
        rgb[3 * x + 2] = data[3 * x];
      }
      break;
    default: {
      const int bytes = bitsPerPixel_ / 8;
      for (int x = 0; x < width_; ++x) {
        const std::uint8_t* p = data + static_cast<std::size_t>(x) * bytes;
        const std::uint32_t pixel = bytes == 2 ? littleEndian16(p) : littleEndian32(p);
        for (int c = 0; c < 3; ++c) rgb[3 * x + c] = channelValue(channels_[c], pixel);
      }
    }
  }
}

void BmpDecoder::decode(PictureRowSink& sink) {
  if (dataOffset_ > input_.consumed() && !input_.skip(dataOffset_ - input_.consumed()))
    fail("ends before its pixel data");
  sink.begin(width_, height_);
  if (compression_ == kRle8 || compression_ == kRle4)
    decodeRunLength(sink);
  else
    decodeUncompressed(sink);
}

void BmpDecoder::decodeUncompressed(PictureRowSink& sink) {
  const std::size_t stride = ((static_cast<std::size_t>(width_) * bitsPerPixel_ + 31) / 32) * 4;
  std::vector<std::uint8_t> data(stride);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width_) * 3);
  for (int row = 0; row < height_; ++row) {
    if (!input_.readExact(data.data(), stride)) fail("ends inside its pixel data");
    convertRow(data.data(), rgb.data());
    sink.row(topDown_ ? row : height_ - 1 - row, rgb.data());
  }
}

// Run-length data runs bottom-up; pixels that the data skips (deltas, early ends of line) keep
// palette colour 0, as on the system that defined the format.
void BmpDecoder::decodeRunLength(PictureRowSink& sink) {
  const bool fourBit = compression_ == kRle4;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width_), 0);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width_) * 3);
  int row = 0;
  long long x = 0;
  const auto next = [&]() {
    const int value = input_.readByte();
    if (value < 0) fail("ends inside its run-length data");
    return static_cast<unsigned>(value);
  };
  const auto put = [&](unsigned index) {
    if (x < width_) indices[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
    ++x;
  };
  const auto finishRow = [&]() {
    if (row < height_) {
      for (int i = 0; i < width_; ++i) {
        const Rgb colour = indices[i] < colourCount_ ? colours_[indices[i]] : Rgb{};
        rgb[3 * i] = colour.red;
        rgb[3 * i + 1] = colour.green;
        rgb[3 * i + 2] = colour.blue;
      }
      sink.row(height_ - 1 - row, rgb.data());
    }
    std::fill(indices.begin(), indices.end(), 0);
    ++row;
    x = 0;
  };
  while (row < height_) {
    const unsigned count = next();
    const unsigned value = next();
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) put(fourBit ? ((i & 1) ? value & 0xF : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      finishRow();
    } else if (value == 1) {  // end of picture
      finishRow();
      break;
    } else if (value == 2) {  // delta: move right and up
      const unsigned dx = next();
      const unsigned dy = next();
      const long long column = x + dx;
      for (unsigned i = 0; i < dy && row < height_; ++i) finishRow();
      x = column;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const unsigned bytes = fourBit ? (value + 1) / 2 : value;
      for (unsigned i = 0; i < bytes; ++i) {
        const unsigned byte = next();
        if (fourBit) {
          put(byte >> 4);
          if (2 * i + 1 < value) put(byte & 0xF);
        } else {
          put(byte);
        }
      }
      if (bytes & 1) next();
    }
  }
  while (row < height_) finishRow();  // rows after the end of the picture
}

}  // namespace

std::unique_ptr<PictureDecoder> makeBmpDecoder(std::istream& source) { return std::make_unique<BmpDecoder>(source); }

}  // namespace harvelo::pictures
