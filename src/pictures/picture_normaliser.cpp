#include "pictures/picture_normaliser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "pictures/jpeg_encoder.h"
#include "pictures/lanczos_resampler.h"
#include "pictures/picture_decoder.h"
#include "pictures/picture_error.h"
#include "pictures/picture_layout.h"
#include "pictures/picture_limits.h"

namespace harvelo::pictures {
namespace {

// The DCT-scaled picture keeps at least this factor over the size it is drawn at, so the Lanczos
// pass still does the final filtering.
constexpr int kReductionHeadroom = 2;

bool fitsLimit(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
         width * height <= kMaxPicturePixels;
}

}  // namespace

std::optional<RgbImage> PictureNormaliser::render(std::istream& Source, int Width, int Height,
                                                 BackColor BackColor, PictureKind Kind) const {
  if (static_cast<unsigned>(Kind) > static_cast<unsigned>(PictureKind::Png))
    throw PictureError("unknown picture kind " + std::to_string(static_cast<unsigned>(Kind)));
  if (!fitsLimit(Width, Height)) return std::nullopt;
  if (Kind == PictureKind::None) {
    Kind = DetectPictureKind(Source);
    if (Kind == PictureKind::None) return std::nullopt;
  }
  const Rgb background = backColorToRgb(BackColor);
  const auto decoder = makePictureDecoder(Kind, Source, background);
  const PictureSize size = decoder->readHeader();
  if (!fitsLimit(size.width, size.height)) return std::nullopt;

  const PictureLayout layout = layoutPicture(size.width, size.height, Width, Height);
  if (dctScaling_)
    decoder->allowReduction(std::max(1, kReductionHeadroom * layout.width),
                            std::max(1, kReductionHeadroom * layout.height));
  LanczosResampler resampler(layout.width, layout.height, background);
  decoder->decode(resampler);

  RgbImage canvas(Width, Height, background);
  resampler.drawInto(canvas, layout.left, layout.top);
  return canvas;
}

bool PictureNormaliser::resize(std::istream& Source, std::ostream& Dest, int Width, int Height,
                               BackColor BackColor, PictureKind Kind) const {
  const std::optional<RgbImage> canvas = render(Source, Width, Height, BackColor, Kind);
  if (!canvas) return false;
  const std::vector<std::uint8_t> jpeg = encodeJpeg(*canvas, kJpegQuality);
  Dest.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  if (!Dest) throw PictureError("JPEG picture cannot be written to its destination stream");
  return true;
}

bool ResizePictureStream(std::istream& Source, std::ostream& Dest, int Width, int Height, BackColor BackColor,
                         PictureKind Kind) {
  return PictureNormaliser().resize(Source, Dest, Width, Height, BackColor, Kind);
}

bool ResizePictureFile(const std::filesystem::path& FileName, std::ostream& Dest, int Width, int Height,
                       BackColor BackColor, PictureKind Kind) {
  std::ifstream file(FileName, std::ios::binary);
  if (!file) throw PictureError("picture file " + FileName.string() + " cannot be opened: " + std::strerror(errno));
  return ResizePictureStream(file, Dest, Width, Height, BackColor, Kind);
}

}  // namespace harvelo::pictures
