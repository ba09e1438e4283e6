#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace harvelo::pictures {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// An 8-bit RGB picture, rows top to bottom, three bytes per pixel without padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h, Rgb fill = {});

  std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * rowBytes(); }
  const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * rowBytes(); }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * 3; }
  Rgb at(int x, int y) const;
  void set(int x, int y, Rgb colour);
};

// Writes `count` pixels of one colour into an RGB row.
void fillRgbRow(std::uint8_t* row, int count, Rgb colour);

// The colour a pixel with the given straight alpha shows over an opaque background.
inline std::uint8_t blendOver(std::uint8_t value, std::uint8_t alpha, std::uint8_t background) {
  const unsigned mixed = value * alpha + background * (255u - alpha);
  return static_cast<std::uint8_t>((mixed + 127u) / 255u);
}

}  // namespace harvelo::pictures
