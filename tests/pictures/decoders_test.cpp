// Each decoder against pictures written by the format's own library (or, for BMP, by hand): the
// decoded pixels must be the written ones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pictures/picture_decoder.h"
#include "pictures/picture_error.h"
#include "picture_test_helpers.h"
#include "sample_pictures.h"

namespace harvelo::pictures {
namespace {

using namespace samples;
using test::kWhite;
using test::maxChannelDifference;

RgbImage decode(const std::string& data, PictureKind kind, Rgb background = kWhite) {
  std::istringstream stream(data);
  return decodePicture(stream, kind, background);
}

// A picture with distinct colours in every pixel neighbourhood, so shifted or flipped rows show.
RgbImage colourful(int w, int h) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.set(x, y, {static_cast<std::uint8_t>(x * 37 + y * 3), static_cast<std::uint8_t>(y * 29 + 7),
                       static_cast<std::uint8_t>((x * y) * 5 + 11)});
  return image;
}

IndexedImage paletted(int w, int h, int colours) {
  std::vector<Rgb> palette;
  for (int i = 0; i < colours; ++i)
    palette.push_back({static_cast<std::uint8_t>(i * 53), static_cast<std::uint8_t>(255 - i * 17),
                       static_cast<std::uint8_t>(i * 101)});
  IndexedImage image(w, h, palette);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = static_cast<std::uint8_t>(((x / 3) + y * 2) % colours);
  return image;
}

int worstDifference(const RgbImage& a, const RgbImage& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  if (a.width != b.width || a.height != b.height) return 999;
  int worst = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) worst = std::max(worst, maxChannelDifference(a.at(x, y), b.at(x, y)));
  return worst;
}

TEST(BmpDecoder, ReadsEveryLayoutExactly) {
  const RgbImage rgb = colourful(13, 7);  // odd width: row padding matters
  struct Case {
    BmpLayout layout;
    bool topDown;
    int colours;
  };
  const Case cases[] = {{BmpLayout::Rgb24, false, 0},          {BmpLayout::Rgb24, true, 0},
                        {BmpLayout::Bgrx32, false, 0},         {BmpLayout::Core24, false, 0},
                        {BmpLayout::Rgb555, false, 0},         {BmpLayout::Rgb565BitFields, true, 0},
                        {BmpLayout::Palette1, false, 2},       {BmpLayout::Palette4, false, 16},
                        {BmpLayout::Palette8, true, 200},      {BmpLayout::Rle8, false, 200},
                        {BmpLayout::Rle4, false, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    const BmpOptions options{c.layout, c.topDown};
    if (c.colours > 0) {
      const IndexedImage indexed = paletted(13, 7, c.colours);
      EXPECT_EQ(worstDifference(decode(writeBmp(indexed, options), PictureKind::Bmp), indexed.toRgb()), 0);
    } else if (c.layout == BmpLayout::Rgb555 || c.layout == BmpLayout::Rgb565BitFields) {
      // 5 or 6 bits per channel, widened back to 8 bits.
      EXPECT_LE(worstDifference(decode(writeBmp(rgb, options), PictureKind::Bmp), rgb), 8);
    } else {
      EXPECT_EQ(worstDifference(decode(writeBmp(rgb, options), PictureKind::Bmp), rgb), 0);
    }
  }
}

TEST(BmpDecoder, RunLengthDeltasLeaveSkippedPixelsAtColourZero) {
  // 4 x 3, RLE8: row 0 (bottom) "1 1", then a delta of (1 right, 1 up), then "2", end of picture.
  IndexedImage palette(4, 3, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}});
  std::string bmp = writeBmp(palette, {BmpLayout::Rle8, false});
  const std::size_t dataStart = bmp.size() - (2 * 3 + 2 * 3);  // one run and one end code per row
  bmp.resize(dataStart);
  bmp += std::string("\x02\x01\x00\x02\x01\x01\x01\x02\x00\x01", 10);
  const RgbImage image = decode(bmp, PictureKind::Bmp);
  EXPECT_EQ(image.at(0, 2), (Rgb{255, 0, 0}));
  EXPECT_EQ(image.at(1, 2), (Rgb{255, 0, 0}));
  EXPECT_EQ(image.at(2, 2), (Rgb{0, 0, 0}));
  EXPECT_EQ(image.at(3, 1), (Rgb{0, 255, 0}));  // x = 2 + 1 after the delta, one row up
  EXPECT_EQ(image.at(0, 0), (Rgb{0, 0, 0}));
}

