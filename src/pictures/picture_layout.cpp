#include "pictures/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace harvelo::pictures {

PictureLayout layoutPicture(long long pictureWidth, long long pictureHeight, int targetWidth, int targetHeight) {
  const double w = static_cast<double>(pictureWidth);
  const double h = static_cast<double>(pictureHeight);
  const double scale = std::min(targetWidth / w, targetHeight / h);
  // Each product is rounded to double before the floor, so 300 x (256 / 300) gives 256.
  const double scaledWidth = w * scale;
  const double scaledHeight = h * scale;
  PictureLayout layout;
  layout.width = std::clamp(static_cast<int>(std::floor(scaledWidth)), 0, targetWidth);
  layout.height = std::clamp(static_cast<int>(std::floor(scaledHeight)), 0, targetHeight);
  layout.left = (targetWidth - layout.width) / 2;
  layout.top = (targetHeight - layout.height) / 2;
  return layout;
}

}  // namespace harvelo::pictures
