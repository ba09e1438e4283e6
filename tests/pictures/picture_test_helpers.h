#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>

#include "pictures/picture_normaliser.h"
#include "pictures/rgb_image.h"

namespace harvelo::pictures::test {

inline constexpr Rgb kWhite{255, 255, 255};

// Runs the normaliser as every caller does (256 x 256, white, kind detected); nothing when it returns false.
inline std::optional<std::string> normalise(const std::string& data, PictureKind kind = PictureKind::None,
                                            BackColor back = kWhiteBackColor) {
  std::istringstream source(data);
  std::ostringstream dest;
  if (!ResizePictureStream(source, dest, 256, 256, back, kind)) {
    if (!dest.str().empty()) throw std::logic_error("false returned after writing");
    return std::nullopt;
  }
  return dest.str();
}

inline std::optional<RgbImage> render(const std::string& data, int width = 256, int height = 256,
                                      BackColor back = kWhiteBackColor) {
  std::istringstream source(data);
  return PictureNormaliser().render(source, width, height, back, PictureKind::None);
}

inline int maxChannelDifference(Rgb a, Rgb b) {
  return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// Largest allocation through operator new since the last reset (allocation_probe.cpp).
void resetLargestAllocation();
std::size_t largestAllocation();

}  // namespace harvelo::pictures::test
