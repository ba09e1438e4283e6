#pragma once
// The decoder of each format; makePictureDecoder() picks one by kind.
#include <istream>
#include <memory>

#include "pictures/picture_decoder.h"

namespace harvelo::pictures {

// Windows and OS/2 bitmaps: core, info and V2-V5 headers; 1, 4 and 8 bits with a colour table,
// 16 and 32 bits (default layout or bit fields), 24 bits; RLE4 and RLE8; bottom-up and top-down.
// Pixels are opaque (a fourth byte is not read as alpha). Embedded JPEG/PNG data is not supported.
std::unique_ptr<PictureDecoder> makeBmpDecoder(std::istream& source);

// GIF through giflib: the first image of the file, placed on the logical screen. The screen outside
// the image and its transparent colour show the background.
std::unique_ptr<PictureDecoder> makeGifDecoder(std::istream& source, Rgb background);

// JPEG through libjpeg(-turbo): baseline, progressive and arithmetic-coded, grey, YCbCr, RGB and
// CMYK/YCCK pictures. A file that ends before its image data is complete is an error.
// allowReduction() picks the strongest DCT scaling (M/8) whose output still has the given size.
std::unique_ptr<PictureDecoder> makeJpegDecoder(std::istream& source);

// PNG through libpng: every colour type and bit depth, interlaced or not, with alpha or a
// transparent colour (blended over the background). Gamma and colour profiles are not applied.
std::unique_ptr<PictureDecoder> makePngDecoder(std::istream& source, Rgb background);

}  // namespace harvelo::pictures
