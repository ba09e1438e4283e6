#include <csetjmp>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include "pictures/format_decoders.h"
#include "pictures/picture_error.h"
#include "pictures/stream_input.h"

namespace harvelo::pictures {

namespace {

struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::istream* stream = nullptr;
  Rgb background;
  char message[256] = {};
};

[[noreturn]] void onError(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep data, png_size_t length) {
  auto* s = static_cast<PngState*>(png_get_io_ptr(png));
  if (readFromStream(*s->stream, data, length) != length) png_error(png, "data ends too early");
}

// Each guarded step runs libpng under its own setjmp; nothing with a destructor lives in these
// frames, so the error handler's longjmp skips no C++ clean-up.
bool readInfoGuarded(PngState& s) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_info(s.png, s.info);
  return true;
}

// Asks libpng for 8-bit RGB rows, with alpha when the picture has transparency; returns the number of interlace passes, 0 on failure.
int setRgbaGuarded(PngState& s) {
  if (setjmp(png_jmpbuf(s.png))) return 0;
  const png_byte colourType = png_get_color_type(s.png, s.info);
  const png_byte bitDepth = png_get_bit_depth(s.png, s.info);
  const bool hasTransparentColour = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
  if (hasTransparentColour) png_set_tRNS_to_alpha(s.png);
  if (bitDepth == 16) png_set_strip_16(s.png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(s.png);
  const int passes = png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  return passes;
}

bool readRowGuarded(PngState& s, png_bytep row) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_row(s.png, row, nullptr);
  return true;
}

bool readInterlacedGuarded(PngState& s, png_bytepp rows, png_uint_32 height, int passes) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(s.png, rows[y], nullptr);
  return true;
}

// Opaque rows go straight through; rows with alpha are blended into `rgb`.
const std::uint8_t* opaqueRow(const png_byte* row, bool hasAlpha, std::uint8_t* rgb, int width, Rgb background) {
  if (!hasAlpha) return row;
  const png_byte* rgba = row;
  const std::uint8_t* result = rgb;
  for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    const std::uint8_t alpha = rgba[3];
    if (alpha == 0xFF) {
      rgb[0] = rgba[0];
      rgb[1] = rgba[1];
      rgb[2] = rgba[2];
    } else {
      rgb[0] = blendOver(rgba[0], alpha, background.red);
      rgb[1] = blendOver(rgba[1], alpha, background.green);
      rgb[2] = blendOver(rgba[2], alpha, background.blue);
    }
  }
  return result;
}

class PngDecoder : public PictureDecoder {
 public:
  PngDecoder(std::istream& source, Rgb background);
  ~PngDecoder() override { png_destroy_read_struct(&s_.png, &s_.info, nullptr); }
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  PictureSize readHeader() override;
  void decode(PictureRowSink& sink) override;

 private:
  PngState s_;
};

PngDecoder::PngDecoder(std::istream& source, Rgb background) {
  PngState& s = s_;
  s.stream = &source;
  s.background = background;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, onError, onWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) {
    png_destroy_read_struct(s.png ? &s.png : nullptr, nullptr, nullptr);
    throw PictureError("PNG decoder cannot start: out of memory");
  }
  png_set_read_fn(s.png, &s, onRead);
  // The size limit is applied by the caller, which refuses large pictures without an error.
  png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
}

PictureSize PngDecoder::readHeader() {
  PngState& s = s_;
  if (!readInfoGuarded(s)) throw PictureError(std::string("PNG picture cannot be read: ") + s.message);
  return {png_get_image_width(s.png, s.info), png_get_image_height(s.png, s.info)};
}

void PngDecoder::decode(PictureRowSink& sink) {
  PngState& s = s_;
  const int passes = setRgbaGuarded(s);
  if (passes == 0) throw PictureError(std::string("PNG picture cannot be decoded: ") + s.message);
  const auto width = static_cast<int>(png_get_image_width(s.png, s.info));
  const auto height = static_cast<int>(png_get_image_height(s.png, s.info));
  const bool alpha = png_get_channels(s.png, s.info) == 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
  if (png_get_rowbytes(s.png, s.info) != rowBytes) throw PictureError("PNG picture has an unexpected row layout");
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
  sink.begin(width, height);
  if (passes == 1) {
    std::vector<png_byte> decoded(rowBytes);
    for (int y = 0; y < height; ++y) {
      if (!readRowGuarded(s, decoded.data())) throw PictureError(std::string("PNG picture is damaged: ") + s.message);
      sink.row(y, opaqueRow(decoded.data(), alpha, rgb.data(), width, s.background));
    }
    return;
  }
  // Interlaced rows are completed pass by pass, so the whole picture is held until the last pass.
  std::vector<png_byte> decoded(rowBytes * static_cast<std::size_t>(height));
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = decoded.data() + rowBytes * y;
  if (!readInterlacedGuarded(s, rows.data(), static_cast<png_uint_32>(height), passes))
    throw PictureError(std::string("PNG picture is damaged: ") + s.message);
  for (int y = 0; y < height; ++y) sink.row(y, opaqueRow(rows[y], alpha, rgb.data(), width, s.background));
}

}  // namespace

std::unique_ptr<PictureDecoder> makePngDecoder(std::istream& source, Rgb background) {
  return std::make_unique<PngDecoder>(source, background);
}

}  // namespace harvelo::pictures
