#include "pictures/rgb_image.h"

namespace harvelo::pictures {

RgbImage::RgbImage(int w, int h, Rgb fill) : width(w), height(h) {
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int y = 0; y < h; ++y) fillRgbRow(row(y), w, fill);
}

Rgb RgbImage::at(int x, int y) const {
  const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
  return {p[0], p[1], p[2]};
}

void RgbImage::set(int x, int y, Rgb colour) {
  std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
  p[0] = colour.red;
  p[1] = colour.green;
  p[2] = colour.blue;
}

void fillRgbRow(std::uint8_t* row, int count, Rgb colour) {
  for (int x = 0; x < count; ++x) {
    row[3 * x] = colour.red;
    row[3 * x + 1] = colour.green;
    row[3 * x + 2] = colour.blue;
  }
}

}  // namespace harvelo::pictures
