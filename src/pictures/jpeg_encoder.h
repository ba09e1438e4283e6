#pragma once
#include <cstdint>
#include <vector>

#include "pictures/rgb_image.h"

namespace harvelo::pictures {

// Baseline JFIF JPEG of an RGB picture at the given quality (libjpeg's defaults otherwise: 4:2:0
// chroma, standard tables). Throws PictureError when libjpeg fails.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality);

}  // namespace harvelo::pictures
