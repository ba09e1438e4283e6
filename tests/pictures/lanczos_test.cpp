// The separable resampler against a direct two-dimensional Lanczos-3 sum written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "pictures/lanczos_resampler.h"
#include "picture_test_helpers.h"

namespace harvelo::pictures {
namespace {

double sinc(double x) { return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }
double kernel(double x) { return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0; }

// Every target pixel as the normalised sum over all source pixels of k(dx) * k(dy), with the
// source extended by repeating its edge pixels; the kernel is stretched by the reduction factor.
RgbImage reference(const RgbImage& source, int targetWidth, int targetHeight) {
  const double sx = static_cast<double>(targetWidth) / source.width;
  const double sy = static_cast<double>(targetHeight) / source.height;
  const double fx = std::min(sx, 1.0), fy = std::min(sy, 1.0);
  const int reachX = static_cast<int>(3 / fx) + 2, reachY = static_cast<int>(3 / fy) + 2;
  RgbImage out(targetWidth, targetHeight);
  for (int ty = 0; ty < targetHeight; ++ty)
    for (int tx = 0; tx < targetWidth; ++tx) {
      const double cx = (tx + 0.5) / sx - 0.5, cy = (ty + 0.5) / sy - 0.5;
      double sum[3] = {0, 0, 0}, total = 0;
      for (int y = static_cast<int>(cy) - reachY; y <= static_cast<int>(cy) + reachY; ++y)
        for (int x = static_cast<int>(cx) - reachX; x <= static_cast<int>(cx) + reachX; ++x) {
          const double w = kernel((x - cx) * fx) * kernel((y - cy) * fy);
          if (w == 0) continue;
          const Rgb p = source.at(std::clamp(x, 0, source.width - 1), std::clamp(y, 0, source.height - 1));
          sum[0] += w * p.red;
          sum[1] += w * p.green;
          sum[2] += w * p.blue;
          total += w;
        }
      const auto byte = [&](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v / total), 0L, 255L)); };
      out.set(tx, ty, {byte(sum[0]), byte(sum[1]), byte(sum[2])});
    }
  return out;
}

RgbImage pattern(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, 255);
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Stripes, a hard vertical edge and noise: ringing and edge clamping both show.
      const std::uint8_t stripe = ((x / 2 + y / 3) % 2) ? 230 : 20;
      image.set(x, y, {stripe, static_cast<std::uint8_t>(x < w / 2 ? 0 : 255), static_cast<std::uint8_t>(value(random))});
    }
  return image;
}

TEST(LanczosResampler, MatchesADirectTwoDimensionalSum) {
  struct Case {
    int w, h, tw, th;
  };
  for (const Case c : {Case{61, 47, 17, 13}, Case{40, 40, 40, 40}, Case{9, 7, 25, 30}, Case{50, 10, 13, 29},
                       Case{1, 5, 3, 2}}) {
    const RgbImage source = pattern(c.w, c.h, static_cast<unsigned>(c.w * 131 + c.tw));
    const RgbImage ours = resampleLanczos3(source, c.tw, c.th);
    const RgbImage expected = reference(source, c.tw, c.th);
    int worst = 0;
    for (int y = 0; y < c.th; ++y)
      for (int x = 0; x < c.tw; ++x) worst = std::max(worst, test::maxChannelDifference(ours.at(x, y), expected.at(x, y)));
    EXPECT_LE(worst, 1) << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
  }
}

TEST(LanczosResampler, SameSizeKeepsThePicture) {
  const RgbImage source = pattern(20, 11, 5);
  EXPECT_EQ(resampleLanczos3(source, 20, 11).pixels, source.pixels);
}

TEST(LanczosResampler, LeavesUndeliveredRowsAtTheBackground) {
  LanczosResampler resampler(4, 4, {9, 8, 7});
  resampler.begin(8, 8);
  const RgbImage result = resampler.result();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(result.at(x, y), (Rgb{9, 8, 7}));
}

}  // namespace
}  // namespace harvelo::pictures
