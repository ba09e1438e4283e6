#include "pictures/lanczos_resampler.h"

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
  if (targetWidth_ == 0 || targetHeight_ == 0 || width <= 0 || height <= 0) return;
  sourceWidth_ = width;
  sourceHeight_ = height;
  horizontal_ = LanczosAxis(width, targetWidth_);
  // Turn the vertical axis around: for each source row, the target rows it feeds.
  const LanczosAxis vertical(height, targetHeight_);
  std::vector<std::size_t> counts(static_cast<std::size_t>(height) + 1, 0);
  for (int t = 0; t < targetHeight_; ++t)
    for (int k = 0; k < vertical.count(t); ++k) ++counts[static_cast<std::size_t>(vertical.first(t) + k) + 1];
  for (std::size_t y = 1; y < counts.size(); ++y) counts[y] += counts[y - 1];
  contributionStart_ = counts;
  contributions_.resize(counts.back());
  for (int t = 0; t < targetHeight_; ++t)
    for (int k = 0; k < vertical.count(t); ++k)
      contributions_[counts[static_cast<std::size_t>(vertical.first(t) + k)]++] = {t, vertical.weights(t)[k]};

  // Target rows start as the background; each delivered row adds weight * (row - background), and
  // the weights of a target row sum to 1, so rows never delivered leave the background.
  const std::size_t rowValues = static_cast<std::size_t>(width) * 3;
  rows_.resize(rowValues * static_cast<std::size_t>(targetHeight_));
  for (std::size_t i = 0; i < rows_.size(); i += 3) {
    rows_[i] = background_.red;
    rows_[i + 1] = background_.green;
    rows_[i + 2] = background_.blue;
  }
  scratch_.resize(rowValues);
}

void LanczosResampler::row(int y, const std::uint8_t* rgb) {
  if (y < 0 || y >= sourceHeight_) return;
  const std::size_t rowValues = static_cast<std::size_t>(sourceWidth_) * 3;
  float* __restrict delta = scratch_.data();
  const float base[3] = {static_cast<float>(background_.red), static_cast<float>(background_.green),
                         static_cast<float>(background_.blue)};
  for (std::size_t i = 0; i < rowValues; i += 3) {
    delta[i] = rgb[i] - base[0];
    delta[i + 1] = rgb[i + 1] - base[1];
    delta[i + 2] = rgb[i + 2] - base[2];
  }
  for (std::size_t c = contributionStart_[y]; c < contributionStart_[y + 1]; ++c) {
    const float weight = contributions_[c].weight;
    float* __restrict target = rows_.data() + static_cast<std::size_t>(contributions_[c].targetRow) * rowValues;
    for (std::size_t i = 0; i < rowValues; ++i) target[i] += weight * delta[i];
  }
}

void LanczosResampler::drawInto(RgbImage& canvas, int left, int top) const {
  if (sourceHeight_ == 0) return;
  const std::size_t rowValues = static_cast<std::size_t>(sourceWidth_) * 3;
  for (int y = 0; y < targetHeight_; ++y) {
    const int canvasY = top + y;
    if (canvasY < 0 || canvasY >= canvas.height) continue;
    const float* source = rows_.data() + static_cast<std::size_t>(y) * rowValues;
    std::uint8_t* out = canvas.row(canvasY);
    for (int x = 0; x < targetWidth_; ++x) {
      const int canvasX = left + x;
      if (canvasX < 0 || canvasX >= canvas.width) continue;
      const float* in = source + static_cast<std::size_t>(horizontal_.first(x)) * 3;
      const float* w = horizontal_.weights(x);
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < horizontal_.count(x); ++k, in += 3) {
        r += w[k] * in[0];
        g += w[k] * in[1];
        b += w[k] * in[2];
      }
      out[3 * canvasX] = toByte(r);
      out[3 * canvasX + 1] = toByte(g);
      out[3 * canvasX + 2] = toByte(b);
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
