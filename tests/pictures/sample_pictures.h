#pragma once
// Writers for sample pictures in every format the normaliser reads, and an independent JPEG reader,
// for the tests and the benchmark. They throw std::runtime_error when a library fails.
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/rgb_image.h"

namespace harvelo::pictures::samples {

// 8-bit RGBA, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  RgbaImage(int w, int h);
  void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
};

// A picture of palette indices.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> palette;
  IndexedImage(int w, int h, std::vector<Rgb> colours);
  std::uint8_t& at(int x, int y) { return indices[static_cast<std::size_t>(y) * width + x]; }
  RgbImage toRgb() const;
};

RgbaImage opaque(const RgbImage& image);

struct PngOptions {
  bool interlaced = false;
  bool alpha = true;    // RGBA, else RGB
  bool sixteenBit = false;
  bool grey = false;    // grey (+ alpha) from the red channel
};
std::string writePng(const RgbaImage& image, PngOptions options = {});
// Palette PNG with optional per-entry alpha (tRNS) and bit depth 1, 2, 4 or 8.
std::string writePalettePng(const IndexedImage& image, int bitDepth, const std::vector<std::uint8_t>& alphas = {});

struct JpegOptions {
  int quality = 95;
  bool progressive = false;
  bool grey = false;
  bool adobeCmyk = false;  // stored as inverted CMYK, as Adobe writers do
};
std::string writeJpeg(const RgbImage& image, JpegOptions options = {});

struct GifOptions {
  bool interlaced = false;
  int transparentIndex = -1;
  bool localPalette = false;
  int screenWidth = 0;  // 0: the image's own size
  int screenHeight = 0;
  int left = 0;
  int top = 0;
};
std::string writeGif(const IndexedImage& image, GifOptions options = {});

enum class BmpLayout { Rgb24, Bgrx32, Rgb555, Rgb565BitFields, Palette1, Palette4, Palette8, Rle8, Rle4, Core24 };
struct BmpOptions {
  BmpLayout layout = BmpLayout::Rgb24;
  bool topDown = false;
};
// Palette layouts need `indexed`; the others use `image`.
std::string writeBmp(const RgbImage& image, BmpOptions options = {});
std::string writeBmp(const IndexedImage& image, BmpOptions options);

// Decodes a JPEG with libjpeg's own memory source, independently of the normaliser's decoder.
RgbImage readJpeg(const std::string& data);
// The luminance quantisation table of a JPEG (64 values, natural order).
std::vector<unsigned> jpegLuminanceTable(const std::string& data);

// A smooth picture with edges and mild noise that compresses like a photograph.
RgbImage photoLike(int width, int height, unsigned seed);

}  // namespace harvelo::pictures::samples
