#pragma once
#include <cstdint>
#include <vector>

#include "picture_row_sink.h"
#include "rgb_image.h"

namespace harvelo::pictures {

// The Lanczos kernel with three lobes: sinc(x) * sinc(x / 3) for |x| < 3, else 0.
double lanczos3(double x);

// One axis of a resampling: for each target pixel the run of source pixels it draws from and their
// weights (summing to 1). Target pixel i is centred on source position (i + 0.5) * source / target - 0.5;
// when shrinking, the kernel is widened by the shrink factor. Source positions outside the picture
// take the nearest edge pixel.
class LanczosAxis {
 public:
  LanczosAxis() = default;
  LanczosAxis(int sourceSize, int targetSize);

  int first(int target) const { return spans_[target].first; }
  int count(int target) const { return spans_[target].count; }
  const float* weights(int target) const { return weights_.data() + spans_[target].offset; }
  int targetSize() const { return static_cast<int>(spans_.size()); }

 private:
  struct Span {
    int first;
    int count;
    std::size_t offset;
  };
  std::vector<Span> spans_;
  std::vector<float> weights_;
};

// Separable Lanczos-3 resampling to a fixed target size, fed row by row: each incoming row is
// resampled horizontally at once, so the full-size picture is never held; finish() does the
// vertical pass.
class LanczosResampler : public PictureRowSink {
 public:
  LanczosResampler(int targetWidth, int targetHeight, Rgb background);

  void begin(int width, int height) override;
  void row(int y, const std::uint8_t* rgb) override;

  // Draws the resampled picture with its top-left corner at (left, top) of the canvas.
  void drawInto(RgbImage& canvas, int left, int top) const;
  RgbImage result() const;

 private:
  int targetWidth_;
  int targetHeight_;
  Rgb background_;
  int sourceHeight_ = 0;
  LanczosAxis horizontal_;
  LanczosAxis vertical_;
  std::vector<float> columns_;  // sourceHeight_ rows of targetWidth_ RGB values
};

// Resamples a whole picture; the same arithmetic as feeding it to LanczosResampler.
RgbImage resampleLanczos3(const RgbImage& source, int targetWidth, int targetHeight);

}  // namespace harvelo::pictures
