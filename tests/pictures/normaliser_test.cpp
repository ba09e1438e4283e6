#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pictures/picture_error.h"
#include "pictures/picture_layout.h"
#include "pictures/picture_normaliser.h"
#include "picture_test_helpers.h"
#include "sample_pictures.h"
#include "temp_dir.h"

namespace harvelo::pictures {
namespace {

using namespace samples;
using test::kWhite;
using test::maxChannelDifference;
using test::normalise;
using test::render;

constexpr Rgb kInk{30, 60, 150};

std::string encodeAs(PictureKind kind, const RgbImage& image) {
  switch (kind) {
    case PictureKind::Png: return writePng(opaque(image), {false, false, false, false});
    case PictureKind::Jpeg: return writeJpeg(image, {95, false, false, false});
    case PictureKind::Bmp: return writeBmp(image, {});
    case PictureKind::Gif: {
      IndexedImage indexed(image.width, image.height, {image.at(0, 0)});
      return writeGif(indexed);
    }
    case PictureKind::None: break;
  }
  return {};
}

bool inside(const PictureLayout& l, int x, int y, int margin) {
  return x >= l.left + margin && x < l.left + l.width - margin && y >= l.top + margin && y < l.top + l.height - margin;
}
bool outside(const PictureLayout& l, int x, int y, int margin) {
  return x < l.left - margin || x >= l.left + l.width + margin || y < l.top - margin || y >= l.top + l.height + margin;
}

struct GeometryCase {
  int w, h;
  PictureLayout layout;
};
const GeometryCase kGeometryCases[] = {{512, 256, {0, 64, 256, 128}},
                                       {100, 50, {0, 64, 256, 128}},
                                       {300, 200, {0, 43, 256, 170}},
                                       {256, 256, {0, 0, 256, 256}},
                                       {200, 300, {43, 0, 170, 256}}};

TEST(ResizePictureStream, PlacesEveryFormatByTheScaleRuleOnWhite) {
  for (const PictureKind kind : {PictureKind::Png, PictureKind::Jpeg, PictureKind::Bmp, PictureKind::Gif})
    for (const GeometryCase& c : kGeometryCases) {
      SCOPED_TRACE(std::string(pictureKindName(kind)) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
      const std::string data = encodeAs(kind, RgbImage(c.w, c.h, kInk));
      const int inkTolerance = kind == PictureKind::Jpeg ? 3 : 0;

      // Before compression the borders are exact.
      const std::optional<RgbImage> canvas = render(data);
      ASSERT_TRUE(canvas);
      ASSERT_EQ(canvas->width, 256);
      ASSERT_EQ(canvas->height, 256);
      int badBorder = 0, badInk = 0;
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          const Rgb p = canvas->at(x, y);
          if (outside(c.layout, x, y, 0) && p != kWhite) ++badBorder;
          if (inside(c.layout, x, y, 0) && maxChannelDifference(p, kInk) > inkTolerance) ++badInk;
        }
      EXPECT_EQ(badBorder, 0);
      EXPECT_EQ(badInk, 0);

      // The JPEG written at quality 80 shows the same, within what compression changes.
      const std::optional<std::string> jpeg = normalise(data);
      ASSERT_TRUE(jpeg);
      const RgbImage out = readJpeg(*jpeg);
      ASSERT_EQ(out.width, 256);
      ASSERT_EQ(out.height, 256);
      badBorder = badInk = 0;
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          const Rgb p = out.at(x, y);
          if (outside(c.layout, x, y, 3) && maxChannelDifference(p, kWhite) > 6) ++badBorder;
          if (inside(c.layout, x, y, 3) && maxChannelDifference(p, kInk) > 8) ++badInk;
        }
      EXPECT_EQ(badBorder, 0);
      EXPECT_EQ(badInk, 0);
      // The edge itself: the last white row (or column) is light, the first picture row is dark.
      const auto luma = [&](int x, int y) {
        const Rgb p = out.at(x, y);
        return 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue;
      };
      if (c.layout.top > 0) {
        EXPECT_GT(luma(128, c.layout.top - 1), 180);
        EXPECT_LT(luma(128, c.layout.top), 110);
        EXPECT_LT(luma(128, c.layout.top + c.layout.height - 1), 110);
        EXPECT_GT(luma(128, c.layout.top + c.layout.height), 180);
      }
      if (c.layout.left > 0) {
        EXPECT_GT(luma(c.layout.left - 1, 128), 180);
        EXPECT_LT(luma(c.layout.left, 128), 110);
      }
    }
}

TEST(ResizePictureStream, KeepsTheColoursOfATestPattern) {
  // Four coloured quadrants in a 512 x 256 picture: drawn at 256 x 128 from (0, 64).
  const Rgb colours[4] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 230}, {240, 220, 20}};
  RgbImage pattern(512, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) pattern.set(x, y, colours[(x < 256 ? 0 : 1) + (y < 128 ? 0 : 2)]);
  for (const std::string& data : {writePng(opaque(pattern)), writeJpeg(pattern), writeBmp(pattern)}) {
    const std::optional<std::string> jpeg = normalise(data);
    ASSERT_TRUE(jpeg);
    const RgbImage out = readJpeg(*jpeg);
    EXPECT_LE(maxChannelDifference(out.at(64, 96), colours[0]), 10);
    EXPECT_LE(maxChannelDifference(out.at(192, 96), colours[1]), 10);
    EXPECT_LE(maxChannelDifference(out.at(64, 160), colours[2]), 10);
    EXPECT_LE(maxChannelDifference(out.at(192, 160), colours[3]), 10);
    EXPECT_LE(maxChannelDifference(out.at(128, 20), kWhite), 3);
    EXPECT_LE(maxChannelDifference(out.at(128, 236), kWhite), 3);
  }
}

