#pragma once
#include <istream>
#include <memory>

#include "pictures/picture_kind.h"
#include "pictures/picture_row_sink.h"
#include "pictures/rgb_image.h"

namespace harvelo::pictures {

// Size of a picture as its header states it.
struct PictureSize {
  long long width = 0;
  long long height = 0;
  long long pixels() const { return width * height; }
};

// Decodes one picture from a stream. readHeader() first, then decode() once. Failures throw
// PictureError; the decoder frees everything it holds on every way out.
class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  virtual PictureSize readHeader() = 0;
  // Allows the decoder to deliver a smaller picture, never below the given size in either direction,
  // when it can reduce cheaply while decoding (a JPEG's DCT scaling). Call between readHeader() and decode().
  virtual void allowReduction(int /*minWidth*/, int /*minHeight*/) {}
  virtual void decode(PictureRowSink& sink) = 0;
};

// A decoder for the kind (not None). Transparent pixels are blended over `background`.
std::unique_ptr<PictureDecoder> makePictureDecoder(PictureKind kind, std::istream& source, Rgb background);

// Decodes a whole picture (of any size the header states) into memory; mainly for checks and tools.
RgbImage decodePicture(std::istream& source, PictureKind kind, Rgb background);

}  // namespace harvelo::pictures
