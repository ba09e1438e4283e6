#include "pictures/picture_decoder.h"

#include "pictures/format_decoders.h"
#include "pictures/picture_error.h"

namespace harvelo::pictures {
namespace {

// Collects delivered rows into a picture filled with the background.
class ImageCollector : public PictureRowSink {
 public:
  explicit ImageCollector(Rgb background) : background_(background) {}
  void begin(int width, int height) override { image = RgbImage(width, height, background_); }
  void row(int y, const std::uint8_t* rgb) override {
    if (y >= 0 && y < image.height) std::copy(rgb, rgb + image.rowBytes(), image.row(y));
  }
  RgbImage image;

 private:
  Rgb background_;
};

}  // namespace

std::unique_ptr<PictureDecoder> makePictureDecoder(PictureKind kind, std::istream& source, Rgb background) {
  switch (kind) {
    case PictureKind::Bmp: return makeBmpDecoder(source);
    case PictureKind::Gif: return makeGifDecoder(source, background);
    case PictureKind::Jpeg: return makeJpegDecoder(source);
    case PictureKind::Png: return makePngDecoder(source, background);
    case PictureKind::None: break;
  }
  throw PictureError("no decoder for picture kind " + std::to_string(static_cast<unsigned>(kind)));
}

RgbImage decodePicture(std::istream& source, PictureKind kind, Rgb background) {
  auto decoder = makePictureDecoder(kind, source, background);
  const PictureSize size = decoder->readHeader();
  if (size.width <= 0 || size.height <= 0 || size.width > INT32_MAX || size.height > INT32_MAX)
    throw PictureError(std::string(pictureKindName(kind)) + " picture has no usable size");
  ImageCollector collector(background);
  decoder->decode(collector);
  return std::move(collector.image);
}

}  // namespace harvelo::pictures
