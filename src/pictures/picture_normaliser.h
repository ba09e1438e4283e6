#pragma once
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>

#include "pictures/back_color.h"
#include "pictures/picture_kind.h"
#include "pictures/rgb_image.h"

namespace harvelo::pictures {

// Turns a BMP, GIF, JPEG or PNG picture into a Width x Height JPEG (quality 80): the whole picture
// scaled to fit with a Lanczos-3 resampler (enlarged as well as reduced), centred on the background
// colour, transparent parts blended over it.
//
// Returns true when the JPEG was written to Dest at its position. Returns false, writing nothing,
// when Kind is None and the data has no known signature, when the picture or the target has no
// pixels, or when either has more than 50 megapixels. Damaged data throws PictureError, and Dest is
// left untouched.
class PictureNormaliser {
 public:
  static constexpr int kJpegQuality = 80;

  // When true (the default) a large JPEG is decoded with libjpeg's DCT scaling, to no less than
  // twice the size it is drawn at, before the Lanczos pass.
  void setDctScaling(bool enabled) { dctScaling_ = enabled; }

  bool resize(std::istream& Source, std::ostream& Dest, int Width, int Height, BackColor BackColor,
              PictureKind Kind) const;

  // The picture resize() would encode, before JPEG compression; nothing where resize() returns false.
  std::optional<RgbImage> render(std::istream& Source, int Width, int Height, BackColor BackColor,
                                 PictureKind Kind) const;

 private:
  bool dctScaling_ = true;
};

// The normaliser with its defaults. Kind is a PictureKind code 0-4; other codes throw PictureError.
bool ResizePictureStream(std::istream& Source, std::ostream& Dest, int Width, int Height, BackColor BackColor,
                         PictureKind Kind);

// Opens the file for reading and normalises it as ResizePictureStream does. A file that cannot be
// opened throws PictureError naming it.
bool ResizePictureFile(const std::filesystem::path& FileName, std::ostream& Dest, int Width, int Height,
                       BackColor BackColor, PictureKind Kind);

}  // namespace harvelo::pictures
