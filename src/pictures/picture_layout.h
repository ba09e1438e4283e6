#pragma once

namespace harvelo::pictures {

// Where a w x h picture lands in a Width x Height target: scaled by the smaller of the two ratios
// (up as well as down), centred. Width and height may be 0 when the picture is extremely narrow.
struct PictureLayout {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// Needs positive sizes on both sides.
PictureLayout layoutPicture(long long pictureWidth, long long pictureHeight, int targetWidth, int targetHeight);

}  // namespace harvelo::pictures