TEST(ResizePictureStream, BlendsTransparentPixelsOverTheBackground) {
  RgbaImage rgba(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) rgba.set(x, y, 0, 0, 0, x < 32 ? 0 : 255);
  const std::string png = writePng(rgba);
  const RgbImage white = readJpeg(*normalise(png));
  EXPECT_LE(maxChannelDifference(white.at(40, 128), kWhite), 3);
  EXPECT_LE(maxChannelDifference(white.at(200, 128), {0, 0, 0}), 3);
  const RgbImage red = readJpeg(*normalise(png, PictureKind::None, 0x000000FF));
  EXPECT_LE(maxChannelDifference(red.at(40, 128), {255, 0, 0}), 6);
}

TEST(ResizePictureStream, WritesQuality80AtTheStreamPosition) {
  const std::string png = writePng(opaque(RgbImage(40, 30, kInk)));
  std::istringstream source(png);
  std::stringstream dest;
  dest << "PREFIX";
  ASSERT_TRUE(ResizePictureStream(source, dest, 256, 256, kWhiteBackColor, PictureKind::None));
  const std::string all = dest.str();
  ASSERT_EQ(all.substr(0, 6), "PREFIX");
  const std::string jpeg = all.substr(6);
  // libjpeg's standard luminance table scaled for quality 80 (factor 40%): 16 -> 6, 11 -> 4, 12 -> 5.
  const std::vector<unsigned> table = jpegLuminanceTable(jpeg);
  EXPECT_EQ(table[0], 6u);
  EXPECT_EQ(table[1], 4u);
  EXPECT_EQ(table[8], 5u);
  EXPECT_EQ(table[63], 40u);  // 99 -> 40
}

TEST(ResizePictureStream, HonoursAGivenKindAndOtherSizes) {
  const std::string png = writePng(opaque(RgbImage(400, 100, kInk)));
  std::istringstream source(png);
  std::ostringstream dest;
  ASSERT_TRUE(ResizePictureStream(source, dest, 100, 50, kWhiteBackColor, PictureKind::Png));
  const RgbImage out = readJpeg(dest.str());
  EXPECT_EQ(out.width, 100);
  EXPECT_EQ(out.height, 50);
  EXPECT_LE(maxChannelDifference(out.at(50, 4), kWhite), 6);
  EXPECT_LE(maxChannelDifference(out.at(50, 24), kInk), 8);
}

TEST(ResizePictureStream, RefusesUnknownDataAndEmptyTargetsWithoutWriting) {
  const std::string png = writePng(opaque(RgbImage(8, 8, kInk)));
  EXPECT_FALSE(normalise("This is a text file, not a picture.\n"));
  EXPECT_FALSE(normalise(""));
  for (const auto& [w, h] : {std::pair{0, 256}, std::pair{256, 0}, std::pair{-5, 10}, std::pair{10000, 10000}}) {
    std::istringstream source(png);
    std::ostringstream dest;
    EXPECT_FALSE(ResizePictureStream(source, dest, w, h, kWhiteBackColor, PictureKind::None)) << w << "x" << h;
    EXPECT_TRUE(dest.str().empty());
  }
  std::istringstream source(png);
  std::ostringstream dest;
  EXPECT_THROW(ResizePictureStream(source, dest, 256, 256, kWhiteBackColor, static_cast<PictureKind>(7)), PictureError);
}

TEST(ResizePictureFile, DetectsTheFormatFromTheContentNotTheName) {
  harvelo::test::TempDir dir;
  {
    std::ofstream(dir / "photo.jpg", std::ios::binary) << writePng(opaque(RgbImage(300, 200, kInk)));
    std::ofstream(dir / "notes.txt") << "just some text\n";
  }
  std::ostringstream dest;
  ASSERT_TRUE(ResizePictureFile(dir / "photo.jpg", dest, 256, 256, kWhiteBackColor, PictureKind::None));
  const RgbImage out = readJpeg(dest.str());
  EXPECT_EQ(out.width, 256);
  EXPECT_LE(maxChannelDifference(out.at(128, 20), kWhite), 6);
  EXPECT_LE(maxChannelDifference(out.at(128, 128), kInk), 8);

  std::ostringstream none;
  EXPECT_FALSE(ResizePictureFile(dir / "notes.txt", none, 256, 256, kWhiteBackColor, PictureKind::None));
  EXPECT_TRUE(none.str().empty());
  try {
    ResizePictureFile(dir / "missing.png", none, 256, 256, kWhiteBackColor, PictureKind::None);
    FAIL() << "no error for a missing file";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos) << e.what();
  }
}

TEST(PictureNormaliser, DctScalingOfLargeJpegsKeepsTheResult) {
  const std::string jpeg = writeJpeg(photoLike(2048, 1536, 7), {92, false, false, false});
  PictureNormaliser full;
  full.setDctScaling(false);
  std::istringstream a(jpeg), b(jpeg);
  const std::optional<RgbImage> scaled = PictureNormaliser().render(a, 256, 256, kWhiteBackColor, PictureKind::None);
  const std::optional<RgbImage> exact = full.render(b, 256, 256, kWhiteBackColor, PictureKind::None);
  ASSERT_TRUE(scaled && exact);
  double total = 0;
  int worst = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const int d = maxChannelDifference(scaled->at(x, y), exact->at(x, y));
      total += d;
      worst = std::max(worst, d);
    }
  EXPECT_LT(total / (256 * 256), 0.5);
  EXPECT_LE(worst, 8);  // along the sharp rim of the disc
}

}  // namespace
}  // namespace harvelo::pictures
