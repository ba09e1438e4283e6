#include "lanczos_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace harvelo::pictures {
namespace {

constexpr double kLobes = 3.0;

std::uint8_t toByte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

double lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1.0;
  if (x >= kLobes) return 0.0;
  const double px = std::numbers::pi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

LanczosAxis::LanczosAxis(int sourceSize, int targetSize) {
  spans_.reserve(static_cast<std::size_t>(targetSize));
  const double scale = static_cast<double>(targetSize) / sourceSize;
  const double filterScale = std::min(scale, 1.0);
  const double support = kLobes / filterScale;
  std::vector<double> taps;
  for (int i = 0; i < targetSize; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    const int lo = static_cast<int>(std::ceil(centre - support));
    const int hi = static_cast<int>(std::floor(centre + support));
    const int first = std::clamp(lo, 0, sourceSize - 1);
    const int last = std::clamp(hi, 0, sourceSize - 1);
    taps.assign(static_cast<std::size_t>(last - first + 1), 0.0);
    double sum = 0.0;
    for (int j = lo; j <= hi; ++j) {
      const double weight = lanczos3((j - centre) * filterScale);
      taps[static_cast<std::size_t>(std::clamp(j, 0, sourceSize - 1) - first)] += weight;
      sum += weight;
    }
    spans_.push_back({first, static_cast<int>(taps.size()), weights_.size()});
    for (double t : taps) weights_.push_back(static_cast<float>(t / sum));
  }
}

LanczosResampler::LanczosResampler(int targetWidth, int targetHeight, Rgb background)
    : targetWidth_(std::max(targetWidth, 0)), targetHeight_(std::max(targetHeight, 0)), background_(background) {}

void LanczosResampler::begin(int width, int height) {
  sourceHeight_ = height;
  if (targetWidth_ == 0 || targetHeight_ == 0 || width <= 0 || height <= 0) {
    sourceHeight_ = 0;
    return;
  }
  horizontal_ = LanczosAxis(width, targetWidth_);
  vertical_ = LanczosAxis(height, targetHeight_);
  const std::size_t rowValues = static_cast<std::size_t>(targetWidth_) * 3;
  columns_.resize(rowValues * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < columns_.size(); i += 3) {
    columns_[i] = background_.red;
    columns_[i + 1] = background_.green;
    columns_[i + 2] = background_.blue;
  }
}

void LanczosResampler::row(int y, const std::uint8_t* rgb) {
  if (y < 0 || y >= sourceHeight_) return;
  float* out = columns_.data() + static_cast<std::size_t>(y) * targetWidth_ * 3;
  for (int x = 0; x < targetWidth_; ++x) {
    const std::uint8_t* in = rgb + static_cast<std::size_t>(horizontal_.first(x)) * 3;
    const float* w = horizontal_.weights(x);
    const int n = horizontal_.count(x);
    float r = 0, g = 0, b = 0;
    for (int k = 0; k < n; ++k, in += 3) {
      r += w[k] * in[0];
      g += w[k] * in[1];
      b += w[k] * in[2];
    }
    out[3 * x] = r;
    out[3 * x + 1] = g;
    out[3 * x + 2] = b;
  }
}

void LanczosResampler::drawInto(RgbImage& canvas, int left, int top) const {
  if (sourceHeight_ == 0) return;
  const std::size_t rowValues = static_cast<std::size_t>(targetWidth_) * 3;
  std::vector<float> sum(rowValues);
  for (int y = 0; y < targetHeight_; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const float* w = vertical_.weights(y);
    const int n = vertical_.count(y);
    const float* in = columns_.data() + static_cast<std::size_t>(vertical_.first(y)) * rowValues;
    for (int k = 0; k < n; ++k, in += rowValues) {
      const float weight = w[k];
      for (std::size_t i = 0; i < rowValues; ++i) sum[i] += weight * in[i];
    }
    const int canvasY = top + y;
    if (canvasY < 0 || canvasY >= canvas.height) continue;
    std::uint8_t* out = canvas.row(canvasY);
    for (int x = 0; x < targetWidth_; ++x) {
      const int canvasX = left + x;
      if (canvasX < 0 || canvasX >= canvas.width) continue;
      for (int c = 0; c < 3; ++c) out[3 * canvasX + c] = toByte(sum[3 * static_cast<std::size_t>(x) + c]);
    }
  }
}

RgbImage LanczosResampler::result() const {
  RgbImage image(targetWidth_, targetHeight_, background_);
  drawInto(image, 0, 0);
  return image;
}

RgbImage resampleLanczos3(const RgbImage& source, int targetWidth, int targetHeight) {
  LanczosResampler resampler(targetWidth, targetHeight, Rgb{});
  resampler.begin(source.width, source.height);
  for (int y = 0; y < source.height; ++y) resampler.row(y, source.row(y));
  return resampler.result();
}

}  // namespace harvelo::pictures
