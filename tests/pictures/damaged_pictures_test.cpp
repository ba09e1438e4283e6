// Damaged, truncated, empty and enormous pictures: the normaliser returns false or throws
// PictureError, never writes a partial result and never allocates for what a header merely claims.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include <zlib.h>

#include "pictures/picture_error.h"
#include "pictures/picture_normaliser.h"
#include "picture_test_helpers.h"
#include "sample_pictures.h"

namespace harvelo::pictures {
namespace {

using namespace samples;

struct Outcome {
  bool threw = false;
  bool written = false;
  std::string message;
};

Outcome attempt(const std::string& data, PictureKind kind = PictureKind::None) {
  std::istringstream source(data);
  std::ostringstream dest;
  Outcome outcome;
  try {
    outcome.written = ResizePictureStream(source, dest, 256, 256, kWhiteBackColor, kind);
    EXPECT_EQ(outcome.written, !dest.str().empty());
  } catch (const PictureError& e) {
    outcome.threw = true;
    outcome.message = e.what();
    EXPECT_TRUE(dest.str().empty()) << "partial output after: " << e.what();
  }
  return outcome;
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string pngChunk(const std::string& type, const std::string& body) {
  const std::string typed = type + body;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
  return be32(static_cast<std::uint32_t>(body.size())) + typed + be32(static_cast<std::uint32_t>(crc));
}

std::string pngClaiming(std::uint32_t w, std::uint32_t h) {
  const std::string ihdr = be32(w) + be32(h) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", std::string("\x78\x9C\x03\x00", 4));
}

// A small JPEG whose frame header claims another size; with `withoutScan` the file ends where the
// coded picture data would begin.
std::string jpegClaiming(unsigned w, unsigned h, bool withoutScan = false) {
  std::string jpeg = writeJpeg(RgbImage(16, 16, {1, 2, 3}));
  if (withoutScan) jpeg.resize(jpeg.find("\xFF\xDA") + 14);
  const std::size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = static_cast<char>(h >> 8);
  jpeg[sof + 6] = static_cast<char>(h);
  jpeg[sof + 7] = static_cast<char>(w >> 8);
  jpeg[sof + 8] = static_cast<char>(w);
  return jpeg;
}

void putLe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

std::string bmpClaiming(std::uint32_t w, std::uint32_t h) {
  std::string bmp = writeBmp(RgbImage(4, 4, {1, 2, 3}));
  putLe32(bmp, 18, w);
  putLe32(bmp, 22, h);
  return bmp;
}

std::string gifClaiming(unsigned w, unsigned h) {
  std::string gif = writeGif(IndexedImage(4, 4, {{1, 2, 3}}));
  gif[6] = static_cast<char>(w);
  gif[7] = static_cast<char>(w >> 8);
  gif[8] = static_cast<char>(h);
  gif[9] = static_cast<char>(h >> 8);
  return gif;
}

TEST(DamagedPictures, EnormousHeadersAreRefusedWithoutAllocating) {
  const std::string claims[] = {pngClaiming(100000, 100000), jpegClaiming(60000, 60000), bmpClaiming(100000, 100000),
                                gifClaiming(65535, 65535), pngClaiming(50001, 1000)};
  for (const std::string& data : claims) {
    test::resetLargestAllocation();
    const Outcome outcome = attempt(data);
    EXPECT_FALSE(outcome.threw) << outcome.message;
    EXPECT_FALSE(outcome.written);
    EXPECT_LT(test::largestAllocation(), 1u << 20);
  }
  // Beyond what the JPEG format allows, libjpeg itself refuses the header.
  const Outcome beyond = attempt(jpegClaiming(65535, 65535));
  EXPECT_TRUE(beyond.threw);
  EXPECT_NE(beyond.message.find("dimension"), std::string::npos) << beyond.message;
}

TEST(DamagedPictures, LargeClaimsWithoutDataFailCleanly) {
  // 7000 x 7000 stays under the limit: decoding starts, finds no data and reports it.
  for (const std::string& data : {pngClaiming(7000, 7000), jpegClaiming(7000, 7000, true), bmpClaiming(7000, 7000)}) {
    test::resetLargestAllocation();
    const Outcome outcome = attempt(data);
    EXPECT_TRUE(outcome.threw);
    EXPECT_LT(test::largestAllocation(), 64u << 20);  // the reduced rows, not the full picture
  }
}

TEST(DamagedPictures, ZeroSizedPicturesAreRefused) {
  EXPECT_FALSE(attempt(bmpClaiming(0, 10)).written);
  EXPECT_FALSE(attempt(bmpClaiming(10, 0)).threw);
  EXPECT_FALSE(attempt(gifClaiming(0, 0)).threw);  // screen and image of no size
  // PNG and JPEG forbid zero sizes in their headers: their libraries report it.
  const Outcome png = attempt(pngClaiming(0, 10));
  EXPECT_TRUE(png.threw);
  EXPECT_NE(png.message.find("PNG"), std::string::npos) << png.message;
  EXPECT_TRUE(attempt(jpegClaiming(0, 10)).threw);
}

TEST(DamagedPictures, TruncatedPicturesThrowNamingTheFormat) {
  const RgbImage image = photoLike(64, 48, 3);
  IndexedImage indexed(64, 48, {{0, 0, 0}, {255, 255, 255}, {200, 0, 0}});
  for (int i = 0; i < 64 * 48; ++i) indexed.indices[i] = static_cast<std::uint8_t>((i * 7 / 5) % 3);
  const std::pair<std::string, std::string> samples[] = {
      {"JPEG", writeJpeg(image)}, {"JPEG", writeJpeg(image, {90, true, false, false})},
      {"PNG", writePng(opaque(image))}, {"PNG", writePng(opaque(image), {true, false, false, false})},
      {"GIF", writeGif(indexed)}, {"BMP", writeBmp(image)}, {"BMP", writeBmp(indexed, {BmpLayout::Rle8, false})}};
  for (const auto& [name, data] : samples)
    for (const std::size_t length : {data.size() / 2, data.size() * 9 / 10, std::size_t{20}}) {
      const Outcome outcome = attempt(data.substr(0, length));
      EXPECT_TRUE(outcome.threw) << name << " cut to " << length;
      EXPECT_NE(outcome.message.find(name), std::string::npos) << outcome.message;
    }
}

TEST(DamagedPictures, BrokenContentThrowsAClearMessage) {
  std::string png = writePng(opaque(photoLike(32, 32, 1)));
  png[png.find("IDAT") + 10] ^= 0x55;  // the chunk's CRC no longer fits
  EXPECT_TRUE(attempt(png).threw);

  std::string bmp = writeBmp(RgbImage(4, 4));
  bmp[28] = 7;  // 7 bits per pixel
  const Outcome depth = attempt(bmp);
  EXPECT_TRUE(depth.threw);
  EXPECT_NE(depth.message.find("bits per pixel"), std::string::npos) << depth.message;

  const Outcome mismatch = attempt(writePng(opaque(RgbImage(8, 8))), PictureKind::Jpeg);
  EXPECT_TRUE(mismatch.threw);
  EXPECT_NE(mismatch.message.find("JPEG"), std::string::npos) << mismatch.message;

  EXPECT_TRUE(attempt(std::string("GIF89a\x01", 7)).threw);
  EXPECT_TRUE(attempt("BM").threw);
}

TEST(DamagedPictures, RandomlyCorruptedPicturesNeverCrash) {
  const RgbImage image = photoLike(40, 30, 11);
  IndexedImage indexed(40, 30, {{0, 0, 0}, {255, 255, 255}, {200, 0, 0}, {0, 0, 200}});
  for (int i = 0; i < 40 * 30; ++i) indexed.indices[i] = static_cast<std::uint8_t>((i / 3) % 4);
  const std::string samples[] = {writeJpeg(image), writeJpeg(image, {80, true, false, false}),
                                 writePng(opaque(image)), writePng(opaque(image), {true, true, false, false}),
                                 writeGif(indexed, {true, 2, true, 0, 0, 0, 0}), writeBmp(image),
                                 writeBmp(indexed, {BmpLayout::Rle4, false}), writeBmp(indexed, {BmpLayout::Palette8, true})};
  std::mt19937 random(20261214);
  int results = 0, errors = 0;
  for (const std::string& sample : samples)
    for (int round = 0; round < 150; ++round) {
      std::string data = sample;
      std::uniform_int_distribution<std::size_t> position(0, data.size() - 1);
      const int flips = 1 + round % 4;
      for (int i = 0; i < flips; ++i) data[position(random)] = static_cast<char>(random());
      const Outcome outcome = attempt(data);
      (outcome.threw ? errors : results)++;
    }
  EXPECT_GT(results, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace harvelo::pictures