TEST(PngDecoder, ReadsColourTypesDepthsAndInterlacing) {
  const RgbImage rgb = colourful(11, 9);
  const RgbaImage rgba = opaque(rgb);
  for (const PngOptions options : {PngOptions{false, false, false, false}, PngOptions{true, true, false, false},
                                   PngOptions{false, true, true, false}, PngOptions{true, false, true, false}}) {
    SCOPED_TRACE(std::to_string(options.interlaced) + std::to_string(options.alpha) + std::to_string(options.sixteenBit));
    EXPECT_EQ(worstDifference(decode(writePng(rgba, options), PictureKind::Png), rgb), 0);
  }
  RgbImage grey(11, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 11; ++x) {
      const std::uint8_t v = rgb.at(x, y).red;
      grey.set(x, y, {v, v, v});
    }
  EXPECT_EQ(worstDifference(decode(writePng(opaque(grey), {false, false, true, true}), PictureKind::Png), grey), 0);
  for (int depth : {1, 2, 4, 8}) {
    const IndexedImage indexed = paletted(11, 9, 1 << std::min(depth, 4));
    EXPECT_EQ(worstDifference(decode(writePalettePng(indexed, depth), PictureKind::Png), indexed.toRgb()), 0)
        << "depth " << depth;
  }
}

TEST(PngDecoder, BlendsTransparencyOverTheBackground) {
  RgbaImage rgba(4, 1);
  rgba.set(0, 0, 10, 20, 30, 255);
  rgba.set(1, 0, 10, 20, 30, 0);
  rgba.set(2, 0, 0, 0, 0, 128);
  rgba.set(3, 0, 200, 100, 0, 0);
  const Rgb red{255, 0, 0};
  const RgbImage image = decode(writePng(rgba), PictureKind::Png, red);
  EXPECT_EQ(image.at(0, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(image.at(1, 0), red);
  EXPECT_EQ(image.at(2, 0), (Rgb{127, 0, 0}));
  EXPECT_EQ(image.at(3, 0), red);

  IndexedImage indexed(3, 1, {{1, 2, 3}, {40, 50, 60}, {70, 80, 90}});
  indexed.at(0, 0) = 0;
  indexed.at(1, 0) = 1;
  indexed.at(2, 0) = 2;
  const RgbImage viaTrns = decode(writePalettePng(indexed, 8, {0, 255}), PictureKind::Png, red);
  EXPECT_EQ(viaTrns.at(0, 0), red);
  EXPECT_EQ(viaTrns.at(1, 0), (Rgb{40, 50, 60}));
  EXPECT_EQ(viaTrns.at(2, 0), (Rgb{70, 80, 90}));  // entries past the tRNS list are opaque
}

TEST(GifDecoder, ReadsTheFirstImageOnItsScreen) {
  const IndexedImage indexed = paletted(10, 9, 7);
  for (const bool interlaced : {false, true})
    for (const bool local : {false, true}) {
      GifOptions options;
      options.interlaced = interlaced;
      options.localPalette = local;
      EXPECT_EQ(worstDifference(decode(writeGif(indexed, options), PictureKind::Gif), indexed.toRgb()), 0)
          << interlaced << local;
    }
  // A 4 x 3 image at (2, 1) of a 7 x 5 screen, index 0 transparent: the rest shows the background.
  IndexedImage small(4, 3, {{0, 0, 0}, {0, 0, 255}});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) small.at(x, y) = x == 0 ? 0 : 1;
  GifOptions placed;
  placed.transparentIndex = 0;
  placed.screenWidth = 7;
  placed.screenHeight = 5;
  placed.left = 2;
  placed.top = 1;
  const Rgb green{0, 255, 0};
  const RgbImage image = decode(writeGif(small, placed), PictureKind::Gif, green);
  ASSERT_EQ(image.width, 7);
  ASSERT_EQ(image.height, 5);
  EXPECT_EQ(image.at(0, 0), green);
  EXPECT_EQ(image.at(2, 1), green);  // transparent index
  EXPECT_EQ(image.at(3, 1), (Rgb{0, 0, 255}));
  EXPECT_EQ(image.at(5, 3), (Rgb{0, 0, 255}));
  EXPECT_EQ(image.at(6, 3), green);
  EXPECT_EQ(image.at(3, 4), green);
}

TEST(JpegDecoder, ReadsBaselineProgressiveGreyAndAdobeCmyk) {
  RgbImage flat(24, 16, {200, 40, 90});
  for (const bool progressive : {false, true}) {
    JpegOptions options;
    options.progressive = progressive;
    EXPECT_LE(worstDifference(decode(writeJpeg(flat, options), PictureKind::Jpeg), flat), 3);
  }
  JpegOptions grey;
  grey.grey = true;
  const RgbImage greyImage = decode(writeJpeg(flat, grey), PictureKind::Jpeg);
  EXPECT_LE(maxChannelDifference(greyImage.at(5, 5), {200, 200, 200}), 2);
  JpegOptions cmyk;
  cmyk.adobeCmyk = true;
  EXPECT_LE(worstDifference(decode(writeJpeg(flat, cmyk), PictureKind::Jpeg), flat), 3);
}

}  // namespace
}  // namespace harvelo::pictures
