#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pictures/back_color.h"
#include "pictures/picture_kind.h"
#include "pictures/picture_layout.h"

namespace harvelo::pictures {
namespace {

struct DetectionCase {
  std::string bytes;
  PictureKind kind;
};

TEST(DetectPictureKind, RecognisesSignaturesAndRestoresThePosition) {
  const std::string png("\x89PNG\r\n\x1A\n", 8);
  const DetectionCase cases[] = {
      {"GIF89a...", PictureKind::Gif},
      {"GIF", PictureKind::Gif},
      {std::string("\xFF\xD8\xFF\xE0", 4), PictureKind::Jpeg},
      {std::string("\xFF\xD8\xFF", 3), PictureKind::Jpeg},
      {png + "rest", PictureKind::Png},
      {png, PictureKind::Png},
      {std::string("\x89PNG\r\n\x1A", 7), PictureKind::None},   // last signature byte missing
      {std::string("\x89PNG\r\n\x1Ax", 8), PictureKind::None},  // wrong tail
      {"BM", PictureKind::Bmp},
      {"BMsomething", PictureKind::Bmp},
      {"B", PictureKind::None},
      {"GI", PictureKind::None},
      {std::string("\xFF\xD8", 2), PictureKind::None},
      {"", PictureKind::None},
      {"Hello, this is text", PictureKind::None},
  };
  for (const DetectionCase& c : cases) {
    // The picture starts after a prefix: detection reads from the current position.
    std::istringstream stream("prefix" + c.bytes);
    stream.seekg(6);
    EXPECT_EQ(DetectPictureKind(stream), c.kind) << "bytes: " << c.bytes;
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.tellg(), std::streampos(6)) << "bytes: " << c.bytes;
  }
}

struct LayoutCase {
  int w, h;
  PictureLayout expected;
};

TEST(PictureLayout, ScalesToFitAndCentres) {
  const LayoutCase cases[] = {
      {512, 256, {0, 64, 256, 128}},
      {100, 50, {0, 64, 256, 128}},   // enlarged by 2.56
      {300, 200, {0, 43, 256, 170}},  // the product rounds to 256 in double precision
      {256, 256, {0, 0, 256, 256}},
      {200, 300, {43, 0, 170, 256}},
      {3, 1, {0, 85, 256, 85}},
      {1, 100000, {128, 0, 0, 256}},  // too narrow to show a column
  };
  for (const LayoutCase& c : cases) EXPECT_EQ(layoutPicture(c.w, c.h, 256, 256), c.expected) << c.w << "x" << c.h;
  EXPECT_EQ(layoutPicture(400, 100, 100, 50), (PictureLayout{0, 12, 100, 25}));
}

TEST(BackColor, ReadsRedFromTheLowestByteAndSystemColoursFromNegativeValues) {
  EXPECT_EQ(backColorToRgb(0x1FFFFFFF), (Rgb{255, 255, 255}));
  EXPECT_EQ(backColorToRgb(0x000000FF), (Rgb{255, 0, 0}));
  EXPECT_EQ(backColorToRgb(0x7F112233), (Rgb{0x33, 0x22, 0x11}));
  EXPECT_EQ(backColorToRgb(static_cast<BackColor>(0xFF000005)), (Rgb{255, 255, 255}));  // window
  EXPECT_EQ(backColorToRgb(static_cast<BackColor>(0xFF00000F)), (Rgb{0xF0, 0xF0, 0xF0}));  // button face
  EXPECT_EQ(backColorToRgb(static_cast<BackColor>(0xFF0000C8)), (Rgb{0, 0, 0}));  // no such index
}

}  // namespace
}  // namespace harvelo::pictures
