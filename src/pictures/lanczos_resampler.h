#pragma once
#include <cstdint>
#include <vector>

#include "pictures/picture_row_sink.h"
#include "pictures/rgb_image.h"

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

// Separable Lanczos-3 resampling to a fixed target size, fed row by row. The vertical pass runs as
// rows arrive: each source row is added, weighted, into the target rows it contributes to, so the
// full-size picture is never held and rows may come in any order. drawInto() then runs the
// horizontal pass over the few target rows.
class LanczosResampler : public PictureRowSink {
 public:
  LanczosResampler(int targetWidth, int targetHeight, Rgb background);

  void begin(int width, int height) override;
  void row(int y, const std::uint8_t* rgb) override;

  // Draws the resampled picture with its top-left corner at (left, top) of the canvas.
  void drawInto(RgbImage& canvas, int left, int top) const;
  RgbImage result() const;

 private:
  struct Contribution {
    int targetRow;
    float weight;
  };

  int targetWidth_;
  int targetHeight_;
  Rgb background_;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  LanczosAxis horizontal_;
  std::vector<std::size_t> contributionStart_;  // per source row, into contributions_
  std::vector<Contribution> contributions_;
  std::vector<float> rows_;     // targetHeight_ rows of sourceWidth_ RGB values
  std::vector<float> scratch_;  // one source row minus the background
};

// Resamples a whole picture; the same arithmetic as feeding it to LanczosResampler.
RgbImage resampleLanczos3(const RgbImage& source, int targetWidth, int targetHeight);

}  // namespace harvelo::pictures
